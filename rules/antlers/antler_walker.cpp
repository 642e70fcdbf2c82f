/*
 * Tracks the current frame during a measuring walk and saves copies of it on a growing stack,
 * which pop restores last in, first out.
 */
#include "rules/antlers/antler_walker.h"

#include "module/base/host_table.h"

antler_walker_t::antler_walker_t(const mat4& root)
{
    frame.m = root;
    if (!mat4_invert(&root, &frame.inv)) frame.inv = mat4::identity();   // the walk reads m only
}

antler_walker_t::~antler_walker_t()
{
    if (stack) host->mem_sys_free(stack);
}

bool antler_walker_t::push()
{
    if (depth == capacity) {
        const u32 grown = capacity ? capacity * 2 : antler_walker_initial_frames;
        // Room grows from 0 to 16, then 32. A failed realloc leaves the old block valid, so stack
        // is replaced only after the check.
        void* block = host->mem_sys_realloc(stack, grown * sizeof(axial_t));
        if (!block) {
            if (unkept == 0) host->error("[antler_walker_t] no memory for %u frames", grown);
            ++unkept;
            return false;
        }
        stack = static_cast<axial_t*>(block);
        capacity = grown;
    }
    stack[depth++] = frame;
    return true;
}

void antler_walker_t::pop()
{
    // A push that failed stored nothing, so its pop must not take a frame belonging to an outer
    // push.
    if (unkept > 0) {
        --unkept;
        return;
    }
    if (depth > 0) frame = stack[--depth];
}
