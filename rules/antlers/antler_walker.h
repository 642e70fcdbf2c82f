// The walk of an antler's display list for measuring: the current frame, which transform nodes
// carry on, and the stack of frames that the push and pop markers keep and restore.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

constexpr u32 antler_walker_initial_frames = 16;   // room of the stack at the first push; doubled when full

class antler_walker_t {
public:
    axial_t frame;             // the current frame: the root matrix carried by the nodes so far
    axial_t* stack = nullptr;  // kept frames [capacity]; owned, host memory
    u32 capacity = 0;          // frames the stack has room for
    u32 depth = 0;             // frames kept
    u32 unkept = 0;            // pushes that found no memory (reported); their pops restore nothing

    explicit antler_walker_t(const mat4& root);
    antler_walker_t(const antler_walker_t&) = delete;
    antler_walker_t& operator=(const antler_walker_t&) = delete;
    ~antler_walker_t();

    // Carries the current frame by the transform, in its local frame.
    void mult(const axial_t& transform) { frame.mult(transform); }
    // Keeps a copy of the current frame; false when the host has no memory (reported once).
    bool push();
    // Restores the frame kept last; nothing when none is kept or its push was not kept.
    void pop();
};
