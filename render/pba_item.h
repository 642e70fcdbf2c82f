// The .pba resource: its loader and the three cache-item kinds of the behaviour runtime (.pba
// files, code and thread items, behaviour instances), the parse of a file into its item, the
// release of a description and its two code caches (behaviours by index, transitions by pair).
#pragma once

#include "render/pba_info.h"
#include "tolv/c_item.h"

constexpr intptr_t pba_kind_file = 10;
constexpr intptr_t pba_kind_inst = 11;
constexpr intptr_t pba_kind_code = 12;

// Completes the three operation tables once (the host's ci_makeup_ops).
void pba_init_item_ops();
const ci_ops_t* pba_file_item_ops();
const ci_ops_t* pba_code_item_ops();
// The instance kind's table with the given free operation (set once, by the instance's file).
const ci_ops_t* pba_inst_item_ops(ci_item_fn free_fn);

// Registers and removes the loader of ".pba" resources with the host's cache.
i32 pba_register_loader();
void pba_unregister_loader(i32 handle);

// The loader callback: a new item for a path whose last extension is exactly ".pba", else null.
c_item_t* pba_item_create(void* reserved, ci_manager_t* manager, const char* path);
i32 pba_item_load(c_item_t* item);
void pba_item_free(c_item_t* item);
void pba_code_item_free(c_item_t* item);

// Parses the file the item names; the item's memory holding the record, or null (reported).
void* pba_parse_file(c_item_t* item);
// Parses a text as the file at path (includes resolved against dir) into the parse record;
// true when it is accepted. pba_parse_discard drops a record that is not kept.
bool pba_parse_buffer(const char* dir, const char* path, const char* text, u32 size);
void pba_parse_discard();
// Drops what a description holds: the model item, the cached code; animation records reset.
void pba_info_release(pba_info_t* info);

// Code of a behaviour, compiled once and kept; one reference for the caller, or null.
c_item_t* pba_behavior_code_get(pba_info_t* info, i32 behavior);
// Code of a transition chain for (from, to), compiled once from the first chain given and kept;
// null for an unknown pair without a chain. One reference for the caller.
c_item_t* pba_transition_code_get(pba_info_t* info, i32 from, i32 to, const i32* complexes, u32 complex_count,
                                  const i32* simples, u32 simple_count);
