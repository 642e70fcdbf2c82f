/*
 * Shows a target at random spots of a rectangle, times each showing and records and scores the
 * hits. Stage 0 loads the model and sounds, stage 11 resets the clock, and the first frame with an
 * avatar in the level remembers the hunter's position and picks the first spot. From then on
 * handler advances the clock, then the beeps, the fade and the flash, in that order. The spot and
 * rotation that choose_spot writes are shared by ray tests, hit records and drawing, so they have
 * to change together. The level view and the close-up draw the same model and the same list of
 * hits.
 */
#include "rules/targets/archery_target.h"

#include <cmath>
#include <cstring>

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "ai/ai.h"
#include "rules/level/level_ctrl.h"
#include "rules/ranges/target_hit_builder.h"
#include "rules/ranges/test_range.h"
#include "tolv/c_item.h"
#include "tolv/edit_draw_list.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_line.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "tolv/render_queue.h"
#include "tolv/ui_frame.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr f32 degrees_to_radians = 3.14159265358979f / 180.0f;
constexpr u32 opaque_white = 0xffffffffu;
constexpr u32 edit_outline_colour = 0xff00ff00u;   // the rectangle in the editor
constexpr i32 closeup_light_index = 0;             // the light slot the close-up lights its model by
constexpr f32 deviate_low = -3.0f;                 // the normal deviate is clipped to [-3, 4]
constexpr f32 deviate_high = 4.0f;
constexpr f32 deviate_mean = 1.0f;

const vec3 unit_scale(1.0f, 1.0f, 1.0f);
const vec3 closeup_marks(3.0f, 3.0f, 2.0f);

f32 clamp(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A normal deviate by the polar method, moved to a mean of 1, clipped to [-3, 4] and mapped to
// [0, 1]: most spots fall a little right of the middle, none beyond the edges.
f32 clipped_deviate()
{
    f32 u = 0.0f, v = 0.0f, s = 0.0f;
    // Points outside the unit circle are drawn again, and so is the exact centre, where the
    // logarithm and the division below would break down.
    do {
        u = 2.0f * host->sys_rand() - 1.0f;
        v = 2.0f * host->sys_rand() - 1.0f;
        s = u * u + v * v;
    } while (s >= 1.0f || s <= 0.0f);
    // An unshifted deviate of 0 becomes 1 and maps to (1 + 3) / 7 = 0.571, which on a rectangle
    // 500 wide lies about 36 units right of the middle.
    const f32 z0 = clamp(u * std::sqrt(-2.0f * std::log(s) / s) + deviate_mean, deviate_low, deviate_high);
    return (z0 - deviate_low) / (deviate_high - deviate_low);
}

level_ctrl_t* level_ctrl_of(const game_bridge_t* bridge)
{
    entity_base_t* entity = entity_of(bridge ? bridge->get(slot_level_ctrl) : nullptr);
    return entity ? dynamic_cast<level_ctrl_t*>(entity) : nullptr;
}

// A missing entry and an empty name both come back as null, so callers have one case to test for
// no skin.
const char* first_name(const ev_array_t& list)
{
    const auto* name = list.at<target_name_t>(0);
    return name && (*name)[0] ? *name : nullptr;
}

// The close-up's light: white and unattenuated, half ambient.
r_light_t closeup_light()
{
    r_light_t light;
    std::memset(&light, 0, sizeof light);
    u32* words = reinterpret_cast<u32*>(&light);
    // Writes the value into three consecutive words from the given index; words not written stay
    // zero from the memset. Copying the bytes avoids storing a float through a u32 pointer.
    const auto put = [words](i32 word, f32 value) {
        for (i32 i = 0; i < 3; ++i) std::memcpy(&words[word + i], &value, sizeof value);
    };
    put(2, 1.0f);
    put(6, 0.5f);
    put(10, 1.0f);
    put(14, 1.0f);
    return light;
}

}  // namespace

