#include "testkit/hunt_driver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "actors/actors.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "module/entry/game_client.h"
#include "module/entry/game_dl_ops.h"
#include "module/entry/game_module.h"
#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"
#include "rules/rules.h"
#include "testkit/testkit.h"
#include "tolv/engine.h"
#include "tolv/pml.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr f32 sight_range = 20000.0f;   // world units a look along the view reaches
constexpr i32 quit_frames = 600;        // frames the processes get to end after "quit"
constexpr f32 rifle_range = 1500.0f;    // world units from the stag the rifle is shot from
constexpr f32 bow_range = 800.0f;       // and the bow
constexpr f32 carcass_view_range = 200.0f;   // world units from the carcass box it is looked at from
constexpr f32 carcass_range = 120.0f;   // and bagged from
constexpr f32 aim_tolerance = 0.5f;     // world units the line of sight may pass off the aim point
constexpr int hold_frames = 1800;       // frames the aim waits at most for a clear line to the animal
constexpr f32 still_motion = 0.1f;      // world units a frame below which an animal stands
constexpr size_t small_spot = 16;       // lines of the aim's grid below which a spot is looked at finer
constexpr f32 bullet_frame_reach = 600.0f;   // world units a rifle's bullet flies in a frame

// An angle in degrees brought to (-180, 180].
f32 wrap(f32 degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f) degrees -= 360.0f;
    if (degrees <= -180.0f) degrees += 360.0f;
    return degrees;
}

// A number as console text, two decimals, without a sign of zero.
std::string number(f32 v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return std::strcmp(text, "-0.00") == 0 ? "0.00" : text;
}

// The arrow of the bow's "ammo" script (/scripts/ammo/arrow.esc).
constexpr f32 arrow_coefficient = 0.2f;
constexpr f32 arrow_speed = 300.0f;        // ft/s
constexpr f32 arrow_weight = 400.0f;       // grains
constexpr f32 units_per_foot = 0.3048f / 0.02f;

// How far above the line of sight the arrow passes at range units when the sights, sight_height
// inches over the bore, are zeroed at zero_range yards: what a bow hunter knows of his bow (an
// arrow shot nearer than the zero range flies high), worked out with the game's ballistics.
f32 arrow_rise(f32 range, f32 sight_height, i32 zero_range)
{
    ballistics_t b;
    b.init();
    b.ballistic_coef = arrow_coefficient;
    b.muzzle_velocity = arrow_speed;
    b.weight = arrow_weight;
    b.sight_height = sight_height;
    const vec3 zero(0.0f, 0.0f, static_cast<f32>(zero_range));
    const f32 feet = range / units_per_foot;
    f32 rise = 0.0f;
    if (b.zero_sights(0, -1, &zero) && b.trajectory(static_cast<i32>(feet / 3.0f) + 4, 1, vec3(), vec3())) {
        for (i32 i = 1; i < b.point_count; ++i) {
            const vec3& p = b.points[i - 1].position;
            const vec3& q = b.points[i].position;
            if (-q.z < feet) continue;
            const f32 t = (feet + p.z) / (p.z - q.z);
            rise = (p.y + (q.y - p.y) * t) * units_per_foot;
            break;
        }
    }
    b.free();
    return rise;
}

}  // namespace

f32 hunt_flat_distance(const vec3& a, const vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

std::string hunt_screen_text(const std::string& text)
{
    // An area far wider and taller than any text, so that only the text's own breaks part its
    // lines; nothing is clipped (no clip flag).
    constexpr f32 room = 1.0e6f;
    const ui_rect_t area{0.0f, room, room, -room};
    pml_set_bounds(ui_ref_width, ui_ref_height, &area, 0);
    pml_buffer_t laid;
    if (!pml_render(text.c_str()) || !pml_buffer_get(&laid, false)) return "";
    std::string read(laid.text(nullptr, 0), '\0');
    (void)laid.text(read.data(), static_cast<u32>(read.size()) + 1);
    for (char& c : read) {
        if (c == '\n') c = ' ';
    }
    return read;
}

vec3 hunt_view_angles(const vec3& eye, const vec3& point)
{
    const vec3 d = point - eye;
    const f32 flat = std::sqrt(d.x * d.x + d.z * d.z);
    const f32 degrees = 180.0f / 3.14159265f;
    // The hunter looks along -z at yaw 0; yaw grows to the left (towards -x).
    return vec3(std::atan2(d.y, flat) * degrees, std::atan2(-d.x, -d.z) * degrees, 0.0f);
}

hunt_driver_t::~hunt_driver_t()
{
    if (booted) (void)quit();
}

bool hunt_driver_t::boot(const std::vector<std::string>& frame_zero)
{
    // As the program starts: a clean host that can open the GL device, frames of 1/60 s, the
    // command line of "-project <data folder>" with the folder mounted at "/".
    host_reset_all();
    (void)host_gfx_add_gl_device();
    game_stage = {stage_none, 0};
    world_physics_pending = 0.0;
    frames = 0;
    glanced.clear();   // the last run's animals and frames
    given.clear();
    failure.clear();
    host_time_use_fixed(1.0f / 60.0f);
    host_set_binary_dir(TW_BIN_DIR);
    const char* argv[] = {"-project", TW_BIN_DIR "/data"};
    host_set_command_line(2, argv);
    if (!tolv_engine_bind(host_module())) {
        failure = "the engine does not bind";
        return false;
    }
    if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) {
        failure = "the data folder " TW_BIN_DIR "/data cannot be mounted";
        return false;
    }
    dl_ops_t* ops = game_get_dl_ops();
    if (!ops->bind(host_module())) {
        failure = "the module does not bind";
        return false;
    }
    booted = true;
    for (const std::string& text : frame_zero) {
        given.emplace_back(0, text);
        tw_cmd_execute(text.c_str());
    }
    if (!ops->start() || !ops->stage(0, 0, 0, 0)) {
        failure = "the module does not start";
        return false;
    }
    // The drivers see what is drawn through the game, as a player does; like a player's device,
    // the recording device keeps no log of the calls and meshes of each frame.
    host_gfx_log_frames_only(true);
    host_gfx_log_calls(false);
    return true;
}

