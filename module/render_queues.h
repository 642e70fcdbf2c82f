// The module's render queues and shader instances: the queue table "default" with its nine
// queues, registered at the module's start and freed at its end, and the shader instances that
// tie each material kind to a shader of the rendering path and to a queue.
#pragma once

#include "tolv/types.h"

struct queue_table_t;

constexpr i32 render_queue_count = 9;
// The queues in registration order.
extern const char* const render_queue_names[render_queue_count];

// Allocates the table and its queues and registers them; false (reported) when memory is short,
// with everything allocated so far freed again.
bool render_queues_init();
// Unregisters and frees every queue, then the table.
void render_queues_free();
queue_table_t* render_queue_table();
// Registers the shader instances; returns the number registered.
i32 shader_instances_init();
