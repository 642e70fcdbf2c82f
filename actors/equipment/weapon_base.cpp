/*
 * Shared behaviour of the held weapons: loading, hand states, sights, aim sway, recoil and the
 * first-person drawing. A raise or lower sets target_state, marks the hands as changing and plays
 * a behaviour on the arms instance; on_pba_event() settles the state when that behaviour ends.
 * With target_state at 0 the end goes to behavior_ended() instead, which is how sight changes
 * finish. Requests to lower or reload made in the middle of a change stay set, and advance() tries
 * them again from frame to frame. The sway computed in advance() is read later by get_aim() and
 * apply_view_sway().
 */
#include "actors/equipment/weapon_base.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/equipment/behavior_resolve.h"
#include "actors/equipment/equip_links.h"
#include "actors/equipment/perlin_table.h"
#include "actors/hunter/hunter.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/gfx_view.h"
#include "tolv/host_api.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"

// For raising and lowering, the "s_" names serve a mounted scope and the "i_" names the iron
// sights. The empty name ends the table, so new entries go before it.
const behavior_slot_t weapon_base_t::behavior_table[] = {
    {"raise", wb_raise},     {"lower", wb_lower},       {"fire", wb_fire},         {"reload", wb_reload},
    {"open", wb_open},       {"close", wb_close},       {"load", wb_load},         {"s_raise", wb_s_raise},
    {"s_lower", wb_s_lower}, {"s_open", wb_s_open},     {"s_close", wb_s_close},   {"s_reload", wb_s_reload},
    {"special", wb_special}, {"i_raise", wb_i_raise},   {"i_lower", wb_i_lower},   {"i_reload", wb_i_reload},
    {"i_open", wb_i_open},   {"i_close", wb_i_close},   {"i_fire", wb_i_fire},     {"up2hold", wb_up2hold},
    {"hold2up", wb_hold2up}, {"i_special", wb_i_special}, {"", 0},
};

const entity_stages_t weapon_base_t::init_stages = {3, {-10, 0, 10}};
const entity_stages_t weapon_base_t::destroy_stages = {1, {0}};

namespace {

constexpr const char* equipment_def = "/defs/equipment.def";
constexpr const char* player_def = "/defs/player.def";
constexpr u32 def_flags = 0xa00;
constexpr i32 instance_path_size = 64;        // "<pba_main>/weapon.pba"
constexpr i32 camo_path_size = 64;
constexpr i32 hand_parts_max = 64;            // "hand_part" entries read at most
constexpr f32 sights_height = 1.5f;           // inches of sight above the bore without "zero_sights"
constexpr f32 prone_factor = 0.4f;            // sway factor prone or on a ladder or stand
constexpr f32 crouch_factor = 0.7f;
constexpr f32 look_scale_aimed = 0.2f;        // mouse-look scale while the weapon is up
constexpr f32 scope_kick_peak = 1.5f;         // degrees
constexpr f32 scope_kick_rate = 30.0f;        // degrees per second
constexpr f32 scope_kick_third = 20.0f;

// A null text becomes an empty one; a longer text is cut to size - 1 characters and still
// terminated.
void copy_text(char* out, const char* text, u32 size)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

}  // namespace

weapon_base_t::weapon_base_t()
{
    case_name[0] = 0;
    scope_name[0] = 0;
    scope_short[0] = 0;
    ammo_script[0] = 0;
    // 0 is a valid behaviour index, so -1 marks a missing one; play() then does nothing for slots
    // that have not been resolved.
    for (i32& b : behaviors) b = -1;
}

weapon_base_t::~weapon_base_t() = default;

weapon_base_t* weapon_base_of(entity_base_t* entity)
{
    return entity ? dynamic_cast<weapon_base_t*>(entity) : nullptr;
}

anim_event_sink_t* weapon_sink_of(void* owner_data)
{
    // The cast back from void is right only if the owner data was stored as an entity_base_t
    // pointer. An entity that is no weapon gives null.
    return weapon_base_of(static_cast<entity_base_t*>(owner_data));
}

i32 weapon_base_t::init(i32 stage)
{
    const i32 r = equipment_t::init(stage);
    // The base class goes first, and its failure or a stage other than 0 is passed on before the
    // flash bit is looked up.
    if (r != 0 || stage != 0) return r;
    flash_bit = find_bit("flash");
    return 0;
}

void weapon_base_t::destroy(i32 stage)
{
    // Pointers and handles are cleared as they are released, so running the stage again finds
    // nothing left to free.
    if (stage == 0) {
        if (instance) host->ci_dec_refs(instance);
        instance = nullptr;
        for (intptr_t* s : {&snd_dryfire, &snd_misfire, &snd_fire}) {
            if (*s) host->snd_delete(*s);
            *s = 0;
        }
        if (scope_model) host->psm_free(scope_model);
        scope_model = nullptr;
        drop_sights_window();
    }
    equipment_t::destroy(stage);
}