bool hunt_driver_t::quit()
{
    return quit_keeping_log(nullptr);
}

bool hunt_driver_t::quit_keeping_log(std::vector<std::string>* log)
{
    if (!booted) return true;
    give("quit");
    (void)run_until([] { return host_process_count() == 0; }, quit_frames);
    const bool ended = host_process_count() == 0;
    if (!ended) failure = "the processes did not end after quit";
    end_keeping_log(log);
    return ended;
}

void hunt_driver_t::end_keeping_log(std::vector<std::string>* log)
{
    if (!booted) return;
    tw_process_terminate_all();
    if (log) {
        log->clear();
        for (const log_line_t& line : log_lines()) log->push_back(std::to_string(line.level) + " " + line.text);
    }
    while (host_process_frame()) {
    }
    host_reset_all();
    game_stage = {stage_none, 0};
    booted = false;
}

void hunt_driver_t::give(const std::string& text)
{
    given.emplace_back(frames + 1, text);
    tw_cmd_execute(text.c_str());
}

void hunt_driver_t::run(int n)
{
    for (int i = 0; i < n && host_process_count() > 0; ++i) {
        (void)host_process_frame();
        ++frames;
        if (after_frame) after_frame();
    }
}

bool hunt_driver_t::run_until(const std::function<bool()>& done, int max_frames)
{
    for (int i = 0; i < max_frames; ++i) {
        if (done()) return true;
        if (host_process_count() == 0) return false;
        run(1);
    }
    return done();
}

std::string hunt_driver_t::script() const
{
    std::string out;
    for (const auto& [at, text] : given) out += std::to_string(at) + ":" + text + "\n";
    return out;
}

// ---- What the player sees -------------------------------------------------------------------------

game_bridge_t* hunt_driver_t::bridge() const
{
    return game_client_ptr && game_client_ptr->world ? game_client_ptr->world->bridge : nullptr;
}

hunter_t* hunt_driver_t::hunter() const
{
    c_item_t* item = bridge() ? bridge()->get(slot_avatar) : nullptr;
    return item && item->data ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
}