// The entries form a linked list: the last field of each points to the next one by index, and the
// final entry leads on to object_e::defs. An entry added in the middle means renumbering the links
// after it, or values drop out of the chain.
const evalue_def_t archery_target_t::defs[] = {
    {"final_pip_sound_name", "", ev_string, 0, target_name_size, ev_field<&archery_target_t::final_pip_sound_name>,
     nullptr, nullptr, &defs[1]},
    {"pip_sound_name", "", ev_string, 0, target_name_size, ev_field<&archery_target_t::pip_sound_name>, nullptr,
     nullptr, &defs[2]},
    {"depth", "500.0", ev_float, 0, sizeof(f32), ev_field<&archery_target_t::depth>, nullptr, nullptr, &defs[3]},
    {"width", "500.0", ev_float, 0, sizeof(f32), ev_field<&archery_target_t::width>, nullptr, nullptr, &defs[4]},
    {"flash_win_skin", "", ev_string, 0, target_name_size, ev_field<&archery_target_t::flash_win_skin>, nullptr,
     nullptr, &defs[5]},
    {"model_alpha_skins", nullptr, ev_string, ev_array, target_name_size,
     ev_field<&archery_target_t::model_alpha_skins>, nullptr, nullptr, &defs[6]},
    {"model_skins", nullptr, ev_string, ev_array, target_name_size, ev_field<&archery_target_t::model_skins>, nullptr,
     nullptr, &defs[7]},
    {"model_name", "", ev_string, 0, target_name_size, ev_field<&archery_target_t::model_name>, nullptr, nullptr,
     &defs[8]},
    {"rotation", "1 0 0", ev_vec3, 0, sizeof(vec3), ev_field<&object_e::direction>, nullptr, nullptr, object_e::defs},
};

// Stage 10 has no branch in init below; it is listed so that target_t::init gets it.
const entity_stages_t archery_target_t::init_stages = {4, {-10, 0, 10, 11}};

archery_target_t::archery_target_t()
{
    // Matches the default "1 0 0" of the "rotation" value. Only y is read as the rectangle's turn,
    // in degrees, so the rectangle starts unturned.
    direction = vec3(1.0f, 0.0f, 0.0f);
}

archery_target_t::~archery_target_t()
{
    release();
}

// ---- Init and destroy ---------------------------------------------------------------------------

i32 archery_target_t::init(i32 stage)
{
    const i32 base = target_t::init(stage);
    if (base != 0) return base;
    if (stage == -10) {
        last_hit = target_hit_t{};
    } else if (stage == 0) {
        time_scale = 1.0f;
        // A failed load is reported but does not fail the stage. The model then stays empty, which
        // is why later code checks model.model before using it.
        if (!target_load_model(this, &model, model_name)) host->error("Failed to load target model:  %s", model_name);
        pip_sound = target_load_sound(this, pip_sound_name, false);
        final_pip_sound = target_load_sound(this, final_pip_sound_name, false);
        hit_this_showing = false;
        (void)hits.create();
    } else if (stage == 11) {
        first_frame = true;
        flashing = false;
        // Spots start out crowded at the left edge: with a width of 500 the shift is -250, and
        // every deviate below 0.5 is clamped onto the edge. The shift holds until set_level moves
        // it.
        sideways_offset = width * -0.5f;
        last_beep_played = false;
        time_per_showing = archery_first_showing;
        time_left = 0.0f;
        fade_alpha = 1.0f;
        fade_speed = 0.0f;
        flash_timer = 0.0f;
        closeup_window = host->mm_precache(archery_closeup_material);
        if (flash_win_skin[0]) flash_skin = host->mm_precache(flash_win_skin);
        if (const char* alpha = first_name(model_alpha_skins)) alpha_skin = host->mm_precache(alpha);
        dress_parts(first_name(model_alpha_skins), -1);
        if (psm_t* psm = model.model ? host->psm_get_info(model.model) : nullptr)
            for (i32 i = 0; i < static_cast<i32>(psm->part_count); ++i) host->psm_set_part_color(psm, static_cast<u32>(i), opaque_white);
    }
    return 0;
}

// Runs from destroy stage 0 and again from the destructor, so the sound handles and material
// pointers are cleared once given back; otherwise the materials would lose a second reference.
void archery_target_t::release()
{
    target_free_sound(pip_sound);
    target_free_sound(final_pip_sound);
    pip_sound = final_pip_sound = 0;
    for (c_item_t** material : {&closeup_window, &flash_skin, &alpha_skin}) {
        if (*material) host->ci_dec_refs(*material);
        *material = nullptr;
    }
    hits.release();
    target_free_model(&model);
}

void archery_target_t::destroy(i32 stage)
{
    if (stage == 0) release();
    target_t::destroy(stage);
}