void weapon_base_t::handler()
{
    equipment_t::handler();
    game_world_t* world = game_world_of(proc);
    // Without a world the frame time is 0; advance() then skips the lag, which divides by it.
    advance(world ? world->frame_time() : 0.0f);
}

// ---- loading ---------------------------------------------------------------------------------

void weapon_base_t::load(const def_obj_t* def)
{
    equipment_t::load(def);
    air_gun = strcasecmp(def->get_name(), "air_gun") == 0;
    fov_modifier = def->get_real("fov_modif", 0.0f);
    // The load options and specials below are added bit by bit, so flags has to start empty or a
    // reload would keep those of the earlier entry.
    flags = 0;
    reload_requested = false;

    char path[instance_path_size];
    std::snprintf(path, sizeof path, "%s/weapon.pba", def->get_dvalue("pba_main", ""));
    if (instance) host->ci_dec_refs(instance);
    instance = pba_inst_create(path, def->get_int("look", 0), item, &weapon_sink_of, 1);
    // What follows relies on the arms instance; when it cannot be made, loading ends here and the
    // ammunition, sounds and sights of the entry are not read.
    if (!instance) {
        error("couldn't create weapon '%s'", path);
        return;
    }
    (void)pba_resolve_behaviors(instance, behavior_table, behaviors);   // missing: -1
    apply_camouflage(def);

    copy_text(scope_name, def->get_dvalue("scope", ""), sizeof scope_name);
    scope_short[0] = 0;
    copy_text(case_name, def->get_dvalue("case", ""), sizeof case_name);
    copy_text(ammo_script, def->get_dvalue("ammo", ""), sizeof ammo_script);
    ammo_glyph = def->get_dvalue("ammo_char", "")[0];
    capacity = def->get_int("ammo_count", 0);
    if (!def->get_bool("zero_sights", false)) sights_offset = sights_height;

    // The capacity is turned into text to serve as the default for the saved count: with
    // "ammo_count" 5 and nothing saved under this weapon's name, "5" is read back as 5 rounds.
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "%d", capacity);
    pprofile_t* profile = game_get_profile();
    def_obj_t* temp = profile ? profile->get_object("temp_ammo") : nullptr;
    rounds = std::atoi(temp ? temp->get_dvalue(def_name, fallback) : fallback);

    f32 p[3];
    if (def->get_point("offset_pos", p)) offset_pos = vec3(p[0], p[1], p[2]);
    if (def->get_point("offset_rot", p)) offset_rot = vec3(p[0], p[1], p[2]);
    adjustable_sights = def->get_bool("adjustable_sights", false);
    const i32 zero = def->get_int("zero_range", weapon_zero_min);
    // The range is held between weapon_zero_min and weapon_zero_max, whatever the entry says.
    zero_range = zero < weapon_zero_min ? weapon_zero_min : zero > weapon_zero_max ? weapon_zero_max : zero;

    // Has to come after the behaviours are resolved, because it tests their slots, and after flags
    // was emptied.
    read_special(def);
    for (auto [key, sound] : {std::pair{"snd_dryfire", &snd_dryfire}, {"snd_missfire", &snd_misfire},
                              {"snd_fire", &snd_fire}}) {
        // The old sound is deleted before the handle is replaced; an empty name leaves 0, meaning
        // no sound.
        const char* file = def->get_dvalue(key, "");
        if (*sound) host->snd_delete(*sound);
        *sound = file[0] ? host->_snd_new(file, 0, reinterpret_cast<intptr_t>(proc)) : 0;
    }
    misfire_prob = def->get_real("missfire_prob", 0.0f);
    for (auto [key, bit] : {std::pair{"load_once", weapon_load_once}, {"load_force", weapon_load_force},
                            {"load_1ammo", weapon_load_1ammo}, {"case_once", weapon_case_once}}) {
        if (def->get_bool(key, false)) flags |= bit;
    }
    if (!def->find_key("noise")) error("weapon %s has no defined noise level", def_name);
    noise = def->get_real("noise", 0.0f);

    hand_state = hand_stowed;
    target_state = 0;
    show_ammo();
    chamber_delay = 0.8f;

    if (psm_t* psm = weapon_psm()) {
        weapon_scope_bone = host->psm_bone_find_global(psm, "scope");
        root_bone = host->psm_bone_find_global(psm, def->get_dvalue("root_bone", "root_bone"));
        flash_bone = host->psm_bone_find_global(psm, def->get_dvalue("flash_bone", "flash_bone"));
    }
    set_up_sights(def);
    show_ammo();
    // Agrees with the sights window, which is made hidden: the model is shown while the overlay is
    // not.
    model_shown = true;
}

