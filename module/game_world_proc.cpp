#include "module/game_world_proc.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "module/base/cache_item.h"
#include "module/base/env_state.h"
#include "module/base/host_table.h"
#include "module/base/object_e.h"
#include "module/base/shared_helpers.h"
#include "module/base/sky_drawer.h"
#include "module/eblock_cache.h"
#include "module/model_parts.h"
#include "render/render.h"
#include "tolv/console.h"
#include "tolv/entity_base.h"
#include "tolv/gfx_line.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

double world_physics_pending = 0.0;

namespace {

constexpr f32 first_person_near = 2.0f;    // world units
constexpr f32 first_person_far = 500.0f;
constexpr f32 cube_near = 5.0f;
constexpr f32 cube_far = 15000.0f;
constexpr f32 cube_fov = 90.0f;
constexpr i32 cube_faces = 6;

// Queues in the order the world renders them; each line is one render-and-flush step.
constexpr const char* queues_before_sun[] = {"solid", "water", "decal"};
constexpr const char* queues_in_sun[] = {"transparent", "translucent", "detail.vegetation"};
constexpr const char* queues_sorted[] = {"solid", "decal", "transparent"};

bool bright_sun_path(i32 path)
{
    return path == 5 || path == 8 || path == 10 || path == 12 || path == 14;
}

// Paths without a reflection cube: the world stays dirty on them.
bool path_without_cube(i32 path)
{
    return path == 0 || path == 1 || path == 3 || path == 6 || path == 19;
}

// Clear colour of each cube face: red, half red, green, half green, blue, half blue.
constexpr f32 face_colours[cube_faces][3] = {{1.0f, 0, 0}, {0.5f, 0, 0}, {0, 1.0f, 0},
                                             {0, 0.5f, 0}, {0, 0, 1.0f}, {0, 0, 0.5f}};

// The turn of the cube's camera for each face: a first turn about an axis, then a second one (an
// angle of 0 turns nothing), in degrees.
struct face_turn_t {
    vec3 first_axis;
    f32 first;
    vec3 then_axis;
    f32 then;
};
constexpr face_turn_t face_turns[cube_faces] = {
    {{0, 1, 0}, 90.0f, {0, 0, 1}, 180.0f},  {{0, 1, 0}, -90.0f, {0, 0, 1}, 180.0f},
    {{1, 0, 0}, -90.0f, {0, 0, 1}, 0.0f},   {{1, 0, 0}, 90.0f, {0, 0, 1}, 0.0f},
    {{1, 0, 0}, 180.0f, {0, 0, 1}, 0.0f},   {{0, 0, 1}, 180.0f, {0, 0, 1}, 0.0f},
};

// The placement of the cube's camera for a face. The face's turns are those of the view: they
// carry the world into the face's camera frame, so the camera's placement is their inverse. Looking
// along its -z, the camera then sees +x, -x, +y, -y, +z and -z through faces 0 to 5, up being -y
// on the four side faces, +z on face 2 and -z on face 3: the device's cube map order.
quat_t face_rotation(i32 face)
{
    const face_turn_t& turn = face_turns[face];
    quat_t first;
    first.set(turn.first_axis, turn.first);
    quat_t then;
    then.set(turn.then_axis, turn.then);
    return (then * first).conjugate();   // the right factor turns first
}

// The cube's camera for a face: at the origin, placed as the face says.
void load_face_camera(gfx_fbuffer_t* target, i32 face)
{
    mat4 m;
    face_rotation(face).get_matrix(&m);
    gfx_camera_load(&m.m[0][0]);
    host->gfx_matrix_load(target, gfx_matrix_view, gfx_camera_matrix());
}

entity_base_t* entity_of_item(c_item_t* item)
{
    return item ? static_cast<entity_base_t*>(item->data) : nullptr;
}

}  // namespace

i32 world_physics_steps(double frame_delta)
{
    if (frame_delta > 0.0) world_physics_pending += frame_delta;
    i32 steps = 0;
    while (world_physics_pending > physics_step) {
        world_physics_pending -= physics_step;
        ++steps;
    }
    return steps;
}

game_world_proc::game_world_proc() : net_client_proc(world_priority), frame_data(frame_data_size)
{
    set_name("game_world");
    (void)release_list.set_pool(&list_pool);
    // Without memory the world draws no 3D windows (reported by the queue).
    (void)windows_3d.reserve(world_window_quads);
    bridge = game_bridge_t::create(this);
}

