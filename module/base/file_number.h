// The numbers readers take from files, held within the range their use can take: what lies
// outside (not a number, infinite, beyond the integers, past a table) is reported once as
// "<file>: <field> = <value as written> is out of range; <value used> is used" and clamped.
#pragma once

#include "tolv/types.h"

class def_obj_t;
class entity_t;

// The number a text starts with; false when it starts with none. "true" and "false" are the
// readers' 1 and 0 and never out of range.
bool file_leading_number(const char* text, f64* out);

// v held within [low, high]; not a number gives fallback.
f64 file_clamped(f64 v, f64 low, f64 high, f64 fallback);

// Reports a value clamped, through reporter (the host's warning when null).
void file_report_clamped(entity_t* reporter, const char* file, const char* field, const char* written,
                         const char* used);

// The whole number of the object's key (value index of a list key, -1 the first), held within
// [low, high]: out receives the reader's get_int when the value lies within, the clamped value
// (fallback for no number) with the report when it does not, fallback when the key is missing.
// True when the value was clamped.
bool file_checked_int(entity_t* reporter, const def_obj_t* object, const char* key, i32 index, i32 low, i32 high,
                      i32 fallback, const char* file, const char* field, i32* out);