// A special needs both its behaviours; without either it is reported and dropped.
void weapon_base_t::read_special(const def_obj_t* def)
{
    const char* special = def->get_dvalue("special", "");
    for (auto [name, bit] : {std::pair{"last_fire_and_load", weapon_last_fire_and_load},
                             {"dryfire_animated", weapon_dryfire_animated}}) {
        if (strcasecmp(special, name) != 0) continue;
        flags |= bit;
        // The two slots are tested separately, so an entry that lacks both gets both messages.
        if (behaviors[wb_special] < 0) {
            error("special '%s' specified but no special behavior found", name);
            flags &= ~bit;
        }
        if (behaviors[wb_i_special] < 0) {
            error("special '%s' specified but no i_special behavior found", name);
            flags &= ~bit;
        }
    }
}

// The profile's camouflage material on the weapon model's "hand_part" parts, up to the first
// negative entry.
void weapon_base_t::apply_camouflage(const def_obj_t* def)
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* hunter_object = profile ? profile->get_hunter() : nullptr;
    char path[camo_path_size];
    // Camouflage 3 gives "hunters.camo_types.camo03"; without a hunter in the profile it is
    // camo00.
    std::snprintf(path, sizeof path, "hunters.camo_types.camo%02d", hunter_object ? hunter_object->get_int("camo", 0) : 0);
    res_lock_t players(player_def, def_flags);
    const auto* pool = players.get<def_pool_t>();
    const def_obj_t* camo = pool ? pool->find(path) : nullptr;
    if (!camo) error("cannot find %s", path);
    // With no such camouflage, or one without a material, the parts get the material of
    // missing_material_path and do not keep their old look.
    const char* material = camo ? camo->get_dvalue("equip_material", missing_material_path) : missing_material_path;
    psm_t* psm = weapon_psm();
    for (i32 i = 0; psm && i < hand_parts_max; ++i) {
        // The default "-1" ends the loop at the first index the entry does not have.
        const i32 part = std::atoi(def->get_dvalue("hand_part", "-1", i));
        if (part < 0) break;
        (void)host->psm_set_material(psm, static_cast<u32>(part), material);
    }
}

void weapon_base_t::set_up_sights(const def_obj_t* def)
{
    scope_mounted = false;
    // The old window goes first, since insert_sights_window() overwrites the pointer and the
    // reference behind it would be lost.
    drop_sights_window();
    game_bridge_t* bridge = game_world_bridge(proc);
    if (scope_name[0]) {
        // scope points into this pool and is read down to the end of the block, so the lock is
        // held until then.
        res_lock_t equipment(equipment_def, def_flags);
        const auto* pool = equipment.get<def_pool_t>();
        const def_obj_t* scope = pool ? pool->find(scope_name) : nullptr;
        if (!scope) {
            error("cannot find scope '%s'", scope_name);
            return;
        }
        copy_text(scope_short, scope->get_dvalue("short", ""), sizeof scope_short);
        const char* layout = scope->get_dvalue(weapon_kind == weapon_kind_bow ? "ui_bow" : "ui", "");
        insert_sights_window(bridge, layout);
        if (!sights_window) {
            error("cannot create window '%s' for scope '%s'", layout, scope->get_dvalue("long", ""));
        } else {
            // Set only once the window exists. Without one the scope model is still loaded, but
            // the weapon aims through its "i_" behaviours.
            scope_mounted = true;
            if (gscopehdl_t* overlay = gscopehdl_of(sights_window))
                overlay->set_zoom_range(scope->get_real("zoom_min", 1.0f), scope->get_real("zoom_max", 4.0f),
                                        scope->get_real("zoom_step", 1.0f));
        }
        kick_peak = scope_kick_peak;
        kick_rate = scope_kick_rate;
        kick_third = scope_kick_third;
        const char* model = scope->get_dvalue("psx", "");
        if (scope_model) host->psm_free(scope_model);
        scope_model = model[0] ? host->_psx_alloc(model, scope->get_int("look", 0), 0) : nullptr;
        psm_t* psm = scope_model ? host->psm_get_info(scope_model) : nullptr;
        if (psm) host->_psm_set_static(psm, -1);
        // A scope without a model ends up with -1 as well, so the one test below reports both a
        // missing model and a missing bone.
        scope_scope_bone = psm ? host->psm_bone_find_global(psm, "scope") : -1;
        if (scope_scope_bone < 0) error("cannot create model '%s' for scope '%s'", model, scope->get_dvalue("long", ""));
        return;
    }
    // With a peak of 0 the kick reaches its top and its bottom at once, so run_kick() finishes
    // without turning the view.
    kick_peak = kick_rate = kick_third = 0.0f;
    insert_sights_window(bridge, def->get_dvalue("irons", ""));
    if (!sights_window) error("cannot create window for iron sights");
}