game_world_proc::~game_world_proc()
{
    release_deferred();
    if (held_item) host->ci_dec_refs(held_item);
}

// ---- The frame ------------------------------------------------------------------------------

void game_world_proc::handler()
{
    const f32 speed = bridge ? bridge->time_speed : 1.0f;
    timer.change_time_speed(speed);
    const double delta = timer.frame_delta();
    if (bridge) bridge->update_flash(static_cast<f32>(delta));
    for (i32 n = world_physics_steps(delta); n > 0; --n) {
        phys.step(static_cast<float>(physics_step));
        ++physics_steps;
    }
    entity_proc_t::handler();
    timer.revert_time_speed();

    // Sun by fog: an environment whose "update_sun_by_fog" setting is true turns the decals off;
    // otherwise g_shadows of 2 or more turns them on.
    c_item_t* environment = bridge ? bridge->get(slot_environment) : nullptr;
    auto* entity = environment ? static_cast<entity_base_t*>(environment->data) : nullptr;
    const auto* fog_rule = entity ? dynamic_cast<const env_fog_rule_t*>(entity) : nullptr;
    const cvar_t* shadows = host->cvar_get("g_shadows");
    decals_enabled = !(fog_rule && fog_rule->sun_by_fog()) && shadows && v_atoi(cvar_t::get_value(shadows)) >= 2;
}

void game_world_proc::system(i32 new_state)
{
    if (new_state == process_state_purge && bridge) {
        game_bridge_t* b = bridge;
        bridge = nullptr;
        game_bridge_t::destroy(b);
    }
    entity_proc_t::system(new_state);
}

void game_world_proc::end_world()
{
    if (bridge) bridge->remove_all_windows();
    release_deferred();
    shutdown();
    ended = true;
}

void game_world_proc::freeze(bool on)
{
    if (on) {
        if (freeze_count++ == 0) host->process_sleep(this);
    } else if (freeze_count > 0) {
        if (--freeze_count == 0) host->process_wakeup(this);
    }
}

// ---- Entities -------------------------------------------------------------------------------

// An entity left off its draw lists (no memory for their next block) would run unseen without a
// word: it is refused instead, reported, and its spawn fails as any refused entity's does.
bool game_world_proc::entity_insert(c_item_t* item)
{
    if (!entity_proc_t::entity_insert(item)) return false;
    entity_base_t* e = entity_of_item(item);
    const bool pre_draws = e && (e->flags & entity_on_pre_draw_list);
    const bool draws = e && (e->flags & entity_on_draw_list);
    const bool pre_listed = !pre_draws || pre_draw_list.insert(item);
    if (pre_listed && (!draws || draw_list.insert(item))) return true;
    if (pre_draws && pre_listed) (void)pre_draw_list.remove_data(item);
    error("cannot list the entity %s for drawing (out of memory)", e->name);
    (void)entity_proc_t::entity_remove(item);
    return false;
}

bool game_world_proc::entity_remove(c_item_t* item)
{
    entity_base_t* e = entity_of_item(item);
    if (e && (e->flags & entity_on_pre_draw_list)) (void)pre_draw_list.remove_data(item);
    if (e && (e->flags & entity_on_draw_list)) (void)draw_list.remove_data(item);
    return entity_proc_t::entity_remove(item);
}

bool game_world_proc::spawn_avatar(const char* path)
{
    c_item_t* item = spawn(path);
    if (!item || !init_eblock(item) || !bridge) {
        error("avatar %s cannot be spawned", path);
        return false;
    }
    avatar_block = item;
    if (!bridge->get(slot_avatar)) (void)bridge->register_slot(slot_avatar, item);
    return true;
}

bool game_world_proc::spawn_script(const char* name, const char* path, i32 mode)
{
    if (bridge) bridge->mode = mode;
    // The name is re-applied from a copy: a name formatted onto itself would come out empty.
    char own[name_size];
    strncpy_term(own, this->name, sizeof own);
    set_name(own);
    c_item_t* item = spawn(path);
    if (!item || !bridge) {
        error("script %s cannot be spawned", path);
        return false;
    }
    strncpy_term(bridge->area_name, name ? name : "", sizeof bridge->area_name);
    if (!init_eblock(item) || !bridge->register_slot(slot_map_script, item)) {
        error("script %s cannot be spawned", path);
        return false;
    }
    return true;
}

