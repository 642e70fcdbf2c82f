// The module's render queues and shader instances: the queue table "default" with its nine
// queues, registered at the module's start and freed at its end, and the shader instances that
// tie each material kind to a shader of the rendering path and to a queue.
#pragma once

#include "tolv/types.h"

struct queue_table_t;
struct r_shader_inst_t;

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

// Parts of a model an instance list covers: as many as a model may have.
constexpr i32 instance_list_parts = 256;
// One shader instance for every part of a model: the list queue_model_parts takes to send a model
// elsewhere than its materials do, as the first-person weapon ("weapon") and the arms and items
// ("model.1st_person") go to the "1st_person" queue with its near clip. Null entries (an instance
// that is not registered) leave the parts to their materials.
struct instance_list_t {
    const r_shader_inst_t* insts[instance_list_parts];
    explicit instance_list_t(const char* instance);
};
// The instances of the first-person weapon and of the arms and items in the hands.
constexpr const char* weapon_instance = "weapon";
constexpr const char* first_person_instance = "model.1st_person";