// The sights window is made hidden: it shows only while aiming.
void weapon_base_t::insert_sights_window(game_bridge_t* bridge, const char* layout)
{
    c_item_t* window = bridge && layout[0] ? bridge->insert_window("weapon", "scope", weapon_sights_layer, layout) : nullptr;
    if (!window) return;
    // The weapon takes its own reference, to be given up in drop_sights_window(). On the early
    // return above sights_window stays null, which the callers test.
    host->ci_inc_refs(window);
    sights_window = window;
    (void)ui_whide(window);
}

// At the hunt's end the bridge takes its windows down before the weapon goes: the window is
// then only released, as the items' windows are.
void weapon_base_t::drop_sights_window()
{
    // After a weapon change the old and the new weapon name the same window and the first to go
    // has removed it: the bridge then lists it no more, and only the reference is left to drop.
    equip_drop_window(this, &sights_window, false);
}

// ---- hands -----------------------------------------------------------------------------------

void weapon_base_t::raise()
{
    // The crosshair comes on only if the raise has really begun; a call while changing or raised
    // leaves it alone.
    if (start_raise() && adjustable_sights) show_crosshair(true);
}

bool weapon_base_t::start_raise()
{
    if (hand_state != hand_stowed) return false;
    reset_sway(false);
    // hand_changing bars further raises and lowers, and target_state tells on_pba_event() where
    // the running behaviour leads.
    target_state = hand_raised;
    hand_state = hand_changing;
    play(wb_raise);
    return true;
}

void weapon_base_t::lower()
{
    // The wish is noted before the state is tested. During a change the call ends there, and
    // advance() calls again until the hands are raised; on_pba_event() clears the wish once the
    // weapon is stowed.
    lower_requested = true;
    if (hand_state != hand_raised) return;
    target_state = hand_stowed;
    hand_state = hand_changing;
    // A weapon held up to the eye first leaves its sights, with the scope's or the irons'
    // behaviour; the plain lower follows when that has ended.
    play(!aiming ? wb_lower : scope_mounted ? wb_s_lower : wb_i_lower);
}

bool weapon_base_t::toggle()
{
    // Counted as a use even while changing, when neither branch below applies.
    ++use_count;
    if (hand_state == hand_raised) lower();
    else if (hand_state == hand_stowed) raise();
    return true;
}

void weapon_base_t::input()
{
    if (hand_state == hand_raised) {
        if (host->inp_impulse_is_activated(weapon_imp_irons)) {
            toggle_sights();
            // Switching the sights ends the input for this frame, so a shot asked for at the same
            // moment is not taken from here.
            return;
        }
        if (host->inp_impulse_is_activated(weapon_imp_fire)) trigger();
        if (host->inp_impulse_is_activated(weapon_imp_reload) && rounds < capacity) reload_requested = true;
        if (adjustable_sights) {
            if (host->inp_impulse_is_activated(weapon_imp_elev_up)) step_sights_elevation(true);
            if (host->inp_impulse_is_activated(weapon_imp_elev_down)) step_sights_elevation(false);
            if (host->inp_impulse_is_activated(weapon_imp_elev_reset)) reset_sights_elevation();
        }
    } else if (hand_state == hand_stowed) {
        if (host->inp_impulse_is_activated(weapon_imp_reload) && rounds < capacity) {
            // The request outlives the raise: start_reload() leaves it standing until the hands
            // are raised.
            reload_requested = true;
            take_in_hand();
        }
    } else {
        (void)host->inp_impulse_is_activated(weapon_imp_fire);   // read and ignored while changing
    }
}

void weapon_base_t::start_reload()
{
    if (hand_state == hand_raised) reload_requested = false;
}

void weapon_base_t::set_suspended(bool on)
{
    suspended = on;
    // Off the sights there is just the crosshair to hide or bring back, and only for a raised
    // weapon that uses one.
    if (!aiming) {
        if (adjustable_sights && hand_state == hand_raised) show_crosshair(!on);
        return;
    }
    if (scope_mounted) {
        if (gscopehdl_t* overlay = sights_window ? gscopehdl_of(sights_window) : nullptr) overlay->set_hidden(on);
    } else if (gironshdl_t* irons = sights_window ? gironshdl_of(sights_window) : nullptr) {
        irons->enable(on);
    }
}

bool weapon_base_t::is_sights_ready() const
{
    // A weapon on its way up counts as up; target_state tells that change from a lowering.
    const bool up = hand_state == hand_raised || (hand_state == hand_changing && target_state == hand_raised);
    return up && adjustable_sights && !aiming;
}

void weapon_base_t::play(i32 slot)
{
    // A slot out of range, a missing behaviour or a missing instance is passed over in silence,
    // and no end event follows from this call.
    if (slot < 0 || slot >= weapon_behavior_count || behaviors[slot] < 0 || !instance) return;
    res_lock_t lock(instance);
    if (auto* inst = lock.get<pba_inst_t>()) (void)inst->set_behavior(behaviors[slot], 0, false);
}