void game_world_proc::hold_item(c_item_t* item)
{
    if (item) host->ci_inc_refs(item);
    if (held_item) host->ci_dec_refs(held_item);
    held_item = item;
}

void game_world_proc::drop_item(c_item_t* item)
{
    if (!item) return;
    host->ci_dec_refs(item);
    if (item == held_item) held_item = nullptr;
}

i32 game_world_proc::queue_model_parts(c_item_t* model, const r_shader_inst_t* const* materials)
{
    if (!model || !cache_item_lock(model)) return 0;
    const i32 parts = host->psm_get_num_parts_item(model);
    const f32* world = nullptr;
    const queue_table_t* table = nullptr;   // found with the first part drawn, for all of them
    i32 queued = 0;
    for (i32 i = 0; i < parts; ++i) {
        r_proto_t* proto = host->_psm_draw_part(model, i, 0, 0, -1);
        if (!proto) continue;
        if (!world) {
            world = static_cast<const f32*>(frame_data.alloc(16 * sizeof(f32), gfx_world_matrix()));
            table = gfx_table_find("default");
        }
        proto->world = world;
        if (materials && materials[i]) proto->inst = materials[i];
        queued += queue_proto_in(table, proto) ? 1 : 0;
        (void)gfx_proto_release(proto);
    }
    cache_item_unlock(model);
    return queued;
}

i32 game_world_proc::queue_instance_model(c_item_t* instance)
{
    return with_instance_model(instance, [this](c_item_t* model) { return queue_model_parts(model); });
}

bool game_world_proc::queue_proto(r_proto_t* proto)
{
    return queue_proto_in(gfx_table_find("default"), proto);
}

bool game_world_proc::queue_proto_in(const queue_table_t* table, r_proto_t* proto)
{
    r_queue_t* queue = gfx_queue_peek(table, proto);
    if (!queue) return false;
    proto->owner = this;
    return gfx_queue_insert(queue, proto);
}

void game_world_proc::release_deferred()
{
    while (vptrlist_node_t* node = release_list.first()) {
        c_item_t* item = static_cast<c_item_t*>(node->data);
        release_list.remove(node);
        host->ci_dec_refs(item);
        (void)eblock_cache_release_check(item);
    }
}

c_item_t* game_world_proc::project_decal(const vec3* from, const vec3* to, const cd_filter_t* filter, const char* path,
                                         const void* description)
{
    if (!decals_enabled) return nullptr;
    const eblock_world_t at{this, serial, &phys};
    c_item_t* item = eblock_cache_project(&at, from, to, filter, path, description, false, -1.0f);
    if (item && !release_list.find(item)) {
        host->ci_inc_refs(item);
        if (!release_list.insert(item)) host->ci_dec_refs(item);
    }
    return item;
}

// ---- Drawing --------------------------------------------------------------------------------

void game_world_proc::draw_entities()
{
    const cvar_t* profiling = host->cvar_get("p_profile_draws");
    if (!profiling || cvar_t::get_value(profiling)[0] == '0') {
        net_client_proc::draw_entities();
        return;
    }
    draw_profile.clear();
    for (vptrlist_t* list : {&pre_draw_list, &draw_list}) {
        const bool is_draw = list == &draw_list;
        for (vptrlist_node_t* n = list->first(); n; n = n->next) {
            c_item_t* item = static_cast<c_item_t*>(n->data);
            auto* e = static_cast<entity_base_t*>(cache_item_lock(item));
            if (!e) continue;
            const u64 start = host->tmr_get_cycles();
            if (is_draw) e->draw();
            else e->pre_draw();
            const u64 cycles = host->tmr_get_cycles() - start;
            draw_profile.add(item, cycles, host->tmr_cycles_to_usec(cycles), is_draw);
            cache_item_unlock(item);
        }
    }
    const u64 flush_start = host->tmr_get_cycles();
    const u64 flush = host->tmr_get_cycles() - flush_start;
    message("[%s/cl] TOP [PRE(%u)]DRAWS(%u) [%.1f ms total]", name, pre_draw_list.get_count(), draw_list.get_count(),
            host->tmr_cycles_to_usec(draw_profile.total) * 0.001);
    draw_profile.sort();
    for (i32 i = 0; i < draw_profile.count; ++i) {
        const draw_record_t& r = draw_profile.records[i];
        const auto* e = static_cast<const entity_base_t*>(r.item->data);
        message("[%s/cl] %-20s [item %p] time %.1f ms (%s)", name, e ? e->name : "?", static_cast<void*>(r.item),
                host->tmr_cycles_to_usec(r.cycles) * 0.001, r.is_draw ? "draw" : "pre_draw");
    }
    message("[%s/cl] gfx flush %.1f ms", name, host->tmr_cycles_to_usec(flush) * 0.001);
}

