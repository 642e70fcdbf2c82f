// The animal body in the frame: the blob shadow, the model with its three view states and the
// hunter's comment on coming into near view, the breath and dust emitters, and the holes drawn on
// the body. Everything costly is gated by the camera's distance.
#include <cmath>

#include "ai/body/animal.h"
#include "ai/body/body_holes.h"
#include "ai/simple/animal_hunter.h"
#include "environment/environment.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/gfx_view.h"
#include "world/world.h"

namespace {

constexpr f32 near_sq = 3000.0f * 3000.0f;             // sounds and effects within 3000 units
constexpr f32 far_sq = 10000.0f * 10000.0f;
constexpr f32 view_in_sq = 1750.0f * 1750.0f;          // zoom-corrected: far view -> near view
constexpr f32 view_out_sq = 4250.0f * 4250.0f;         // zoom-corrected: near view -> far view
constexpr f32 comment_reach_sq = 1750.0f * 1750.0f;    // "attacked" and "trophy" only this close
constexpr f32 effect_period = 0.3f;                    // s between moves of the breath and dust
constexpr f32 plain_half_fov = 32.5f;                  // degrees: half the field of view of k = 1
constexpr f32 colbox_range = 2500.0f;                  // world units of the debug drawing
constexpr f32 shadow_above = 100.0f;                   // the shadow's span over the last drawn spot
constexpr f32 shadow_below = 350.0f;
constexpr i32 comment_attacked = 10;
constexpr i32 comment_trophy = 14;
constexpr i32 dirt_dust_surface = 1;      // ground surface codes that raise the dirt dust
constexpr i32 dirt_dust_surface_too = 12;
constexpr i32 sand_dust_surface = 6;      // the one that raises the sand dust
constexpr f32 degrees = 3.14159265f / 180.0f;
const char* const shadow_script = "/scripts/decals/shadow.esc";

void set_emitting(particle_system_t* system, bool on)
{
    if (system) system->emitting = on;
}

void queue_particles(game_world_t* world, particle_system_t* system)
{
    r_proto_t* proto = system ? system->draw() : nullptr;
    if (!proto) return;
    (void)world->queue_proto(proto);
    (void)gfx_proto_release(proto);
}

bool colboxes_shown()
{
    const cvar_t* colbox = host->cvar_get("g_colbox");
    const char* value = colbox ? cvar_t::get_value(colbox) : "0";
    return value && value[0] != '0';
}

// The hunter's comment on an animal coming into near view. "Attacked" and "trophy" wait until
// the hunter is close; a hunter in his silent state, or none at all, keeps every comment pending.
void speak_pending_comment(animal_t* a)
{
    if (a->pending_comment == animal_comment_none) return;
    game_bridge_t* b = a->bridge();
    if (!b || !b->comment_switch) return;
    animal_hunter_t* hunter = animal_hunter_of(b->get(slot_avatar));
    if (!hunter || hunter->hunter_state() == animal_hunter_silent_state) return;
    if ((a->pending_comment == comment_attacked || a->pending_comment == comment_trophy) &&
        (hunter->hunter_position() - a->position).length_sq() >= comment_reach_sq)
        return;
    hunter->say(a->pending_comment);
    a->pending_comment = animal_comment_none;
}

}  // namespace

mat4 animal_model_matrix(const vec3& at, const quat_t& turn, const vec3& scale)
{
    mat4 m;
    turn.get_matrix(&m);
    for (int axis = 0; axis < 3; ++axis)
        for (int c = 0; c < 3; ++c) m.m[axis][c] *= scale[axis];
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
    return m;
}

// While the animal is in view the shadow lies under the body as the frame draws it, so that it
// keeps up with a running animal; coming into view it is cast from the pose last drawn, where the
// body stood on the ground when it was last seen.
void animal_t::pre_draw()
{
    if (!model) return;
    const f32 centre[3] = {draw_position.x, draw_position.y, draw_position.z};
    if (!gfx_sphere_visible(centre, sphere_radius)) return;
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    const bool in_view = (body_flags & animal_body_drawn) != 0;
    const vec3& at = in_view ? draw_position : drawn_position;
    const vec3 from(at.x, at.y + shadow_above, at.z);
    const vec3 to(at.x, at.y - shadow_below, at.z);
    const cd_filter_t ground{&cd_filter_by_mode, 8};
    vec3 angles;
    (in_view ? draw_orientation : drawn_orientation).get_ypr(&angles);
    decal_desc_t shadow;
    shadow.rotation = angles.y;
    shadow.size_x = box_size.x;
    shadow.size_y = box_size.z;
    shadow.depth = box_size.z * 0.5f;
    (void)world->project_decal(&from, &to, &ground, shadow_script, &shadow);
}