// Part part (every part for -1) wears the material of path.
void archery_target_t::dress_parts(const char* path, i32 part)
{
    psm_t* psm = model.model ? host->psm_get_info(model.model) : nullptr;
    if (!psm) return;
    if (part >= 0) {
        (void)host->psm_set_material(psm, static_cast<u32>(part), path);
        return;
    }
    for (i32 i = 0; i < static_cast<i32>(psm->part_count); ++i) (void)host->psm_set_material(psm, static_cast<u32>(i), path);
}

// ---- The showing --------------------------------------------------------------------------------

void archery_target_t::rectangle_corners(vec3 out[4]) const
{
    const f32 a = direction.y * degrees_to_radians;
    const f32 c = std::cos(a), s = std::sin(a);
    const f32 xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
    const f32 zs[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        const f32 x = xs[i] * width, z = zs[i] * depth;
        out[i] = position + vec3(x * c + z * s, 0.0f, z * c - x * s);
    }
}

// A spot across the rectangle by the clipped deviate and the sideways offset, anywhere along
// it, turned by the entity's rotation, on the ground and facing away from the hunter, so that
// its front is what he sees.
void archery_target_t::choose_spot()
{
    const f32 half = width * 0.5f;
    // The clamp comes after the shift, so spots pushed past an edge gather on it instead of
    // leaving the rectangle.
    const f32 x = clamp((clipped_deviate() - 0.5f) * width + sideways_offset, -half, half);
    // Along the depth the spread is even, unlike the weighted spread across the width.
    const f32 z = (host->sys_rand() - 0.5f) * depth;
    const f32 a = direction.y * degrees_to_radians;
    const f32 c = std::cos(a), s = std::sin(a);
    vec3 at(position.x + x * c + z * s, position.y, position.z + z * c - x * s);
    vec3 normal(0.0f, 1.0f, 0.0f);
    vec3 ground;
    // Without ground under it the spot keeps the entity's own height.
    if (target_snap_to_ground(this, &at, &ground, &normal)) at = ground;
    spot = at;
    // The horizontal direction from the hunter to the spot. It has no length when the spot is
    // right where he stood, so a fixed direction replaces it then.
    vec3 d(at.x - hunter_position.x, 0.0f, at.z - hunter_position.z);
    if (d.normalize() <= 0.0f) d = vec3(0.0f, 0.0f, 1.0f);
    vec3 up = normal;
    if (up.normalize() <= 0.0f) up = vec3(0.0f, 1.0f, 0.0f);
    // Two cross products make a right-angled frame that follows the slope: with up (0, 1, 0) and d
    // (0, 0, 1), side is (1, 0, 0) and forward is d again. On a slope forward tilts to stay at
    // right angles to the ground normal.
    vec3 side = up.cross(d);
    // Up and d are parallel here, which gives no side. A vertical up always works, because d is
    // horizontal.
    if (side.normalize() <= 0.0f) {
        up = vec3(0.0f, 1.0f, 0.0f);
        side = up.cross(d);
        (void)side.normalize();
    }
    const vec3 forward = side.cross(up);
    spot_rotation.identity();
    if (!spot_rotation.set(side, up, forward)) spot_rotation.identity();
    placement_t turned;
    placement_from_matrix(&spot_rotation.m, &turned);
    // Drawing turns the model by this quaternion, while ray tests and hit records use the matrix.
    // Both come from one frame, so what is hit matches what is seen.
    spot_turn = turned.rotation;
    if (model.model) refresh_target_hits(model.model);
}

void archery_target_t::handler()
{
    target_t::handler();
    game_world_t* world = game_world_of(proc);
    game_bridge_t* level = bridge();
    const auto* avatar = level ? dynamic_cast<const object_e*>(entity_of(level->get(slot_avatar))) : nullptr;
    // Only a hunt has an avatar, and a frozen (paused) world runs no handler: with an avatar the
    // level is in play.
    if (!world || !avatar) return;
    if (first_frame) {
        first_frame = false;
        // Taken once and not refreshed: later spots still face where the hunter stood at the first
        // frame, even if he has walked on.
        hunter_position = avatar->position;
        choose_spot();
        last_beep_played = false;
        next_beep = archery_first_beep;
        time_left = time_per_showing;
        if (ghudhdl_t* hud = ghudhdl_of(level)) hud->message(archery_closeup_message, -1.0f);
    }
    const f32 dt = world->frame_time();
    const f32 t = dt * time_scale;
    // The clock keeps falling below zero through the fade out and the fade in. That is what brings
    // run_fade back each frame, until it refills the clock at full alpha.
    time_left -= t;
    run_beeps();
    if (time_left <= 0.0f) run_fade(t);
    run_flash(dt);
}