namespace {

// Light 0 for the shaders: set on the engine where the path lights by fixed function, and kept
// for the shaders' program constants (the shader library halves the colours where it must).
void shader_light(gfx_fbuffer_t* target, const r_light_t* light)
{
    static_assert(sizeof(r_light_t) == light_record_words * sizeof(u32), "a light record is 31 words");
    u32 words[light_record_words];
    if (light) std::memcpy(words, light, sizeof words);
    shdlib_proxy_light(target, 0, light ? words : nullptr);
}

// Fog for the shaders, from a record of nine words (null: fog off).
void shader_fog(gfx_fbuffer_t* target, const void* record)
{
    u32 words[fog_record_words];
    if (record) std::memcpy(words, record, sizeof words);
    shdlib_proxy(target, record ? words : nullptr);
}

}  // namespace

void game_world_proc::render_scene(gfx_fbuffer_t* target)
{
    if (!bridge || !bridge->draw_enabled) return;
    context = target;
    gfx_frame_begin(target);   // entities may draw immediate lines while the scene renders
    timer.change_time_speed(bridge->time_speed);
    release_deferred();

    c_item_t* camera = bridge->camera_override ? bridge->camera_override
                                               : (avatar_block ? avatar_block : bridge->scene_camera);
    auto* viewer = camera ? static_cast<entity_base_t*>(cache_item_lock(camera)) : nullptr;
    if (viewer) {
        gfx_clear_stack();
        gfx_camera_reset();
        placement_t at{};
        if (const auto* spatial = dynamic_cast<const object_e*>(viewer)) spatial->get_camera(&at);
        cache_item_unlock(camera);

        gfx_view_t view{bridge->near_clip, bridge->far_clip, bridge->fov, 0, 0, 0, 0};
        (void)host->gfx_get_window_size(target, &view.width, &view.height);
        (void)gfx_view_push(&view);
        host->gfx_viewport(target, view.x, view.y, view.width, view.height);
        shader_fog(target, fog && fog[0] ? fog : nullptr);
        render_sky(target, &at);

        mat4 m;
        at.rotation.get_matrix(&m);
        m.m[3][0] = at.position.x;
        m.m[3][1] = at.position.y;
        m.m[3][2] = at.position.z;
        gfx_camera_load(&m.m[0][0]);
        if (bridge->scene_ready) {
            const f32 at_camera[3] = {at.position.x, at.position.y, at.position.z};
            const f32 still[3] = {0.0f, 0.0f, 0.0f};
            host->snd_listener(at_camera, &m.m[0][0], still);
        }
        host->gfx_matrix_load(target, gfx_matrix_view, gfx_camera_matrix());
        draw_entities();
        (void)queue_windows_3d();
        queue_pass(target);
        (void)gfx_view_pop();
    }

    windows_3d.clear();
    timer.revert_time_speed();
    gfx_frame_end();
    context = nullptr;
}

// The sky is drawn from the camera's rotation alone, so that it stays around the viewer, and the
// depth is cleared after it for the scene.
void game_world_proc::render_sky(gfx_fbuffer_t* target, const placement_t* camera)
{
    sky_drawer_t* sky = sky_drawer_of(bridge->get(slot_environment));
    if (!sky) return;
    mat4 m;
    camera->rotation.get_matrix(&m);
    gfx_camera_load(&m.m[0][0]);
    host->gfx_matrix_load(target, gfx_matrix_view, gfx_camera_matrix());
    host->gfx_matrix_identity(target, gfx_matrix_world);
    sky->draw_sky(camera);
    render_queue(target, "skybox");
    render_queue(target, "skybox.2nd_pass");
    host->gfx_depth_mask(target, true);
    host->gfx_clear(target, 0, 1, 0, 0);
}

