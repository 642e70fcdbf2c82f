// Entity scripts (.esc): a text tree of entities, each with its class, an optional name, its
// exposed values and its children (docs/formats/esc.md). A script is read into an esc_block_t,
// the template from which the entity processor clones live entities; the cache loads scripts
// as items whose data is their block.
#pragma once

#include "tolv/engine_alloc.h"
#include "tolv/entity_base.h"
#include "tolv/types.h"

struct c_item_t;
struct ci_ops_t;

// One "key" : "value" line.
struct esc_value_t {
    tolv_string key;      // exposed value name
    tolv_string value;    // its text, escapes resolved
    i32 line;             // line in the script [>= 1]
};

// One entity of a script.
struct esc_node_t {
    tolv_string class_name;            // registered class name
    tolv_string name;                  // instance name; empty: the class's default name
    i32 line = 0;                      // line of its "entity" word
    tolv_vector<esc_value_t> values;   // in script order; an array key repeats once per element
    tolv_vector<esc_node_t> children;  // in script order
};

// A read script: its top-level entities in order.
class TOLV_API esc_block_t {
public:
    static constexpr int max_depth = 32;   // entities nested deeper are refused

    tolv_string path;                  // the name the script was read under, for messages
    tolv_vector<esc_node_t> entities;  // top-level entities; the first is the block's own

    // Blocks live in the host's memory; new gives null when the host has none.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    // Reads a script from memory. Null with a message "[esc] <name>:<line>: <what>" when the
    // text is damaged; length bytes are read, a zero byte among them is damage too. Null with
    // "[esc] <name>: out of memory" when the host has no memory.
    [[nodiscard]] static esc_block_t* parse(const char* text, size_t length, const char* name);
    // Number of entities in the block, children included.
    i32 entity_count() const;
    // The line of a value of the entity of that class whose "entity" word stands on entity_line
    // (children searched too): the index-th line of the key (an array's element), or its first
    // with index -1. entity_line itself when the entity or the value is not there.
    i32 value_line(i32 entity_line, const char* class_name, const char* key, i32 index = -1) const;
};

// Makes .esc paths cache items of the script type: mm_precache("/x.esc") gives an item whose
// data, once loaded (lock rule), is the esc_block_t read from the file. A damaged or missing
// file fails the load with a message. Returns the loader's handle for esc_unregister_loader,
// 0 when the host has no loaders. The owner registers once at start and unregisters at its end.
[[nodiscard]] TOLV_API i32 esc_register_loader();
TOLV_API void esc_unregister_loader(i32 handle);
// The type record of script items.
TOLV_API const ci_ops_t* esc_item_ops();
// Locks a script item (loading it when it is not resident) and returns its block; null, with
// nothing locked, for another kind of item or a script that cannot be loaded.
TOLV_API const esc_block_t* esc_block_lock(c_item_t* item);
TOLV_API void esc_block_unlock(c_item_t* item);

// Writes one entity, its exposed values and its children as script text through writer, each
// line starting with indent blanks and ending with a newline:
//   entity "<class>" {
//         name "<name>"                 (only when it differs from the default name)
//         evalues {
//               "<key>" : "<text>"      (base values first; one line per array element)
//         }
//         <children, indented by 6 more>
//   }
// Values marked ev_nosave are left out. False, with a message, when a value's text does not
// fit the writer's line, or the name or a value's text holds a line break (which the reader
// cannot take back).
[[nodiscard]] TOLV_API bool esc_write_entity(const entity_base_t* entity, i32 indent, edit_writer_fn writer,
                                             void* context);
