// The numbers of a mission held within the range their use can take: every numeric key the level,
// the AI, the antlers and the mission editor read from a mission's sections. The level checks its
// copy of a mission before it builds from it, the editor the mission it opens and the one it
// saves, so both stand on these rules in the ground.
#pragma once

#include "tolv/types.h"

class def_obj_t;
class def_pool_t;
class entity_t;

constexpr i32 mission_last_hour_row = 16;   // the last start hour a mission names: 16 + 5 = 21:00

// The start hour a mission's "time" gives, as the missions screen shows it: a whole part of -1
// (the weather's own hour) and a whole part from 0 to mission_last_hour_row stay as they are;
// anything else, not a number included, is mission_last_hour_row.
f32 mission_start_hour(f32 time);

// The start hour a mission's "general" gives, as the level takes it: its "time" held as
// mission_check_values holds it (a value that is not a number, is infinite or lies beyond the
// world's range is mission_last_hour_row; see mission_start_hour), else read as written. missing
// when general is null or has no "time".
f32 mission_time_hour(const def_obj_t* general, f32 missing);

// The row of the hour table (row i is the hour i + 5) that shows the "time" of a mission's
// "general", by the hour the level takes (mission_time_hour): its whole part, and
// mission_last_hour_row for one outside 0..mission_last_hour_row compared unsigned (the weather's
// own hour, -1, too), as the missions screen's summary shows it. missing_row when general is null
// or has no "time".
u32 mission_time_row(const def_obj_t* general, u32 missing_row);

// Holds every number of the mission's sections ("general", "goals", the records of "animals" and
// their antler sides, "checkpoints", "trails", "script_points", "start_positions", "containers",
// "ambient_animals") within its range: a value outside it (not a number, infinite, beyond the
// integers, beyond what its use can take) is written back clamped, a value that is not a number
// as the key's fallback, with the warning "<file>: <section>.<record>.<key> = <value as written>
// is out of range; <value used> is used" through reporter (the host's warning when null). A key
// the host has no memory to rewrite is removed, so that its reader takes its default. The number
// of values held.
u32 mission_check_values(entity_t* reporter, def_pool_t* mission, const char* file);
