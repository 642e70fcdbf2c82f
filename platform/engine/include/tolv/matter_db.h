// The engine's matter database: the names of the surface matters (grass, mud, wood, metal...)
// that collision primitives and materials carry as small numbers. The names come from the
// matter-names file "/materials/matters.txt" (docs/formats/matter_names.md); index 0 is always
// "default", the matter of anything that names none.
#pragma once

#include "tolv/types.h"

constexpr i32 matter_max_count = 256;       // names the database holds, "default" included
constexpr i32 matter_name_max = 32;         // bytes of a name, its terminating zero included
constexpr const char* matter_names_path = "/materials/matters.txt";

// Takes one hold on the database; the first hold reads the names file. A missing or damaged
// file is reported and leaves the database holding "default" alone; the hold is taken anyway.
// Returns the number of holds after the call.
TOLV_API i32 matter_db_request();
// Gives one hold back; the last one empties the database. A release without a hold is
// reported and changes nothing. Returns the number of holds left.
TOLV_API i32 matter_db_release();
// Index of a matter name, compared without regard to ASCII case; -1 for an unknown name, a
// null name, or while nobody holds the database.
TOLV_API i32 matter_name2idx(const char* name);
// Name of a matter index, or null when the index is out of range or nobody holds the database.
TOLV_API const char* matter_idx2name(i32 index);
// Number of names held (0 while nobody holds the database).
TOLV_API i32 matter_db_count();