void weapon_base_t::show_scope_overlay(bool show, bool only_if_changed)
{
    if (only_if_changed && model_shown == !show) return;
    // The model and the overlay exclude each other, and the flag is kept even without a window;
    // draw_weapon_model() goes by it.
    model_shown = !show;
    if (!sights_window) return;
    if (show) (void)ui_wshow(sights_window, 0);
    else (void)ui_whide(sights_window);
}

psm_t* weapon_base_t::weapon_psm() const
{
    if (!instance) return nullptr;
    res_lock_t lock(instance);
    const auto* inst = lock.get<pba_inst_t>();
    return inst ? inst->psm() : nullptr;   // the model lives as long as the instance
}

// ---- every frame -----------------------------------------------------------------------------

void weapon_base_t::advance(f32 dt)
{
    // Runs on while the weapon is stowed, unlike everything below.
    timer -= dt;
    if (hand_state == hand_stowed) return;
    hunter_t* h = hunter();
    // Kept so that apply_view_sway() can take last frame's sway out of the view again.
    previous_sway = sway;
    if (unsteadiness > 0.0f) {
        unsteadiness -= dt * weapon_unsettle_rate;
        if (unsteadiness < 0.0f) unsteadiness = 0.0f;
        // Entries 0 to 2 are the sway's amplitudes, 3 to 5 its frequencies. With unsteadiness at
        // 0.5, a steady 0.02 and an unsteady 0.4 give 0.21.
        for (i32 i = 0; i < 6; ++i) current[i] = steady[i] + (unsteady[i] - steady[i]) * unsteadiness;
    }
    if (h) {
        f32 f = 1.0f;
        if (h->view_mode == hunter_view_utility || h->posture == hunter_prone) f = prone_factor;
        else if (h->posture == hunter_crouch) f = crouch_factor;
        // The amplitudes are worked out anew only when the posture changes, and that change also
        // unsettles the aim. Crouched, 0.7 makes the steady 0.15 into 0.105 and the unsteady 0.4
        // into 0.28.
        if (f != posture_factor) {
            posture_factor = f;
            steady[0] = 0.02f * f;
            steady[1] = 0.15f * f;
            steady[2] = 0.0f;
            unsteady[0] = 0.4f * f;
            unsteady[1] = 0.7f * f;
            unsteady[2] = 0.0f;
            reset_sway(true);
        }
    }
    for (i32 i = 0; i < 3; ++i) {
        // The frequency acts both here and inside the noise: at frequency 2 a frame of 0.1 s moves
        // the phase by 0.2 and the sampled point by 0.4.
        phases[i] += dt * current[3 + i];
        sway[i] = perlin_noise_1d(phases[i], current[3 + i], current[i]);
    }
    if (h) {
        bob_phase = h->bob_phase;
        if (dt > 0.0f) update_lag(h, dt);
    }
    // The lower goes first. If it starts, the hands are changing, and the base start_reload()
    // keeps its request for later.
    if (lower_requested) lower();
    if (reload_requested) start_reload();
}

void weapon_base_t::update_lag(hunter_t* h, f32 dt)
{
    const f32 k = aiming ? 0.2f : 0.5f;
    const f32 m = aiming ? 0.2f : 0.6f;
    const f32 limit = aiming ? 0.12f : 0.4f;
    // The weapon trails the view by the share k of its turn since the last frame; m sets how fast
    // it catches up, and limit how far it may trail. All three are smaller while aiming.
    f32 d[2] = {(h->angles.x - last_view.x) * k, (h->angles.y - last_view.y) * k};
    for (f32& v : d) {
        // Caps the push at 2 * m per second. Off the sights, with dt = 0.1, a turn of 3 gives 1.5,
        // which is cut to 0.12; the settling below takes 0.06 away again.
        if (std::fabs(v) / dt > 2.0f * m) v = (v < 0.0f ? -2.0f : 2.0f) * m * dt;
    }
    lag.x += d[0];
    lag.y += d[1];
    last_view = h->angles;
    for (f32* v : {&lag.x, &lag.y}) {
        // Each axis moves towards 0 by one step and stops there, so a lag smaller than the step
        // cannot swing over to the other side.
        const f32 step = m * dt;
        *v = *v > step ? *v - step : *v < -step ? *v + step : 0.0f;
    }
    const f32 length = lag.length();
    // Both axes shrink by the same factor, which keeps the direction of the lag.
    if (length > limit) lag = lag * (limit / length);
}

void weapon_base_t::reset_sway(bool make_unsteady)
{
    hunter_t* h = hunter();
    if (!h) return;
    std::memcpy(current, make_unsteady ? unsteady : steady, sizeof current);
    unsteadiness = make_unsteady ? 1.0f : 0.0f;
    lag = vec3();
    // Taking over the present view keeps turns made before the reset from showing up as lag in the
    // next frame.
    last_view = h->angles;
}

