/*
 * Runs the camera and the cross-fade of the animal database. show_animal picks an animal by kind
 * and starts a fade; handler advances that fade, swaps the animals when the fade out is complete,
 * and turns mouse input into distance and angles. Each draw then steps the start-up sweep and aims
 * the camera from those values, so get_camera returns the result of the last draw. The shown and
 * next animals are counted references, changed through hold.
 */
#include "actors/starters/animaldb_starter.h"

#include <cstdio>

#include "actors/hunter/slot_lock.h"
#include "actors/starters/starter_links.h"
#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

namespace {

constexpr f32 pitch_floor = -90.0f;   // degrees: straight down onto the animal

f32 clampf(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The listed face of an animal item and its position; false for an item that holds none.
bool animal_position(c_item_t* item, vec3* out)
{
    // A successful lock is paired with the unlock below on both outcomes of the cast, and the
    // position is copied out before the unlock.
    void* data = cache_item_lock(item);
    if (!data) return false;
    const auto* animal = dynamic_cast<const ai_listed_animal_t*>(static_cast<entity_base_t*>(data));
    if (animal) *out = animal->listed_position();
    cache_item_unlock(item);
    return animal != nullptr;
}

}  // namespace

const entity_stages_t animaldb_starter_t::init_stages = {2, {-10, 0}};

animaldb_starter_t::animaldb_starter_t() = default;

void animaldb_starter_t::handler()
{
    if (fade != animaldb_fade_none) {
        game_world_t* world = game_world_of(proc);
        // Without a world the elapsed time is zero, so the fade stands still instead of ending.
        fade_level += animaldb_fade_rate * (world ? world->frame_time() : 0.0f);
        if (fade_level > 1.0f) fade_level = 1.0f;
        // Grey climbs to 255 during the fade out and falls back to 0 during the fade in, so both
        // meet at 255 where the animals are swapped. At level 0.25 the fade out gives 63 and the
        // fade in 191.
        set_fade_text(fade == animaldb_fade_out ? fade_level * 255.0f : (1.0f - fade_level) * 255.0f);
        if (fade_level >= 1.0f && fade == animaldb_fade_out) {
            // The order matters: shown takes its own reference to the animal before next gives its
            // one up.
            hold(&shown, next);
            hold(&next, nullptr);
            fade = animaldb_fade_in;
            fade_level = 0.0f;
        } else if (fade_level >= 1.0f) {
            // The window is hidden only when the fade in has ended; between the two fades it stays
            // up.
            if (fade_window) (void)ui_whide(fade_window);
            fade = animaldb_fade_none;
        }
    }
    if (mouse_mode == starter_mouse_zoom)
        distance = starter_zoom_distance(distance, animaldb_distance_min, animaldb_distance_max);
    else if (mouse_mode == starter_mouse_orbit) starter_turn_orbit(&angles, pitch_floor, 0.0f);
}

i32 animaldb_starter_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    // Stage -10 runs only the base's init; everything below belongs to stage 0.
    if (r != 0 || stage != 0) return r;
    game_bridge_t* bridge = starter_bridge(this);
    sweep.start();
    mouse_mode = 0;
    (void)ui_pshow(0);
    fade = animaldb_fade_none;
    hold(&shown, nullptr);
    hold(&next, nullptr);
    distance = animaldb_distance;
    angles = vec3(animaldb_start_pitch, 0.0f, 0.0f);
    free_pitch = animaldb_start_pitch;
    // A probe left from an earlier init is kept, so a repeated stage 0 does not build a second
    // one.
    if (!probe) {
        const vec3 size(animaldb_probe_size, animaldb_probe_size, animaldb_probe_size);
        probe = cd_geo_box_t::build(&size, nullptr, -1, -1);
        if (!probe) error("cannot allocate its camera probe");
    }
    fade_window = starter_open_window(bridge, "system_04", "xfader", 52, "/ui/xfader.esc");
    (void)starter_open_window(bridge, "animaldb", "main", 4, "/ui/manimaldb.esc");
    // The database screen reaches the scene's animals and camera through the bridge's slot.
    if (bridge && item) (void)bridge->register_slot(slot_ui_starter, item);
    starter_take_camera(bridge, this);
    return 0;
}

void animaldb_starter_t::destroy(i32 stage)
{
    if (stage == 0) {
        sweep.abandon();
        hold(&shown, nullptr);
        hold(&next, nullptr);
        if (probe) (void)probe->release(1);
        probe = nullptr;
        fade_window = nullptr;
        game_bridge_t* bridge = starter_bridge(this);
        if (bridge && item) (void)bridge->release_slot(slot_ui_starter, item);
        starter_release_camera(bridge, this);
    }
    actor_t::destroy(stage);
}

void animaldb_starter_t::draw()
{
    (void)sweep.step(&angles, nullptr, true, starter_bridge(this));
    // Aiming comes after the sweep step because the step can change the angles that aim reads.
    aim();
}

void animaldb_starter_t::get_camera(placement_t* out) const
{
    if (out) *out = camera;
}

i32 animaldb_starter_t::get_shown_animal() const
{
    slot_lock_t<ai_environment_t> ai(this, slot_ai_environment);
    const ai_listed_animal_t* animal = ai.entity && ai.entity->animal_count > 0 ? ai.entity->animal(0) : nullptr;
    return animal ? animal->listed_key() : -1;
}