// The countdown: a beep at 4, 3 and 2 seconds left, the final beep at 1. Without the beep
// sound there is no countdown at all.
void archery_target_t::run_beeps()
{
    // At most one beep sounds a frame, so a long frame is caught up on the following ones:
    // dropping from 4.5 s to 2.5 s beeps at once, beeps again on the next frame because 2.5 is
    // also below 3, and then waits for 2.
    if (!pip_sound || last_beep_played || time_left >= next_beep) return;
    if (time_left > archery_final_beep) {
        target_play_sound(pip_sound, 1.0f, &spot);
        next_beep -= 1.0f;
    } else {
        target_play_sound(final_pip_sound, 1.0f, &spot);
        last_beep_played = true;
    }
}

// Out in a quarter of a second, to a new spot, in in another quarter.
void archery_target_t::run_fade(f32 t)
{
    // The flash has to end before run_flash gets its turn this frame, or it would put the flash
    // skin back on a ring of the fading target.
    flashing = false;
    dress_parts(first_name(model_alpha_skins), -1);
    // A direction is chosen only at rest: from full alpha the target fades out, from zero it fades
    // in. Both ends below set the speed to exactly 0, so the comparison is reliable.
    if (fade_speed == 0.0f) {
        if (fade_alpha >= 1.0f)
            fade_speed = -archery_fade_speed;
        else if (fade_alpha <= 0.0f)
            fade_speed = archery_fade_speed;
    }
    fade_alpha += t * fade_speed;
    if (fade_alpha >= 1.0f) {
        // The showing's time starts only at full alpha, so the fades are not taken out of it. The
        // very first showing is started by handler instead and does not reach target_appeared.
        fade_alpha = 1.0f;
        fade_speed = 0.0f;
        time_left = time_per_showing;
        if (level_ctrl_t* controller = level_ctrl_of(bridge())) controller->target_appeared();
        last_beep_played = false;
        next_beep = archery_first_beep;
    } else if (fade_alpha <= 0.0f) {
        // The target is invisible at this point, so it can move and lose its marks unseen. The
        // speed of 0 lets the next frame turn round and fade in.
        fade_alpha = 0.0f;
        fade_speed = 0.0f;
        choose_spot();
        hits.reset();
        ++showings;
        // Only a showing that was hit is reported as finished. A hit that lands during the fade in
        // comes after this reset and counts for the next showing.
        if (hit_this_showing) {
            if (test_range_t* range = test_range_of(bridge())) range->on_target_finished(item);
            hit_this_showing = false;
        }
    }
}

// The ring of the last hit: the flash skin on odd, the alpha skin on even whole timer values,
// at world speed whatever the time scale.
void archery_target_t::run_flash(f32 dt)
{
    if (!flashing || flash_timer <= 0.0f) return;
    // The timer runs from 16 down at 4 a second, so a flash lasts 4 s and the skin changes every
    // quarter of a second. The first step falls just below 16, truncates to the odd 15 and shows
    // the flash skin at once.
    flash_timer -= dt * archery_flash_rate;
    const i32 part = static_cast<i32>(last_hit.contact.part);
    if (flash_timer <= 0.0f) {
        flashing = false;
        // The timer may run out while the flash skin is on, so the ring is dressed in the alpha
        // skin once more before the flash stops.
        dress_parts(first_name(model_alpha_skins), part);
        return;
    }
    const bool odd = (static_cast<i32>(flash_timer) & 1) != 0;
    dress_parts(odd ? flash_win_skin : first_name(model_alpha_skins), part);
}

// ---- Shots --------------------------------------------------------------------------------------

bool archery_target_t::ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point)
{
    // Until the first frame has run no spot has been chosen, so there is nothing to hit.
    if (!model.model || first_frame) return false;
    return target_part_ray_test(&model, &spot, &unit_scale, &spot_rotation, from, to, point, hit);
}