void weapon_base_t::get_aim(vec3* out) const
{
    *out = vec3();
    const hunter_t* h = hunter();
    if (h) {
        // The rotation the first-person camera adds while running or strafing low.
        quat_t bob;
        if (h->is_running()) bob.set_ypr(vec3(0.0f, 0.0f, h->bob_phase));
        // Tested second and replacing the rotation, so strafing wins when both conditions hold.
        if (h->bob_kind == hunter_bob_strafe) bob.set_ypr(vec3(0.0f, h->bob_phase, h->bob_phase));
        bob.get_ypr(out);
    }
    // An air gun gets no sway here. Other weapons get it when their sights are not adjustable, or
    // when they aim over irons.
    const bool add = !air_gun && (!adjustable_sights || (aiming && !scope_mounted));
    if (!add) return;
    const f32 k = adjustable_sights ? 1.5f : 3.0f;
    out->x += k * sway.x;
    out->y += k * sway.y;
    out->z += sway.z;
}

void weapon_base_t::apply_view_sway()
{
    hunter_t* h = hunter();
    if (!h || game_world_frozen()) return;
    // Only the change since the last frame is added, so the steps cancel over time and the view
    // does not drift: sway going from 0.1 to 0.15 turns it by 0.15. It fits one call per
    // advance(); a second would add the same change again.
    h->angles.x += -3.0f * previous_sway.x + 3.0f * sway.x;
    h->angles.y += -3.0f * previous_sway.y + 3.0f * sway.y;
    h->angles.z += -previous_sway.z + sway.z;
}

// ---- shared by the rifle and the bow ---------------------------------------------------------

bool weapon_hold_step(bool running, bool holding, f32 dt, f32* timer)
{
    // The timer measures an unbroken spell: running to enter the pose, not running to leave it.
    // One frame of the opposite sets it back to 0.
    const bool counts = holding ? !running : running;
    *timer = counts ? *timer + dt : 0.0f;
    return *timer > (holding ? weapon_hold_leave : weapon_hold_enter);
}

bool weapon_base_t::run_kick(f32 dt, i32 rising, i32 falling)
{
    // One phase is stepped per call, so the fall starts on the call after the peak. True comes
    // back once, if the caller then changes action, when the kick is down to 0.
    if (action == rising) {
        if (kick_rises(dt)) action = falling;
        return false;
    }
    return action == falling && kick_falls(dt);
}

bool weapon_base_t::kick_rises(f32 dt)
{
    // With the scope's 30 degrees per second and peak of 1.5, frames of 0.02 s give 0.6, 1.2 and
    // then 1.5, cut from 1.8. The fall then gives 0.9, 0.3 and 0.
    kick += dt * kick_rate;
    const bool top = kick >= kick_peak;
    if (top) kick = kick_peak;
    recoil(kick);
    return top;
}

bool weapon_base_t::kick_falls(f32 dt)
{
    kick -= dt * kick_rate;
    const bool down = kick <= 0.0f;
    if (down) kick = 0.0f;
    recoil(kick);
    return down;
}

void weapon_base_t::recoil(f32 kick) const
{
    hunter_t* h = hunter();
    if (!h) return;
    quat_t q;
    // The parameter hides the member of the same name; the callers hand over the whole present
    // angle, not the step of this frame.
    q.set_ypr(vec3(kick, 0.0f, 0.0f));
    h->add_recoil(&q);
}

void weapon_base_t::note_first_raise()
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* used = profile ? profile->get_object("used_items") : nullptr;
    // A key under the weapon's name means it was raised before, so the reset of the sights and the
    // save below are skipped.
    if (!used || used->find_key(def_name)) return;
    reset_sights_elevation();
    (void)used->set_int(def_name, 1);
    (void)profile->save();   // a failed save is reported by the profile
}

void weapon_base_t::run_hold_pose(f32 dt, i32 to_hold, i32 from_hold)
{
    const hunter_t* h = hunter();
    // The hands stay marked as changing for as long as the pose is held, hence the test of holding
    // beside hand_raised. weapon_hold_step() comes last so that its timer runs only while the
    // other conditions are met.
    if (action != 0 || !(hand_state == hand_raised || holding) || aiming || !h ||
        !weapon_hold_step(h->is_running(), holding, dt, &hold_timer))
        return;
    hand_state = hand_changing;
    if (!holding) {
        action = to_hold;
        play(wb_up2hold);
        if (adjustable_sights) show_crosshair(false);
    } else {
        action = from_hold;
        play(wb_hold2up);
    }
}

