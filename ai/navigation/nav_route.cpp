/*
 * Holds a route as a ring of steps and a ring of waypoints in one host block, both indexed modulo
 * the capacity. A search pushes and pops at the tail while the walker consumes the head, and count
 * tells how many steps lie between. The pushes do not test for room: path_search compares count
 * with limit before it examines a fresh step.
 */
#include "ai/navigation/nav_route.h"

#include "module/base/host_table.h"

nav_route_t::~nav_route_t()
{
    release();
}

bool nav_route_t::init(u32 capacity_steps, u32 sector, u32 first_cell)
{
    release();
    if (capacity_steps == 0) {
        host->error("[nav_route_t] cannot make a route of 0 steps");
        return false;
    }
    const size_t bytes = static_cast<size_t>(capacity_steps) * (sizeof(nav_step_t) + sizeof(vec3));
    void* block = host->mem_sys_alloc(bytes);
    if (!block) {
        host->error("[nav_route_t] cannot allocate a route of %u steps", capacity_steps);
        return false;
    }
    static_assert(alignof(nav_step_t) >= alignof(vec3), "the waypoints follow the steps aligned");
    steps = static_cast<nav_step_t*>(block);
    waypoints = reinterpret_cast<vec3*>(steps + capacity_steps);
    for (u32 i = 0; i < capacity_steps; ++i) {
        steps[i] = nav_step_t{sector, 0, 0, 0, 0, 0};
        waypoints[i] = vec3();
    }
    capacity = capacity_steps;
    limit = capacity_steps;
    head = tail = 0;
    // Head and tail share slot 0, so a new route already holds the walker's cell.
    count = 1;
    first_step = 0;
    flags = 0;
    steps[0].cell = first_cell;
    steps[0].flags = nav_step_fresh;
    return true;
}

void nav_route_t::release()
{
    if (steps) host->mem_sys_free(steps);
    steps = nullptr;
    waypoints = nullptr;
    capacity = limit = count = head = tail = 0;
    first_step = 0;
    flags = 0;
}

void nav_route_t::set_limit(i32 n)
{
    // With capacity 16, -1 and 40 both give 16, while 10 stays 10.
    limit = n < 0 || static_cast<u32>(n) > capacity ? capacity : static_cast<u32>(n);
}

void nav_route_t::reset()
{
    if (!steps) return;
    if (first_step) {
        tail = (head + 1) % capacity;
        count = 2;
    } else {
        tail = head;
        count = 1;
    }
    steps[tail].flags |= nav_step_fresh;
    flags &= static_cast<u8>(~nav_route_finished);
}

void nav_route_t::push_step(u32 cell, u32 edge)
{
    if (!steps) return;
    nav_step_t& from = steps[tail];
    from.entry_edge = edge;
    // If the search backs off to this step, edge following starts beside the edge already tried
    // and draws its direction anew.
    from.side_edge = edge;
    from.flags &= static_cast<u8>(~(nav_step_following | nav_step_waypoint));
    const u32 waypoint = from.waypoint;
    tail = (tail + 1) % capacity;
    steps[tail] = nav_step_t{from.sector, cell, 0, 0, waypoint, nav_step_fresh};
    ++count;
}

vec3 nav_route_t::push_step_waypoint(u32 cell, u32 edge, const vec3& point)
{
    if (!steps) return point;
    nav_step_t& from = steps[tail];
    from.entry_edge = edge;
    // side_edge and the following flag stay as they are, so a search that backs off resumes from
    // entry_edge and still stops at the edge first blocked.
    from.flags |= nav_step_waypoint;
    const u32 waypoint = (from.waypoint + 1) % capacity;
    waypoints[waypoint] = point;
    tail = (tail + 1) % capacity;
    steps[tail] = nav_step_t{from.sector, cell, 0, 0, waypoint, nav_step_fresh};
    ++count;
    return point;
}

void nav_route_t::pop_step()
{
    if (!steps || count <= 1) return;
    // Adding the capacity first keeps the unsigned index from wrapping below zero: tail 0 of 16
    // becomes 15.
    tail = (tail + capacity - 1) % capacity;
    --count;
}

bool nav_route_t::advance_head()
{
    if (!steps) return false;
    head = (head + 1) % capacity;
    // Moving past the last step leaves count 0, which empty() reports.
    if (count > 0) --count;
    const bool was_first = first_step != 0;
    first_step = 0;
    return was_first;
}

void nav_route_t::set_current_waypoint(const vec3& point)
{
    if (!steps) return;
    // Steps added by push_step share this index, so the point changes for them too.
    waypoints[steps[tail].waypoint] = point;
}

void nav_route_t::restart(u32 cell, u32 edge)
{
    if (!steps) return;
    tail = head;
    count = 1;
    push_step(cell, edge);
    first_step = 1;
    flags &= static_cast<u8>(~nav_route_finished);
}

void nav_route_t::relocate(u32 cell)
{
    if (!steps) return;
    tail = head;
    count = 1;
    nav_step_t& s = steps[head];
    s = nav_step_t{s.sector, cell, 0, 0, s.waypoint, nav_step_fresh};
    first_step = 0;
    flags &= static_cast<u8>(~nav_route_finished);
}

bool nav_route_t::head_step(nav_step_t* out) const
{
    if (empty()) return false;
    *out = steps[head];
    return true;
}

bool nav_route_t::next_waypoint(vec3* out) const
{
    if (empty()) return false;
    const u32 at = steps[head].waypoint;
    // Equal indices mean no step between placed a waypoint; with head 3 and tail 5 the answer is
    // waypoint 4.
    if (at == steps[tail].waypoint) return false;
    *out = waypoints[(at + 1) % capacity];
    return true;
}