void archery_target_t::projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from,
                                      const vec3* to, const vec3* point)
{
    if (!hit || !point) return;
    // Set before the score is looked at: a hit on a part worth nothing still leaves a mark and
    // still lets the showing be reported as finished.
    hit_this_showing = true;
    // Takes the segment into the model's frame by undoing the shift and then the turn; the model
    // is drawn at scale 1, so no scale has to be undone.
    const vec3 start = spot_rotation.inverse_point(*from - spot);
    const vec3 end = spot_rotation.inverse_point(*to - spot);
    target_hit_t record;
    // The end goes in before the start, since build_target_hit takes its first point minus its
    // second as the flight direction.
    build_target_hit(model.model, projectile, hit, &end, &start, point, &record);
    (void)hits.append(record);
    last_hit = record;
    const i32 points = target_part_score(&model, static_cast<i32>(hit->part));
    if (points < 1) return;
    // The flash starts before the range is looked up, so a ring flashes even in a level without
    // one.
    flash_timer = archery_flash_time;
    flashing = true;
    test_range_t* range = test_range_of(bridge());
    if (!range) return;
    const hit_projectile_t* shot = hit_projectile_of(projectile);
    const f32 distance = shot ? (*point - shot->launch_point()).length() : 0.0f;
    range->on_minigame_hit(item, static_cast<f32>(points), distance, point);
}

void archery_target_t::clear_hits()
{
    // Only the marks go. hit_this_showing stays as it is, so a target hit earlier in the showing
    // is still reported as finished.
    hits.reset();
}

// The level is taken as unsigned: levels below 8 wrap to a huge shift, which the clamp turns
// into the right edge, where the spots then stay.
void archery_target_t::set_level(u32 level)
{
    const f32 half = width * 0.5f;
    if (sideways_offset >= half) return;
    // Each level moves the spots by a twentieth of the width: at width 500, level 8 gives 0, level
    // 12 gives 100, and level 18 reaches the edge at 250. After that the check above returns early
    // until stage 11 sets the shift anew.
    sideways_offset = clamp(static_cast<f32>(level - 8u) * width * 0.05f, -half, half);
}

// ---- Drawing ------------------------------------------------------------------------------------

void archery_target_t::draw()
{
    target_t::draw();
    game_world_t* world = game_world_of(proc);
    psm_t* psm = model.model ? host->psm_get_info(model.model) : nullptr;
    if (first_frame || !world || !psm) return;
    axial_t xf;
    xf.identity();
    xf.translate(spot);
    xf.qrotate(spot_turn);
    const vec3 centre = xf.transform_point(model.sphere_centre);
    const f32 c[3] = {centre.x, centre.y, centre.z};
    if (!gfx_sphere_visible(c, model.sphere_radius)) return;
    // The early returns all come before the matrix is pushed; past this line the code has to run
    // through to the pop.
    if (!gfx_push_mult(&xf.m.m[0][0], &xf.inv.m[0][0])) return;
    // Alpha goes into the top byte over white: a fade of 0.5 gives 127 and the colour 0x7fffffff.
    // It is written every frame because the close-up sets the same parts to opaque white.
    const u32 alpha = static_cast<u32>(clamp(fade_alpha, 0.0f, 1.0f) * 255.0f);
    for (i32 i = 0; i < static_cast<i32>(psm->part_count); ++i) host->psm_set_part_color(psm, static_cast<u32>(i), (alpha << 24) | 0xffffffu);
    (void)world->queue_model_parts(model.model);
    if (fade_alpha >= 1.0f) target_draw_hit_marks(this, &hits, &unit_scale);
    (void)gfx_pop();
}

void archery_target_t::draw_marker(const vec3* point, u32 colour)
{
    gfx_fbuffer_t* context = gfx_frame_context();
    if (!point || !context) return;
    const vec3 along_x(archery_marker_size, 0.0f, 0.0f), along_z(0.0f, 0.0f, archery_marker_size);
    const vec3 x0 = *point - along_x, x1 = *point + along_x;
    const vec3 z0 = *point - along_z, z1 = *point + along_z;
    (void)gfx_line_plain(context, &x0, &x1, colour);
    (void)gfx_line_plain(context, &z0, &z1, colour);
}