level_ctrl_t* hunt_driver_t::level() const
{
    c_item_t* item = bridge() ? bridge()->get(slot_level_ctrl) : nullptr;
    return item && item->data ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

weapon_base_t* hunt_driver_t::weapon() const
{
    hunter_t* h = hunter();
    return h ? dynamic_cast<weapon_base_t*>(h->get_weapon()) : nullptr;
}

ai_simple_t* hunt_driver_t::animal(const char* name) const
{
    ai_environment_t* env = bridge() ? ai_environment_of(bridge()) : nullptr;
    for (u32 i = 0; env && i < env->animal_count; ++i) {
        c_item_t* item = env->animal_item(i);
        auto* a = item && item->data ? dynamic_cast<ai_simple_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
        if (a && std::strcmp(a->name, name) == 0) return a;
    }
    return nullptr;
}

void hunt_driver_t::view(vec3* eye, vec3* ahead) const
{
    const hunter_t* h = hunter();
    if (!h) {
        *eye = vec3();
        *ahead = vec3(0.0f, 0.0f, -1.0f);
        return;
    }
    *eye = h->last_camera.position;
    *ahead = h->last_camera.rotation.rotate(vec3(0.0f, 0.0f, -1.0f));
}

bool hunt_driver_t::aim_point(ai_simple_t* target, vec3* out, i32* aimed) const
{
    vec3 eye, ahead;
    view(&eye, &ahead);
    const bool bow = weapon() && weapon()->weapon_kind == weapon_kind_bow;
    if (!aim_point_from(eye, target, bow, out, aimed)) return false;
    // A bow is held under the spot by the arrow's rise at the range.
    if (bow) out->y -= arrow_rise((*out - eye).length(), weapon()->sights_offset, weapon()->zero_range);
    return true;
}

bool hunt_driver_t::aim_point_from(const vec3& eye, ai_simple_t* target, bool bow, vec3* out, i32* aimed)
{
    pba_inst_t* inst = target ? target->instance() : nullptr;
    psm_t* psm = inst ? inst->psm() : nullptr;
    if (!psm) return false;
    const vec3 s = target->scale;
    const vec3 centre = target->draw_position + target->draw_orientation.rotate(vec3(
        target->sphere_centre.x * s.x, target->sphere_centre.y * s.y, target->sphere_centre.z * s.z));
    const quat_t back = target->draw_orientation.conjugate();
    const auto to_model = [&](const vec3& v) {
        const vec3 local = v - target->draw_position;
        return back.rotate(vec3(local.x / s.x, local.y / s.y, local.z / s.z));
    };
    // The body's parts a shot can meet: all but the whole-body "lod".
    i32 parts[animal_hit_part_count];
    i32 hit_part[animal_hit_part_count];
    u32 part_count = 0;
    for (i32 h = 0; h < animal_hit_part_count; ++h) {
        if (h == hit_part_lod || target->part_index[h] < 0) continue;
        hit_part[part_count] = h;
        parts[part_count++] = target->part_index[h];
    }
    const auto hit_part_of = [&](u32 model_part) {
        for (u32 i = 0; i < part_count; ++i)
            if (parts[i] == static_cast<i32>(model_part)) return hit_part[i];
        return -1;
    };
    // A line is clear to the vital part when the shot comes to it through the skin: the parts the
    // line crosses, nearest first and the skin's entrance first as a hit takes them, reach the
    // vital part's entrance before the line leaves any part (a projectile spends itself leaving
    // one: a bullet through the body from behind never reaches the head). An arrow, which stops
    // in the first part it meets inside, takes only lines on which the vital part comes first
    // under the skin.
    const auto clear = [&](const vec3& q, i32 vital) {
        const vec3 from = to_model(eye), to = to_model(eye + (q - eye) * 1.5f);
        part_hit_t hits[ai_simple_contacts];
        u32 count = 0;
        // Most lines miss the vital part; they are dropped by its own test first.
        if (!test_parts(psm, from, to, s, &target->part_index[vital], 1, 1, &count, hits)) return false;
        if (!test_parts(psm, from, to, s, parts, part_count, ai_simple_contacts, &count, hits)) return false;
        if (count >= 2) {
            for (u32 i = 0; i < count; ++i) {
                const i32 p = hit_part_of(hits[i].part);
                if (hits[i].entry && (p == hit_part_body || p == hit_part_head)) {
                    if (i) std::swap(hits[0], hits[i]);
                    break;
                }
            }
        }
        for (u32 i = 0; i < count; ++i) {
            const i32 p = hit_part_of(hits[i].part);
            if (!hits[i].entry) return false;
            if (p == vital) return true;
            if (bow && p != hit_part_body && p != hit_part_head) return false;
        }
        return false;
    };
    // The lines of sight through a grid over the body, across the line of sight and up; those
    // clear to the brain or the head, else the spine (a clean kill), else the heart, else the
    // lungs, are the spot the player aims at; the aim is the line of that spot nearest its middle.
    const vec3 look = centre - eye;
    vec3 across = look.cross(vec3(0.0f, 1.0f, 0.0f));
    if (across.length_sq() < 1e-6f) return false;
    across.normalize();
    const f32 r = target->sphere_radius;
    constexpr i32 rifle_parts[] = {13, 10, 12, 11, 3};   // "c_brain", "c_head", "c_spine", "c_heart", "c_lungs"
    constexpr i32 bow_parts[] = {3, 11};                 // "c_lungs", "c_heart"
    const i32* order = bow ? bow_parts : rifle_parts;
    const size_t order_count = bow ? std::size(bow_parts) : std::size(rifle_parts);
    constexpr i32 steps = 20;
    for (size_t o = 0; o < order_count; ++o) {
        const i32 vital = order[o];
        if (target->part_index[vital] < 0) continue;
        std::vector<vec3> spot;
        for (i32 i = -steps; i <= steps; ++i) {
            for (i32 j = -steps; j <= steps; ++j) {
                const vec3 q = centre + across * (r * static_cast<f32>(i) / steps) + vec3(0.0f, r * static_cast<f32>(j) / steps, 0.0f);
                if (clear(q, vital)) spot.push_back(q);
            }
        }
        if (spot.empty()) continue;
        const auto middle_of = [](const std::vector<vec3>& lines) {
            vec3 m;
            for (const vec3& q : lines) m += q;
            return m * (1.0f / static_cast<f32>(lines.size()));
        };
        vec3 middle = middle_of(spot);
        // A small spot (a brain seen from the side is a few lines of the grid) is looked at
        // again four times as finely round its middle, so that the aim is not on its edge.
        if (spot.size() < small_spot) {
            const f32 fine = r / static_cast<f32>(steps * 4);
            std::vector<vec3> closer;
            for (i32 i = -2 * 4; i <= 2 * 4; ++i)
                for (i32 j = -2 * 4; j <= 2 * 4; ++j) {
                    const vec3 q = middle + across * (fine * static_cast<f32>(i)) + vec3(0.0f, fine * static_cast<f32>(j), 0.0f);
                    if (clear(q, vital)) closer.push_back(q);
                }
            if (!closer.empty()) {
                spot = closer;
                middle = middle_of(spot);
            }
        }
        // The middle itself where it is clear (it moves smoothly with the body), else the line
        // of the spot nearest it.
        vec3 best = spot[0];
        for (const vec3& q : spot)
            if ((q - middle).length_sq() < (best - middle).length_sq()) best = q;
        *out = clear(middle, vital) ? middle : best;
        if (aimed) *aimed = vital;
        return true;
    }
    return false;
}

bool hunt_driver_t::in_plain_sight(const vec3& eye, const vec3& point) const
{
    const hunter_t* h = hunter();
    game_world_t* world = h ? game_world_of(h->proc) : nullptr;
    physproc* physics = world ? world->physics() : nullptr;
    if (!physics) return false;
    const cd_filter_t level_only{&cd_filter_by_mode, 11};
    return phys_trace(physics, &eye, &point, &level_only, nullptr, 0, 0) == nullptr;
}

bool hunt_driver_t::window_shown(const char* group, const char* name)
{
    const ui_window_t* window = ui_window_of(ui_wget(group, name));
    return window && window->visible;
}

std::string hunt_driver_t::shown_windows()
{
    std::string out;
    const ui_window_t* focus = ui_focus_window();
    for (i32 i = 0; i < ui_window_count(); ++i) {
        const ui_window_t* w = ui_window_of(ui_window_at(i));
        if (!w || !w->visible) continue;
        out += std::string(out.empty() ? "" : " ") + w->group + "/" + w->name + "@" + std::to_string(w->layer);
        if (w == focus) out += "*";
    }
    return out;
}

// ---- Steps ----------------------------------------------------------------------------------------

void hunt_driver_t::tap(const char* trigger)
{
    give(std::string("in_press ") + trigger);
    run(1);
    give(std::string("in_release ") + trigger);
    run(1);
}

bool hunt_driver_t::click(const char* group, const char* name, u32 view_id)
{
    const ui_window_t* window = ui_window_of(ui_wget(group, name));
    const ui_view_t* v = window ? window->find_view(view_id) : nullptr;
    if (!v || !window->visible) {
        failure = std::string("no view ") + std::to_string(view_id) + " shown in " + group + "/" + name;
        return false;
    }
    const ui_rect_t r = v->rect;   // reference coordinates, y upward, as the pointer's
    give("in_pointer " + number((r.left + r.right) / 2) + " " + number((r.top + r.bottom) / 2));
    run(1);
    tap("MOUSE1");
    return true;
}

bool hunt_driver_t::drag_entry(const char* group, const char* name, u32 list_id, const char* entry, u32 to_view)
{
    const ui_window_t* window = ui_window_of(ui_wget(group, name));
    const auto* list = window ? dynamic_cast<const ui_list_t*>(window->find_view(list_id)) : nullptr;
    const ui_view_t* to = window ? window->find_view(to_view) : nullptr;
    if (!list || !to || !window->visible) {
        failure = std::string("no list ") + std::to_string(list_id) + " and view " + std::to_string(to_view) + " shown in " +
                  group + "/" + name;
        return false;
    }
    // The entry's row, as the list shows it now.
    const ui_view_t* row = nullptr;
    for (u32 i = 0; i < list->item_count() && !row; ++i) {
        ui_list_item_t item;
        item.mask = ui_item_text;
        if (!list->get_item(i, &item) || std::strcmp(item.text, entry) != 0) continue;
        const i32 slot = static_cast<i32>(i) - list->first_visible;
        if (list->first_visible >= 0 && slot >= 0 && static_cast<u32>(slot) < list->button_count)
            row = list->button_at(static_cast<u32>(slot));
    }
    if (!row) {
        failure = std::string("no row ") + entry + " shown in " + group + "/" + name;
        return false;
    }
    const f32 x0 = (row->rect.left + row->rect.right) / 2, y0 = (row->rect.top + row->rect.bottom) / 2;
    const f32 x1 = (to->rect.left + to->rect.right) / 2, y1 = (to->rect.top + to->rect.bottom) / 2;
    give("in_pointer " + number(x0) + " " + number(y0));
    run(1);
    give("in_press MOUSE1");
    run(1);
    constexpr int moves = 4;   // frames the hand takes across
    for (int i = 1; i <= moves; ++i) {
        const f32 t = static_cast<f32>(i) / moves;
        give("in_pointer " + number(x0 + (x1 - x0) * t) + " " + number(y0 + (y1 - y0) * t));
        run(1);
    }
    give("in_release MOUSE1");
    run(1);
    return true;
}

void hunt_driver_t::turn(f32 yaw, f32 pitch)
{
    const game_bridge_t* b = bridge();
    const f32 scale = (b ? b->look_scale : 1.0f) * host_settings()->mouse_scale;
    if (scale <= 0.0f) return;
    // Mouse to the left turns left; the mouse pushed away (up the screen) looks up.
    const f32 dx = -yaw / scale;
    const f32 dy = -pitch / scale;
    if (std::fabs(dx) < 0.005f && std::fabs(dy) < 0.005f) return;
    give("in_mouse " + number(dx) + " " + number(dy));
}

bool hunt_driver_t::look_at(const vec3& point, f32 tolerance, int max_frames)
{
    for (int i = 0; i < max_frames; ++i) {
        vec3 eye, ahead;
        view(&eye, &ahead);
        const vec3 want = hunt_view_angles(eye, point);
        const vec3 have = hunt_view_angles(vec3(), ahead);
        const f32 yaw = wrap(want.y - have.y);
        const f32 pitch = want.x - have.x;
        if (std::fabs(yaw) <= tolerance && std::fabs(pitch) <= tolerance) return true;
        turn(yaw * 0.7f, pitch * 0.7f);
        run(1);
    }
    failure = "the view did not come round to the point";
    return false;
}

void hunt_driver_t::steer_for(const vec3& point)
{
    vec3 eye, ahead;
    view(&eye, &ahead);
    const vec3 want = hunt_view_angles(eye, vec3(point.x, eye.y, point.z));
    const vec3 have = hunt_view_angles(vec3(), ahead);
    const f32 yaw = wrap(want.y - have.y);
    const f32 limit = 6.0f;   // degrees a frame: a steady hand
    const f32 step = yaw * 0.7f;
    turn(step > limit ? limit : (step < -limit ? -limit : step), -have.x * 0.5f);
}

bool hunt_driver_t::walk_to(const vec3& point, f32 distance, int max_frames)
{
    give("in_press W");
    bool there = false;
    for (int i = 0; i < max_frames && !there; ++i) {
        const hunter_t* h = hunter();
        if (!h || h->is_dead()) break;
        const vec3 d = point - h->position;
        if (std::sqrt(d.x * d.x + d.z * d.z) <= distance) {
            there = true;
            break;
        }
        steer_for(point);
        run(1);
    }
    give("in_release W");
    run(1);
    if (!there) failure = "the hunter did not reach the point";
    return there;
}

bool hunt_driver_t::aim_at(ai_simple_t* target, int max_frames)
{
    int steady = 0;
    int held = 0;                      // frames the crosshair waited on her for the line to clear
    const char* held_by = nullptr;     // what stood on the line the last time it waited
    aimed_part = -1;
    vec3 was = target->draw_position;
    const bool bow = weapon() && weapon()->weapon_kind == weapon_kind_bow;
    for (int i = 0; i < max_frames + held; ++i) {
        vec3 point;
        if (!aim_point(target, &point, &aimed_part)) {
            failure = "the animal is out of sight";
            return false;
        }
        vec3 eye, ahead;
        view(&eye, &ahead);
        // A walking animal is led: the view is turned onto where the spot will be when the shot
        // meets it (the frame of the click and the flight). An arrow, loosed at the end of the
        // draw, is kept for an animal that stands.
        const vec3 motion = target->draw_position - was;
        was = target->draw_position;
        const bool stands = motion.length() < still_motion;
        const f32 lead = 1.0f + (point - eye).length() / bullet_frame_reach;
        const vec3 led = bow ? vec3() : motion * lead;
        const vec3 spot = point;
        point += led;
        // On the animal as it will stand when the shot meets it: the line of sight moved back
        // by the lead meets it as it stands now.
        const vec3 from = eye - led, far = eye + ahead * sight_range - led;
        vec3 touch;
        const bool on = target->ray_test_quiet(&from, &far, nullptr, &touch);
        // Steady when the line of sight passes the point within aim_tolerance units: an angle
        // would allow more the farther the animal stands, and a brain is a few units across.
        const vec3 to = point - eye;
        const f32 miss = (to - ahead * to.dot(ahead)).length();
        // Another deer he sees in the scope on the line before the spot would take the shot, and
        // so would a trunk or a rock the line of sight through the crosshair meets short of the
        // spot (a led spot swings the crosshair off her, onto what stands beside her); nor does he
        // shoot at a spot a trunk or the ground hides. He waits, the aim kept, until the line is
        // clear.
        const char* in_the_way = nullptr;
        for (ai_simple_t* other : seen_animals())
            if (other != target && other->ray_test_quiet(&eye, &point, nullptr, &touch)) in_the_way = "another deer";
        if (!in_the_way && (!in_plain_sight(eye, spot) || !in_plain_sight(eye, eye + ahead * to.length())))
            in_the_way = "a trunk, a rock or the ground";
        if (in_the_way && held < hold_frames) {
            ++held;
            held_by = in_the_way;
        }
        steady = on && !in_the_way && (stands || !bow) && to.dot(ahead) > 0.0f && miss <= aim_tolerance ? steady + 1 : 0;
        if (steady >= 3) return true;
        // The view keeps up with a walking animal: its motion in the next frame is added.
        const vec3 want = hunt_view_angles(eye, point);
        const vec3 have = hunt_view_angles(vec3(), ahead);
        const vec3 next = hunt_view_angles(eye, point + motion);
        turn(wrap(next.y - have.y) * 0.6f + wrap(next.y - want.y) * 0.4f, (next.x - have.x) * 0.6f + (next.x - want.x) * 0.4f);
        run(1);
    }
    failure = held >= hold_frames ? std::string(held_by) + " stood on the line to the animal"
                                  : "the crosshair did not settle on the animal";
    return false;
}

// ---- The demo mission's hunt ----------------------------------------------------------------------

namespace {

// Blood marks the level's impact-bits server holds: the slots in use of every bit of the blood
// trail's entries.
u32 blood_marks(game_bridge_t* bridge)
{
    const bits_server_t* bits = bridge ? bits_server_of(bridge) : nullptr;
    u32 marks = 0;
    for (u32 t = 0; bits && t < bits->trail_count; ++t) {
        const bit_trail_t& trail = bits->trails[t];
        if (!trail.valid || std::strstr(trail.name, "blood") == nullptr) continue;
        for (u32 e = 0; e < trail.entry_count; ++e) {
            const u32 bit = trail.entries[e].bit;
            if (bit < bits->bit_count) marks += bits->bits[bit].count;
        }
    }
    return marks;
}

i32 result_state(const level_ctrl_t* level, const ai_simple_t* animal)
{
    if (!level || !animal || !level->animal_results || animal->env_index < 0 || animal->env_index >= level->animal_count) return -1;
    return level->animal_results[animal->env_index].state;
}

}  // namespace

bool hunt_driver_t::take_bow()
{
    if (!click("menu", "user_missions", missions_weapons_view)) return false;
    if (!run_until([] { return window_shown("menu", "eq_weapons"); }, 60)) {
        failure = shown_windows();
        return false;
    }
    run(5);
    if (!drag_entry("menu", "eq_weapons", meq_list_view, "recurve", meq_weapons_first_slot_view)) return false;
    run(2);
    // The slot shows the bow now, as its name says.
    const ui_window_t* window = ui_window_of(ui_wget("menu", "eq_weapons"));
    const auto* screen = window ? dynamic_cast<const meq_weaponshdl_t*>(window->get_handler()) : nullptr;
    if (!screen || std::strcmp(screen->slot_names[0], "recurve") != 0) {
        failure = std::string("the first slot holds \"") + (screen ? screen->slot_names[0] : "?") + "\"";
        return false;
    }
    if (!click("menu", "eq_weapons", meq_back_view)) return false;
    if (!run_until([] { return window_shown("menu", "user_missions"); }, 60)) {
        failure = shown_windows();
        return false;
    }
    run(5);
    return true;
}

bool hunt_driver_t::failed(const char* step)
{
    failure = std::string(step) + (failure.empty() ? "" : " (" + failure + ")");
    return false;
}

bool hunt_driver_t::take_animal(ai_simple_t* target, f32 reach, hunt_report_t* report, bool pictures, bool bag)
{
    const auto picture = [this, pictures] {
        if (pictures) give("screenshot");
    };
    failure.clear();
    if (!target) return failed("the animal");
    // A stalk takes a few minutes: far off he runs, near the deer he crouches and waits.
    const vec3 way = target->position - (hunter() ? hunter()->position : target->position);
    const int frames_for_way = 60 * 60 * 4 + static_cast<int>(way.length());
    if (!stalk_to(target, reach, frames_for_way)) return failed("the stalk");
    tap("SPACE");
    if (!run_until([this] { return weapon() && weapon()->hand_state == hand_raised; }, 240)) return failed("the weapon raised");
    tap("MOUSE3");
    if (!run_until([this] { return weapon() && weapon()->aiming && weapon()->hand_state == hand_raised; }, 240))
        return failed("the sights");
    if (!aim_at(target, 300)) return failed("the aim");
    report->aimed_part = aimed_part >= 0 && aimed_part < animal_hit_part_count ? animal_part_names[aimed_part] : "";
    picture();
    report->blood_before = blood_marks(bridge());
    report->shot_frame = frame() + 1;
    report->weapon_kind = weapon() ? weapon()->weapon_kind : 0;
    tap("MOUSE1");
    level_ctrl_t* lc = level();
    if (!lc || !run_until([&] { return lc->shots > 0 && lc->hit_code != level_hit_none; }, 180)) {
        report->shots = lc ? lc->shots : 0;
        return failed("the hit");
    }
    run(20);   // the target goes down
    picture();
    report->shots = lc->shots;
    report->hit_code = lc->hit_code;
    report->zones = target->hit_part_mask;
    report->result_after_shot = result_state(lc, target);
    // The target falls where it was hit or runs off bleeding; the player waits until it lies still.
    if (!run_until([&] { return (target->state & (ai_simple_dead | ai_simple_out)) != 0; }, 1200)) return failed("the kill");
    report->killed_by_hit = (target->state & ai_simple_killed_by_hit) != 0;
    report->result_after_shot = result_state(lc, target);
    if (const def_obj_t* trophy = target->get_trophy_record()) {
        report->kill_zone = hunt_screen_text(trophy->get_dvalue("kill_zone", ""));
        report->shoot_by = hunt_screen_text(trophy->get_dvalue("shoot_by", ""));
        report->shoot_distance = static_cast<f32>(std::atof(trophy->get_dvalue("shoot_distance", "0")));
        report->shoot_yards = report->shoot_distance * hunter_yards_per_unit;
    }
    report->blood_after = blood_marks(bridge());
    // Down with the weapon once it is ready again (the rifle's bolt worked, the bow's next arrow
    // nocked): the sights left, where the weapon still looks through them, and the weapon lowered.
    const auto settled = [this] { return weapon() && weapon()->hand_state == hand_raised && weapon()->action == 0; };
    if (!run_until(settled, 600)) return failed("the weapon ready again");
    if (weapon()->aiming) tap("MOUSE3");
    if (!run_until([&] { return settled() && !weapon()->aiming; }, 240)) return failed("the sights left");
    tap("SPACE");
    if (!run_until([this] { return weapon() && weapon()->hand_state == hand_stowed; }, 240)) return failed("the weapon lowered");
    // Up on his feet again (F1) for the walk to the carcass.
    if (hunter() && hunter()->posture != hunter_stand) {
        tap("F1");
        if (!run_until([this] { return hunter() && hunter()->posture == hunter_stand && hunter()->posture_change == 0; }, 240))
            return failed("the hunter standing up");
    }
    run(30);
    if (!bag) return true;

    // Over to the carcass, and "item_activate" on it.
    if (!run_until([&] { return (target->state & ai_simple_out) != 0; }, 1200)) {
        failure = "the animal's state " + std::to_string(target->state) + ", " + std::to_string(frame()) + " frames";
        return failed("the carcass");
    }
    // The picture from a few steps off, where the whole carcass is in view; then up to the
    // carcass box, well within the reach the hunter uses it from, and a look at it.
    // A walk covers some 150 units a second: the frames for the way, with room to turn.
    const vec3 to_carcass = target->use_point() - (hunter() ? hunter()->position : target->use_point());
    const int walk_frames = 1200 + static_cast<int>(to_carcass.length() / 2.0f);
    if (!walk_to(target->use_point(), carcass_view_range, walk_frames)) return failed("the walk to the carcass");
    if (!look_at(target->use_point(), 2.0f, 60)) return failed("the look at the carcass");
    run(10);
    picture();
    if (!walk_to(target->use_point(), carcass_range, 600)) return failed("the walk up to the carcass");
    if (!look_at(target->use_point(), 2.0f, 60)) return failed("the look down at the carcass");
    run(10);
    report->offered = lc->map_objects.get_count() > 0;
    tap("ENTER");
    if (!run_until([&] { return (target->state & ai_simple_bagged) != 0; }, 60)) return failed("the bagging");
    report->result_after_bag = result_state(lc, target);
    report->bag_count = lc->bag_count;
    {
        pprofile_t* profile = game_get_profile();
        const def_obj_t* trophies = profile ? profile->get_object("temp_trophies") : nullptr;
        report->temp_trophies = trophies ? static_cast<i32>(trophies->count()) : 0;
    }
    f32 penalty = 0.0f;
    lc->count_trophy_points(&report->trophy_points, &penalty);
    return true;
}

bool hunt_driver_t::play_demo_stag(hunt_report_t* report, bool pictures, hunt_until_t until, hunt_weapon_t with)
{
    const auto picture = [this, pictures] {
        if (pictures) give("screenshot");
    };
    failure.clear();
    if (!boot({"set g_bullet_time 0"})) return failed("boot");
    // The front end: the missions screen, the editor's warning of a new profile, the start.
    if (!run_until([] { return window_shown("menu", "main"); }, 300)) return failed("the main menu");
    run(30);
    if (!click("menu", "main", mmain_missions_button)) return failed("the missions button");
    if (!run_until([] { return window_shown("menu", "user_missions"); }, 60)) return failed("the missions screen");
    if (window_shown("modal", "editor_warning") && !click("modal", "editor_warning", userwarn_close_view))
        return failed("the editor warning");
    if (with == hunt_weapon_t::bow && !take_bow()) return failed("the bow taken");
    if (!click("menu", "user_missions", missions_start_view)) return failed("the start button");
    if (!run_until([this] { return bridge() && bridge()->scene_ready && hunter(); }, 300)) return failed("the hunt's start");

    ai_simple_t* stag = animal("stag");
    if (!stag) return failed("the stag");
    // The bow is shot from nearer, about where its sights are set.
    const f32 reach = with == hunt_weapon_t::bow ? bow_range : rifle_range;
    if (!take_animal(stag, reach, report, pictures, until != hunt_until_t::kill)) return false;
    level_ctrl_t* lc = level();
    if (until == hunt_until_t::kill) {
        end_keeping_log(&report->log);
        return true;
    }
    f32 penalty = 0.0f;
    if (until == hunt_until_t::bag) {
        run(30);
        end_keeping_log(&report->log);
        return true;
    }

    // The end of the hunt: the HUD's menu, "exit hunt", the score window.
    run(30);
    tap("ESCAPE");
    if (!run_until([this] {
            const ghudhdl_t* hud = ghudhdl_of(bridge());
            return window_shown("game", "hud") && hud && hud->menu_open;
        }, 30)) {
        failure = shown_windows();
        return failed("the HUD's menu");
    }
    run(5);
    if (!click("game", "hud", ghud_exit_button)) return failed("the exit button");
    if (!run_until([] { return window_shown("game_dlg", "score"); }, 60)) {
        failure = shown_windows();
        return failed("the score window");
    }
    report->score_shown = true;
    run(5);
    picture();
    if (const ui_window_t* score = ui_window_of(ui_wget("game_dlg", "score"))) {
        const auto text_of = [score](u32 id) {
            const auto* text = dynamic_cast<const ui_text_t*>(score->find_view(id));
            return hunt_screen_text(text ? text->text : "");
        };
        report->score_shots = text_of(score_shots_view);
        report->score_final = text_of(score_final_view);
    }
    // The number the window's final score text ends with.
    const size_t digits = report->score_final.find_last_of("0123456789");
    if (digits != std::string::npos) {
        const size_t first = report->score_final.find_last_not_of("0123456789", digits);
        report->final_score = std::atoi(report->score_final.c_str() + (first == std::string::npos ? 0 : first + 1));
    }
    report->level_final_score = lc->final_score(&penalty);
    run(5);

    // The quit saves the profile; a new start reads it.
    const bool quitted = quit_keeping_log(&report->log);
    if (!quitted) return failed("the quit");
    const std::vector<std::pair<long, std::string>> played = given;
    const long played_frames = frames;
    if (!boot()) return failed("the second start");
    run(3);
    pprofile_t* profile = game_get_profile();
    def_obj_t* hunter_record = profile ? profile->get_hunter() : nullptr;
    const def_obj_t* trophies = profile ? profile->get_object("temp_trophies") : nullptr;
    report->profile_shots = hunter_record ? hunter_record->get_int("total_shots", -1) : -1;
    report->profile_trophies = trophies ? static_cast<i32>(trophies->count()) : -1;
    const bool ended = quit();
    given = played;   // the script is the hunt's; the second start only read
    frames = played_frames;
    if (!ended) return failed("the second quit");
    return true;
}

bool hunt_driver_t::replay(long end_frame, std::vector<std::string>* log)
{
    const std::vector<std::pair<long, std::string>> lines = given;
    std::vector<std::string> frame_zero;
    for (const auto& [f, t] : lines)
        if (f == 0) frame_zero.push_back(t);
    if (!boot(frame_zero)) return false;
    bool quits = false;
    for (const auto& [f, t] : lines) {
        if (f == 0) continue;
        if (f > frames + 1) run(static_cast<int>(f - frames - 1));
        if (t == "quit") {
            quits = true;
            break;
        }
        give(t);
    }
    if (quits) return quit_keeping_log(log);
    run(static_cast<int>(end_frame - frames));
    end_keeping_log(log);
    return true;
}