void weapon_base_t::hold_pose_ended(bool entered, bool crosshair_always)
{
    hold_timer = 0.0f;
    action = 0;
    holding = entered;
    // On entering, hand_state stays at hand_changing: input() then ignores the trigger, and a
    // requested lower waits until the weapon has left the pose.
    if (entered) return;
    hand_state = hand_raised;
    if (crosshair_always || adjustable_sights) show_crosshair(true);
}

void weapon_base_t::advance_instance(f32 dt, bool entering_sights)
{
    if (hand_state == hand_stowed) return;
    if (instance) pba_inst_update(instance, dt);
    // The move delta matters only for irons on their way up or down; with a scope, or outside a
    // change, the model is not asked.
    psm_t* psm = !scope_mounted && hand_state == hand_changing && (entering_sights || aiming) ? weapon_psm() : nullptr;
    if (!psm) return;
    vec3 delta;
    host->psm_get_move_delta(psm, &delta);
    // Reset after reading, so the next frame sees only the movement made since.
    host->psm_reset_move_delta(psm);
    // Movement towards negative z widens the offset. With fov_modifier at 10 an irons_fov of 5
    // passes 0.5 to the irons; a zero modifier passes 0 and avoids the division.
    irons_fov -= delta.z * fov_modifier * irons_fov_rate;
    if (gironshdl_t* irons = sights_window ? gironshdl_of(sights_window) : nullptr)
        irons->set_aim(fov_modifier != 0.0f ? irons_fov / fov_modifier : 0.0f);
}

void weapon_base_t::sights_entered()
{
    hand_state = hand_raised;
    action = 0;
    aiming = true;
    if (scope_mounted) {
        show_scope_overlay(true, false);
        return;
    }
    // Sets the full value outright, so whatever the summed movement fell short of or overshot does
    // not remain.
    irons_fov = fov_modifier;
    if (gironshdl_t* irons = sights_window ? gironshdl_of(sights_window) : nullptr) irons->set_aim(1.0f);
}

void weapon_base_t::sights_left()
{
    hand_state = hand_raised;
    action = 0;
    aiming = false;
    // Back to exactly 0, so that the next aiming does not start from a remainder.
    irons_fov = 0.0f;
    if (adjustable_sights) show_crosshair(true);
    show_scope_overlay(false, false);
}

bool weapon_base_t::common_event(u32 kind, intptr_t data)
{
    // For sounds and infos, data is a text pointer. True tells the caller that the event is dealt
    // with, even when the sound has no name.
    if (kind == pba_note_sound) {
        const char* file = reinterpret_cast<const char*>(data);
        if (file && file[0]) play_event_sound(file);   // an empty name is no sound to open
        return true;
    }
    if (kind != pba_note_info) return false;
    arms_text(reinterpret_cast<const char*>(data));
    return true;
}

void weapon_base_t::on_pba_event(u32 kind, intptr_t data, u32)
{
    if (common_event(kind, data) || kind != pba_note_ended) return;
    // No raise or lower is under way, so what ended is another behaviour, such as a sight change
    // or the hold pose.
    if (target_state == 0) {
        behavior_ended();
        return;
    }
    hand_state = target_state;
    // Cleared before the hooks run, so a hook that starts a new change can set its own target
    // without losing it.
    target_state = 0;
    if (hand_state == hand_raised) {
        note_first_raise();
        raise_ended();
        hold_timer = 0.0f;
    } else if (aiming) {
        // A lower from the sights takes two behaviours, and the first has just ended. The state is
        // put back to raised because lower() refuses any other; with aiming off it now plays the
        // plain lower, whose end reaches the last branch.
        aiming = false;
        hand_state = hand_raised;
        lower();
    } else {
        lower_requested = false;
        lower_ended();
    }
}

void weapon_base_t::aim_look(bool crosshair)
{
    if (game_bridge_t* bridge = game_world_bridge(proc)) bridge->look_scale = look_scale_aimed;
    if (crosshair) show_crosshair(true);
}

bool weapon_base_t::in_first_person() const
{
    const hunter_t* h = hunter();
    // The utility view counts as first person here; the external view does not.
    return !suspended && h && h->view_mode != hunter_view_external;
}