// The close-up: the corner viewport under the level's clip planes and field of view, the model
// 200 units before the camera and 12.5 below its axis, turned so that the camera sees the side
// the hunter sees, lit by a light of its own, with its marks three times as large.
void archery_target_t::draw_closeup(void* context)
{
    auto* fbuffer = static_cast<gfx_fbuffer_t*>(context);
    psm_t* psm = model.model ? host->psm_get_info(model.model) : nullptr;
    queue_table_t* table = gfx_table_find("default");
    if (!fbuffer || !psm || !table) return;
    i32 w = 0, h = 0;
    if (!host->gfx_get_window_size(fbuffer, &w, &h)) return;
    f32 ref_w = 0.0f, ref_h = 0.0f;
    ui_get_reference_mode(&ref_w, &ref_h);
    if (!(ref_w > 0.0f) || !(ref_h > 0.0f)) return;
    const f32 a = static_cast<f32>(w) / ref_w, b = static_cast<f32>(h) / ref_h;
    const game_bridge_t* level = bridge();
    gfx_view_t view{level ? level->near_clip : 10.0f, level ? level->far_clip : 10000.0f,
                    level ? level->fov : 90.0f, 0, 0, 0, 0};
    // Both edges are scaled from the reference mode and the size is their difference. With a 1280
    // by 960 window and a and b both 2, x is 940, y is 380, the width 308 and the height 548.
    view.x = static_cast<i32>(static_cast<f32>(w) - archery_closeup_left * a);
    view.y = static_cast<i32>(static_cast<f32>(h) - archery_closeup_top * b);
    view.width = static_cast<i32>(static_cast<f32>(w) - archery_closeup_right * a) - view.x;
    view.height = static_cast<i32>(static_cast<f32>(h) - archery_closeup_bottom * b) - view.y;
    // Nothing has been changed if this push fails. After it there is no early return, so the world
    // matrix, the light slot, the view and the viewport are all set again at the end.
    if (!gfx_view_push(&view)) return;
    mat4 saved_world;
    std::memcpy(&saved_world.m[0][0], gfx_world_matrix(), sizeof saved_world);
    host->gfx_viewport(fbuffer, view.x, view.y, view.width, view.height);

    // Camera space into the world: whatever the camera, the model stands before it.
    mat4 camera;
    std::memcpy(&camera.m[0][0], gfx_camera_matrix(), sizeof camera);
    axial_t place;
    place.identity();
    place.translate(vec3(0.0f, archery_closeup_height, archery_closeup_distance));
    // The model's forward axis points away from the hunter, and the camera looks down its negative
    // z. Without the half turn it would see the back of the target.
    place.qrotate([] {
        quat_t half_turn;
        half_turn.set(vec3(0.0f, 1.0f, 0.0f), 180.0f);
        return half_turn;
    }());
    // The model is placed in camera space first and then carried into the world by the camera
    // matrix, so the picture stays the same wherever the camera goes.
    const mat4 world = place.m * camera;
    gfx_world_load(&world.m[0][0]);
    const r_light_t light = closeup_light();
    shdlib_proxy_light(fbuffer, closeup_light_index, reinterpret_cast<const u32*>(&light));
    // Opaque even while the target in the level is fading.
    for (i32 i = 0; i < static_cast<i32>(psm->part_count); ++i) host->psm_set_part_color(psm, static_cast<u32>(i), opaque_white);
    (void)queue_model_parts_in_table(table, model.model);
    target_draw_hit_marks(this, &hits, &closeup_marks);
    // The queues are drawn and emptied here, while the corner viewport and the close-up's light
    // are still in force.
    for (i32 i = 0; i < table->count; ++i) {
        (void)gfx_queue_render(fbuffer, table->queues[i], 0);
        gfx_queue_flush(table->queues[i]);
    }
    shdlib_proxy_light(fbuffer, closeup_light_index, nullptr);
    gfx_world_load(&saved_world.m[0][0]);
    (void)gfx_view_pop();
    host->gfx_viewport(fbuffer, 0, 0, w, h);
}

// ---- Editor -------------------------------------------------------------------------------------

bool archery_target_t::edit_get_range(vec3* min, vec3* max) const
{
    vec3 corners[4];
    rectangle_corners(corners);
    *min = corners[0];
    *max = corners[0];
    // The box is aligned to the world axes, so it is larger than a turned rectangle. It has no
    // height, as the corners all lie at the entity's y.
    for (const vec3& p : corners) {
        *min = vec3::min(*min, p);
        *max = vec3::max(*max, p);
    }
    return true;
}

void archery_target_t::edit_draw(i32 edit_state, edit_draw_list_t* list)
{
    target_t::edit_draw(edit_state, list);
    if (!list) return;
    vec3 corners[4];
    rectangle_corners(corners);
    // The first corner is repeated to close the strip.
    const vec3 outline[5] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
    (void)list->add(edit_draw_kind_t::strip, outline, 5, edit_outline_colour);
}
