// The static state of one .pba parse and the record building the grammar's actions call. The
// parse is not re-entrant: the scanner, the parser and these buffers are module-wide and serve
// one file at a time, on the frame thread. Every building function reports its own failure
// (the parser then aborts) and returns false.
#pragma once

#include "render/pba_info.h"
#include "tolv/c_item.h"
#include "tolv/types.h"

constexpr u32 pba_record_size = 32768;     // record buffer, bytes
constexpr u32 pba_sbuf_size = 512;         // string buffer, bytes
constexpr u32 pba_name_keep = 63;          // characters kept of names and texts
constexpr u32 pba_include_depth = 10;      // nested includes

struct pba_token_str_t {
    char text[64];                         // NUL-terminated, 63 characters kept
    u32 len;
};

// Scanner (pba_scan.l).
int pba_scan();
void pba_scan_begin(const char* dir, const char* file);
// Scans a copy of the bytes; false (reported) when the scanner's buffer cannot be allocated.
[[nodiscard]] bool pba_scan_buffer(const char* bytes, u32 size);
void pba_scan_end();                                  // deletes the scanner buffer
bool pba_include_pop();
void pba_include_pop_all();
const char* pba_scan_file();               // the current file name
i32 pba_scan_line();                       // the current line
const char* pba_scan_text();               // the text of the last token
const char* pba_scan_dir();                // directory of the top-level file

// Parser (pba_parse.y): 0 accepted, 1 failed.
int pba_parse();

// Resets the parser's static state for a new file.
void pba_parse_init();
// Reports "\m[pba parse] <file>:<line> <text> [ token '<token>' ]" and a line feed.
void pba_parse_error(const char* text);
// Stores an attribute value by type (0 float, 1 int, 2 string into the string buffer, the slot
// receiving the string's position); any other type stores 0. False only when a string does not fit.
bool pba_attr_convert(u32* slot, u32 type, const char* text, u32 len);

// The record built so far (valid until the next pba_parse_init) and its size.
pba_info_t* pba_parse_record();
u32 pba_parse_record_size();
// Clears the name table (after every parse).
void pba_parse_clear_names();

// Building steps, in grammar order.
bool pba_b_header(const pba_token_str_t* tag, const pba_token_str_t* model);
bool pba_b_feature_begin(const pba_token_str_t* name);
bool pba_b_feature_state(const pba_token_str_t* state);
bool pba_b_feature_end();
bool pba_b_features_end();
bool pba_b_attribute_begin(const pba_token_str_t* name, const pba_token_str_t* type);
bool pba_b_attribute_init(const pba_token_str_t* value);
bool pba_b_attributes_end();
bool pba_b_animation(const pba_token_str_t* name, const pba_token_str_t* file);
bool pba_b_animation_priority(const pba_token_str_t* value);
bool pba_b_animations_end();
bool pba_b_behavior_begin(const pba_token_str_t* name);
bool pba_b_attr_map_entry(const pba_token_str_t* name, const pba_token_str_t* value);
bool pba_b_attr_map_end();
// kind 0: state "." ; 1: from ARROW to ; 2: ARROW to (from is null).
bool pba_b_feature_req(const pba_token_str_t* feature, const pba_token_str_t* from, const pba_token_str_t* to);
bool pba_b_channel_begin(const pba_token_str_t* name);
bool pba_b_channel_probability(const pba_token_str_t* value);
bool pba_b_event(u32 type, float time);
// Event and simple transition properties by keyword: the grammar's token names as text.
bool pba_b_event_prop(const char* key, const pba_token_str_t* value);
bool pba_b_channel_end();
bool pba_b_channels_end();
bool pba_b_behavior_end();
bool pba_b_behaviors_end();
bool pba_b_simple_begin_section();
bool pba_b_simple(const pba_token_str_t* feature, const pba_token_str_t* state);
bool pba_b_simple_prop(const char* key, const pba_token_str_t* value);
bool pba_b_complex_begin();
bool pba_b_complex_end();
bool pba_b_file_end();