void animaldb_starter_t::get_animal_kinds(bool* kind1, bool* kind2, bool* kind3) const
{
    bool kinds[3] = {false, false, false};
    slot_lock_t<ai_environment_t> ai(this, slot_ai_environment);
    for (u32 i = 0; ai.entity && i < ai.entity->animal_count; ++i) {
        const ai_listed_animal_t* animal = ai.entity->animal(i);
        const i32 kind = animal ? animal->listed_kind() : 0;
        // Kinds 1 to 3 map to indices 0 to 2; a null entry counts as kind 0 and is passed over.
        if (kind >= 1 && kind <= 3) kinds[kind - 1] = true;
    }
    if (kind1) *kind1 = kinds[0];
    if (kind2) *kind2 = kinds[1];
    if (kind3) *kind3 = kinds[2];
}

void animaldb_starter_t::show_animal(i32 kind)
{
    c_item_t* found = nullptr;
    {
        slot_lock_t<ai_environment_t> ai(this, slot_ai_environment);
        for (u32 i = 0; ai.entity && i < ai.entity->animal_count && !found; ++i) {
            const ai_listed_animal_t* animal = ai.entity->animal(i);
            if (animal && animal->listed_kind() == kind) found = ai.entity->animal_item(i);
        }
    }
    if (!found) return;
    if (!shown) {
        hold(&shown, found);
        angles = vec3(animaldb_start_pitch, 0.0f, 0.0f);
        fade = animaldb_fade_in;
        fade_level = 0.0f;
    } else {
        hold(&next, found);
        // A fade in that is interrupted turns round at the same grey: at level 0.3 it shows 0.7 *
        // 255, and the fade out starts from 0.7.
        fade_level = fade == animaldb_fade_in ? 1.0f - fade_level : 0.0f;
        fade = animaldb_fade_out;
    }
    if (fade_window) (void)ui_wshow(fade_window, 0);
}

// The probe is swept from the view's centre out to the camera. A blocked pitch moves down
// towards pitch_floor, halving the interval between the last clear and the last blocked pitch;
// the last clear pitch of a frame is tried first in the next.
void animaldb_starter_t::aim()
{
    // With no animal to look at, the camera stays at this default placement.
    camera = placement_t{};
    vec3 at;
    if (!shown || !animal_position(shown, &at)) return;
    const vec3 centre(at.x, at.y + animaldb_focus_rise, at.z);
    // The yaw offset goes into the local view only; added to angles it would build up from frame
    // to frame.
    vec3 view(clampf(angles.x, pitch_floor, 0.0f), angles.y + animaldb_turn, angles.z);
    game_world_t* world = game_world_of(proc);
    const cd_filter_t filter{&cd_filter_by_mode, 0};
    phys_motion_t from, to, reached;
    from.position = centre;
    // Returns the hit that blocks the given pitch, or null when the way is clear. Without a world
    // or probe every pitch counts as clear. A call also rewrites reached, which the distance cut
    // below relies on.
    const auto sweep_at = [&](f32 pitch) -> const cd_hit_t* {
        if (!world || !probe) return nullptr;
        to.position = starter_orbit_point(centre, vec3(pitch, view.y, view.z), distance);
        return phys_move_geom(world->physics(), &from, &to, probe, animaldb_probe_advance, 0.0f, &filter, &reached);
    };
    if (sweep_at(view.x)) {
        // The floor is only assumed clear here; found records whether a tested pitch really was.
        f32 blocked = view.x, clear = pitch_floor;
        bool found = false;
        // The remembered pitch helps only if it lies below the blocked one. With both at -45 the
        // search starts half way to the floor, at -67.5.
        f32 candidate = free_pitch < blocked ? free_pitch : (pitch_floor + blocked) * 0.5f;
        i32 round = 0;
        for (; round < animaldb_search_rounds; ++round) {
            if (sweep_at(candidate)) blocked = candidate;
            else {
                clear = candidate;
                found = true;
            }
            // After the first test the interval is at most 90 degrees, and six halvings bring it
            // to about 1.4, so the search ends within seven tests, below the limit of eight.
            if (blocked - clear < (found ? animaldb_free_width : animaldb_search_width)) break;
            candidate = (clear + blocked) * 0.5f;
        }
        if (round == animaldb_search_rounds) error("animal cam loop detected");
        // If no tested pitch was clear, the last one tried is used, and the sweep below shortens
        // its distance.
        view.x = found ? clear : candidate;
    }
    // The player's own pitch in angles is left alone, so the view goes back to it as soon as that
    // pitch is clear again.
    free_pitch = view.x;
    f32 reach = distance;
    // The sweep is repeated for the chosen pitch because reached may still hold the result of
    // another candidate. On a hit the camera stops where the probe did.
    if (sweep_at(view.x)) reach = (reached.position - centre).length();
    camera.position = starter_orbit_point(centre, view, reach);
    camera.scale = 1.0f;
    camera.rotation.set_ypr(view);
}

void animaldb_starter_t::set_fade_text(f32 grey)
{
    const ui_window_t* window = ui_window_of(fade_window);
    ui_view_t* text_view = window && window->root ? window->root->find_component(animaldb_fade_view, true) : nullptr;
    if (!text_view) return;
    // Clamping comes before the cast, since converting a negative or too large float to an
    // unsigned integer is undefined; it also keeps each channel to two hex digits.
    const u32 g = static_cast<u32>(clampf(grey, 0.0f, 255.0f));
    char text[starter_text_size];
    std::snprintf(text, sizeof text, animaldb_fade_text, g, g, g);
    (void)text_view->set_value("text", text);
}

void animaldb_starter_t::hold(c_item_t** slot, c_item_t* item)
{
    // The new reference is taken before the old one is dropped, so setting a slot to the item it
    // already holds cannot bring the count to zero in between.
    if (item) host->ci_inc_refs(item);
    if (*slot) host->ci_dec_refs(*slot);
    *slot = item;
}