bool weapon_base_t::draw_weapon_model(f32 irons_fov, mat4* out)
{
    hunter_t* h = hunter();
    game_world_t* world = game_world_of(proc);
    game_bridge_t* bridge = game_world_bridge(proc);
    if (!h || !world || !bridge || hand_state == hand_stowed) return false;
    // While the overlay stands in for the model, the sway turns the hunter's view itself, and
    // false reports that no model was drawn.
    if (!model_shown) {
        apply_view_sway();
        if (aiming && scope_mounted) {
            if (gscopehdl_t* overlay = sights_window ? gscopehdl_of(sights_window) : nullptr) overlay->start_range();
        }
        return false;
    }
    // The signed bob moves the weapon to either side, while its size lowers the pitch and shifts
    // it in depth alike for both: at b = -1 the place shifts by 0.22, 0.07 and 0.05.
    const f32 b = bob_phase, size = std::fabs(bob_phase);
    vec3 turn = offset_rot;
    turn.x -= 1.5f * size;
    const vec3 place = offset_pos + vec3(-0.22f * b, -0.07f * b, 0.05f * size);
    vec3 aim;
    get_aim(&aim);
    axial_t xf;
    xf.identity();
    // The order matters: camera first, then aim and lag about the eye, and only then the weapon's
    // own offset and turn. With the offset earlier, the sway would turn the weapon about itself.
    xf.translate(h->last_camera.position);
    xf.qrotate(h->last_camera.rotation);
    xf.rotate(aim + vec3(lag.x, lag.y, 0.0f));
    xf.translate(place);
    xf.rotate(turn);
    psm_t* psm = weapon_psm();
    mat4 root;
    // The inverse of the root bone goes in front, so the root bone lands on the placement whatever
    // pose the behaviour gives it.
    if (psm && root_bone >= 0 && host->psm_bone_comp_inv_matrix(psm, root_bone, &root) >= 0) xf.m = root * xf.m;
    *out = xf.m;
    // The parameter, not the member of the same name, is added to the weapon's base field of view.
    bridge->fov_1st = irons_fov + fov;
    if (!gfx_push_mult(&out->m[0][0], nullptr)) return false;
    // Weapon and scope go to the first-person queue, drawn with its near clip after the scene.
    const instance_list_t first_person(weapon_instance);
    (void)with_instance_model(instance, [&](c_item_t* model) { return world->queue_model_parts(model, first_person.insts); });
    (void)gfx_pop();
    // The scope's "scope" bone meets the weapon's.
    psm_t* scope_psm = scope_model ? host->psm_get_info(scope_model) : nullptr;
    mat4 at, inverse;
    if (psm && scope_psm && weapon_scope_bone >= 0 && scope_scope_bone >= 0 &&
        host->psm_bone_get_matrix(psm, weapon_scope_bone, &at) >= 0 &&
        host->psm_bone_comp_inv_matrix(scope_psm, scope_scope_bone, &inverse) >= 0) {
        // Read from left to right: out of the scope model to its bone, on to the weapon's bone,
        // then through the weapon's placement. If either bone is missing, the scope is not drawn.
        const mat4 scope_place = inverse * at * *out;
        if (gfx_push_mult(&scope_place.m[0][0], nullptr)) {
            (void)world->queue_model_parts(scope_model, first_person.insts);
            (void)gfx_pop();
        }
    }
    return true;
}

void weapon_base_t::lower_weapon(bool hide_crosshair_always)
{
    lower_requested = true;
    if (hand_state != hand_raised) return;
    target_state = hand_stowed;
    hand_state = hand_changing;
    // From the sights only their own lowering starts here. The crosshair and the look scale are
    // left for the plain lower that on_pba_event() asks for afterwards.
    if (aiming) {
        play_sights_lower();
        return;
    }
    if (hide_crosshair_always || adjustable_sights) show_crosshair(false);
    play(wb_lower);
    // Undoes the slower mouse look that aim_look() set.
    if (game_bridge_t* bridge = game_world_bridge(proc)) bridge->look_scale = 1.0f;
}

void weapon_base_t::switch_sights(i32 entering, i32 leaving)
{
    // The "i_raise" behaviour is required even with a scope mounted; a weapon without it has no
    // aiming.
    if (behaviors[wb_i_raise] < 0 || hand_state != hand_raised) return;
    hand_state = hand_changing;
    if (aiming) {
        play_sights_lower();
        action = leaving;
        return;
    }
    if (scope_mounted) {
        play(wb_s_raise);
    } else {
        play(wb_i_raise);
        // The irons' window appears as the movement starts, so that it can follow it; a scope's
        // overlay waits for sights_entered().
        show_scope_overlay(true, false);
    }
    show_crosshair(false);
    // target_state is left at 0, so the end of the behaviour goes to behavior_ended(), and action
    // says which change it was.
    action = entering;
}

void weapon_base_t::scope_zoom_input()
{
    gscopehdl_t* overlay = scope_mounted && aiming && hand_state == hand_raised && sights_window
                               ? gscopehdl_of(sights_window) : nullptr;
    // Off the scope the zoom impulses are not even asked for.
    if (!overlay) return;
    if (host->inp_impulse_is_activated(weapon_imp_zoom_in)) overlay->zoom(true);
    if (host->inp_impulse_is_activated(weapon_imp_zoom_out)) overlay->zoom(false);
}

void weapon_base_t::play_sights_lower()
{
    if (scope_mounted) {
        // The overlay goes before the behaviour starts, so the model is visible while it comes
        // down. The irons keep their window until sights_left().
        show_scope_overlay(false, false);
        play(wb_s_lower);
    } else {
        play(wb_i_lower);
    }
}