void game_world_proc::render_queue(gfx_fbuffer_t* target, const char* name)
{
    r_queue_t* queue = gfx_queue_find(gfx_table_find("default"), name);
    if (!queue) return;
    (void)gfx_queue_render(target, queue, 0);
    gfx_queue_flush(queue);
}


void game_world_proc::queue_pass(gfx_fbuffer_t* target)
{
    const queue_table_t* table = gfx_table_find("default");
    if (sun_light) {
        host->gfx_matrix_identity(target, gfx_matrix_world);
        shader_light(target, sun_light);
    }
    for (const char* name : queues_sorted)
        if (r_queue_t* q = gfx_queue_find(table, name)) q->qsort(&gfx_plain_material_compare);
    for (const char* name : queues_before_sun) render_queue(target, name);

    if (sun_light) {
        r_light_t dimmed = *sun_light;
        const f32 scale = bright_sun_path(host->gfx_get_path()) ? sun_scale_bright_paths : sun_scale_other_paths;
        for (i32 i = 0; i < 3; ++i) {
            dimmed.diffuse[i] *= scale;
            dimmed.ambient[i] *= scale;
        }
        host->gfx_matrix_identity(target, gfx_matrix_world);
        shader_light(target, &dimmed);
    }
    for (const char* name : queues_in_sun) render_queue(target, name);
    if (sun_light) {
        host->gfx_matrix_identity(target, gfx_matrix_world);
        shader_light(target, sun_light);
    }

    // First-person items: their own clip range and field of view, over a cleared depth.
    gfx_view_t near_view = *gfx_view_get();
    near_view.near_clip = first_person_near;
    near_view.far_clip = first_person_far;
    near_view.fov = bridge ? bridge->fov_1st : 60.0f;
    (void)gfx_view_push(&near_view);
    host->gfx_viewport(target, near_view.x, near_view.y, near_view.width, near_view.height);
    host->gfx_depth_mask(target, true);
    host->gfx_color_mask(target, true, true, true, true);
    host->gfx_clear(target, 0, 1, 1, 0);
    render_queue(target, "1st_person");
    (void)gfx_view_pop();
    const gfx_view_t* back = gfx_view_get();
    host->gfx_viewport(target, back->x, back->y, back->width, back->height);

    frame_data.free_all();
    shader_light(target, nullptr);
}

void game_world_proc::render_reflection(gfx_drawable_t* cube, i32 path)
{
    if (!cube || !reflection_dirty || !bridge || !bridge->get(slot_environment) || path_without_cube(path)) return;
    gfx_fbuffer_t* target = host->gfx_drawable_context(cube);
    i32 size = 0;
    (void)host->gfx_drawable_get_size(cube, &size, &size);
    host->gfx_begin_update(target, path);
    const gfx_view_t view{cube_near, cube_far, cube_fov, 0, 0, size, size};
    const u32 cube_fog[fog_record_words] = {1, 2};   // the cube's own fog: its first two words set
    shader_fog(target, cube_fog);
    (void)gfx_view_push(&view);
    for (i32 face = 0; face < cube_faces; ++face) {
        host->gfx_drawable_begin_update(cube, face + 2);
        host->gfx_viewport(target, 0, 0, size, size);
        host->gfx_depth_mask(target, true);
        host->gfx_color_mask(target, true, true, true, true);
        host->gfx_clear_color(target, face_colours[face][0], face_colours[face][1], face_colours[face][2], 1.0f);
        host->gfx_clear(target, 1, 1, 1, 0);
        load_face_camera(target, face);
        host->gfx_matrix_identity(target, gfx_matrix_world);
        host->gfx_cache_push();
        if (sky_drawer_t* sky = sky_drawer_of(bridge->get(slot_environment))) {
            placement_t at{};
            at.rotation = face_rotation(face);
            sky->draw_sky(&at);
        }
        render_queue(target, "skybox");
        render_queue(target, "skybox.2nd_pass");
        host->gfx_cache_pop();
        host->gfx_drawable_end_update(cube, face + 2);
    }
    (void)gfx_view_pop();
    host->gfx_end_update(target);
    reflection_dirty = false;
}
