// The draw profile of a world's draw pass: the ten longest pre_draw and draw calls of one pass
// (calls of 100 us or more), the longest so far and the total, and the report sorted longest
// first.
#pragma once

#include "tolv/types.h"

struct c_item_t;

constexpr i32 draw_profile_top = 10;          // records kept
constexpr f64 draw_profile_min_usec = 100.0;  // shorter calls are only added to the total

struct draw_record_t {
    c_item_t* item;     // borrowed: the entity item measured
    u64 cycles;         // the call's length in timer cycles
    bool is_draw;       // draw, else pre_draw
};

class draw_profile_t {
public:
    draw_record_t records[draw_profile_top];
    i32 count = 0;
    u64 longest = 0;                 // longest call recorded in this pass, cycles
    u64 total = 0;                   // every call of the pass, cycles

    void clear();
    // Adds a call; usec is its length in microseconds. Recorded when it is long enough: while
    // fewer than ten are kept it is appended, else it replaces the shortest record (the first
    // one on ties), but only when it is longer than the longest call seen so far.
    void add(c_item_t* item, u64 cycles, f64 usec, bool is_draw);
    // Sorts the records by their whole cycle counts, longest first.
    void sort();
};
