// An animal's route: a short ring of steps through navigation cells, each step optionally leaving
// a waypoint on the middle of the edge it crossed. The path search extends it; the animal walks it
// from the head step.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

// Flag bits of a step.
constexpr u8 nav_step_fresh = 0x01;       // not yet examined by the path search
constexpr u8 nav_step_following = 0x02;   // edge following has started in this cell
constexpr u8 nav_step_waypoint = 0x04;    // this step placed a waypoint
constexpr u8 nav_step_ascending = 0x08;   // edge following walks increasing edge indices

// One step of a route.
struct nav_step_t {
    u32 sector;       // 0: an area has one mesh
    u32 cell;         // cell index
    u32 entry_edge;   // the edge by which the walk left this cell; where edge following resumes
    u32 side_edge;    // the edge first found blocked
    u32 waypoint;     // index into the waypoint ring
    u8 flags;         // nav_step_*
};

constexpr u32 nav_route_capacity = 16;   // steps of an animal's route
constexpr u32 nav_route_limit = 10;      // the most steps one search of an animal may hold
constexpr u8 nav_route_finished = 0x01;  // flags: the target cell is reached

class nav_route_t {
public:
    u32 capacity = 0;              // steps and waypoints allocated
    u32 limit = 0;                 // the most steps a search may hold [<= capacity]
    u32 count = 0;                 // steps held, from head to tail
    u8 first_step = 0;             // the route was restarted and its head is the first step
    nav_step_t* steps = nullptr;   // capacity steps; owned, one host block with the waypoints
    vec3* waypoints = nullptr;     // capacity points, inside the steps' block
    u32 head = 0;                  // index of the head step (where the animal stands)
    u32 tail = 0;                  // index of the tail step (the current step of a search)
    u8 flags = 0;                  // nav_route_finished

    nav_route_t() = default;
    ~nav_route_t();
    nav_route_t(const nav_route_t&) = delete;
    nav_route_t& operator=(const nav_route_t&) = delete;

    // Allocates capacity steps and waypoints in one block; limit = capacity, one fresh step in the
    // cell. False, after a message, when capacity is 0 or there is no memory; the route is then empty.
    [[nodiscard]] bool init(u32 capacity_steps, u32 sector, u32 first_cell);
    // Frees the block; the route is empty.
    void release();
    // limit = n, or the capacity for -1 (values above the capacity become the capacity).
    void set_limit(i32 n);
    // Back to the head step (and the step after it when the first-step flag is set); the tail
    // step becomes fresh and the finished flag is cleared.
    void reset();
    // Leaves the tail step by the edge into a fresh step in the cell, keeping its waypoint index.
    void push_step(u32 cell, u32 edge);
    // Leaves the tail step by the edge, storing the point as the next waypoint of the ring; the new
    // fresh step in the cell carries it. Returns the stored point.
    vec3 push_step_waypoint(u32 cell, u32 edge, const vec3& point);
    // Drops the tail step (backtracking); the head stays.
    void pop_step();
    // Moves the head one step on; returns the first-step flag and clears it.
    bool advance_head();
    // The tail step's waypoint becomes the point.
    void set_current_waypoint(const vec3& point);
    // The route from the head step in the cell, left by the edge: [head, cell], first step set.
    void restart(u32 cell, u32 edge);
    // The route anew from the cell its walker stands in: one fresh step there as the head, the
    // first-step and finished flags cleared; the waypoint ring stays.
    void relocate(u32 cell);

    bool empty() const { return count == 0 || !steps; }
    bool finished() const { return (flags & nav_route_finished) != 0; }
    // Copy of the head step; false when the route is empty.
    bool head_step(nav_step_t* out) const;
    // The waypoint after the head's; false when the head's waypoint index equals the tail's.
    bool next_waypoint(vec3* out) const;
    // The step i places after the head (0 the head), i below count.
    const nav_step_t& step(u32 i) const { return steps[(head + i) % capacity]; }
    nav_step_t& tail_step() { return steps[tail]; }
    const nav_step_t& tail_step() const { return steps[tail]; }
};