void animal_t::draw()
{
    if (!model) return;
    game_world_t* world = game_world_of(proc);
    const f32* camera = gfx_camera_matrix();
    const vec3 eye(camera[12], camera[13], camera[14]);
    const f32 d2 = (draw_position - eye).length_sq();
    near = d2 < near_sq;
    far = d2 < far_sq;

    const f32 centre[3] = {draw_position.x, draw_position.y, draw_position.z};
    if (!gfx_sphere_visible(centre, sphere_radius)) {
        if (body_flags & animal_body_drawn) set_view_state(animal_view_none);
    } else {
        const mat4 m = animal_model_matrix(draw_position, draw_orientation, scale);
        const bool pushed = gfx_push_mult(&m.m[0][0], nullptr);
        if (pushed) update_model(world);
        breath_timer -= world ? world->frame_time() : 0.0f;
        if (pushed && view_state == animal_view_near && breath_timer < 0.0f) {
            move_breath_and_dust();
            breath_timer = effect_period;
        }
        // The distance is taken as the zoom makes it look: k is 1 at a field of view of 65
        // degrees and shrinks as the view narrows, bringing near view out with it.
        const game_bridge_t* b = bridge();
        const f32 fov = b ? b->fov : 2.0f * plain_half_fov;
        const f32 k = std::tan(0.5f * fov * degrees) / std::tan(plain_half_fov * degrees);
        const f32 e = d2 * k * k;
        if (view_state == animal_view_far) {
            if (e < view_in_sq) set_view_state(animal_view_near);
        } else if (view_state == animal_view_near) {
            if (e > view_out_sq) set_view_state(animal_view_far);
        } else {
            set_view_state(e < view_in_sq ? animal_view_near : animal_view_far);
        }
        if (pushed) (void)gfx_pop();
    }

    if (geom && (body_flags & animal_body_geom_owned) && (body_flags & animal_body_geom_inserted) && colboxes_shown()) {
        cd_draw_rec_t rec;
        rec.view_point = &eye;
        rec.range = colbox_range;
        cd_geo_t::debug_draw(static_cast<gfx_fbuffer_t*>(game_get_render_context()), geom, &rec);
    }
    if (view_state == animal_view_near) draw_particles();
}

void animal_t::set_view_state(i32 state)
{
    if (state == animal_view_none) {
        body_flags &= static_cast<u8>(~animal_body_drawn);
        if (body_flags & animal_body_pose_changed) {
            drawn_orientation = orientation;
            drawn_position = position;
            body_flags &= static_cast<u8>(~animal_body_pose_changed);
        }
        set_emitting(sand_dust, false);
        set_emitting(dirt_dust, false);
        view_state = animal_view_none;
        return;
    }
    if (state != animal_view_far && state != animal_view_near) return;
    if (state == animal_view_near) speak_pending_comment(this);
    body_flags |= animal_body_drawn;
    const i32 from = view_state;
    view_state = state;
    if (from == animal_view_near) {
        set_emitting(sand_dust, false);
        set_emitting(dirt_dust, false);
    } else if (from != animal_view_far) {
        // Unseen, the body was not kept on the ground.
        phase = 0.0f;
        (void)drop();
        drawn_orientation = orientation;
        drawn_position = position;
        body_flags &= static_cast<u8>(~animal_body_pose_changed);
    }
}

void animal_t::update_model(game_world_t* world)
{
    if (world && model) (void)world->queue_instance_model(model);
}

// Breath rises from the steam bone: its world position is read off the matrix stack with the
// bone's matrix pushed on the model's.
void animal_t::move_breath_and_dust()
{
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    mat4 bone;
    if (breath && steam_bone >= 0 && psm && host->psm_bone_get_matrix(psm, steam_bone, &bone) &&
        gfx_push_mult(&bone.m[0][0], nullptr)) {
        const f32* w = gfx_world_matrix();
        breath->position = vec3(w[12], w[13], w[14]);
        (void)gfx_pop();
    }
    apply_dust_rule();
}

// Two surfaces raise the dirt dust, one the sand dust; the emitter that shows follows the animal.
void animal_t::apply_dust_rule()
{
    const bool shown = dust_enabled && show_dust();
    const bool dirt = shown && (ground_surface == dirt_dust_surface || ground_surface == dirt_dust_surface_too);
    const bool sand = shown && ground_surface == sand_dust_surface;
    if (dirt && dirt_dust) dirt_dust->position = position;
    if (sand && sand_dust) sand_dust->position = position;
    set_emitting(dirt_dust, dirt);
    set_emitting(sand_dust, sand);
}

void animal_t::update_particles(f32 dt)
{
    if (view_state != animal_view_near) return;
    if (breath && steam_bone >= 0) breath->update(dt);
    if (!dust_enabled) return;
    if (sand_dust) sand_dust->update(dt);
    if (dirt_dust) dirt_dust->update(dt);
}

void animal_t::draw_particles()
{
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    if (steam_bone >= 0) queue_particles(world, breath);
    if (!dust_enabled) return;
    queue_particles(world, sand_dust);
    queue_particles(world, dirt_dust);
}

// Each hole is drawn where the projectile crossed the skin, found again on the struck triangle
// so that it moves with the body; the hole bit lies along the skin. A stuck projectile's model
// keeps the turn it flew with and is drawn once, from its tip: at the exit when the record keeps
// one (its shaft then runs back through the body), else at the entrance.
bool animal_t::draw_hole(const ai_hit_record_t& hit, bits_server_t* bits)
{
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    vec3 at, direction;
    if (!contact_on_model(psm, hit.entry, &at, &direction)) return false;
    vec3 out_at, out_direction;
    const bool exit = hit.has_exit() && contact_on_model(psm, hit.exit, &out_at, &out_direction);
    mark_hole(bits, at, direction, hit.stuck_orientation, exit ? -1 : hit.stuck_model, hole_bit, hit.roll);
    if (exit) mark_hole(bits, out_at, out_direction, hit.stuck_orientation, hit.stuck_model, hole_bit, hit.roll);
    return true;
}
