/*
 * Runs the hunter's life in a level: building, per-frame update, drawing and teardown. init makes
 * the collision box and rigid body, then loads player.def, whose records the sound tables, voices
 * and effects borrow, so its pool stays locked until destroy. Draw calls drive the loading spin,
 * whose end sets the bridge's scene_ready; until then handler stops after its first timers. From
 * there handler takes one of three paths, riding, dead or posing, or on foot, and the last two end
 * by updating the model and adding its root movement to pending_move.
 */
#include "actors/hunter/hunter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/hunter/hunter_links.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_view.h"
#include "tolv/matter_db.h"
#include "tolv/ui_frame.h"

namespace {

constexpr const char* player_def_path = "/defs/player.def";
constexpr u32 def_flags = 0xa00;                 // mapping flags of a definition file
constexpr const char* ladder_sound_path = "/sounds/player/climb_ladder.ogg";
constexpr const char* crawl_sound_paths[2] = {"/sounds/player/pl_crawl01.ogg", "/sounds/player/pl_crawl02.ogg"};
constexpr const char* marker_icon = "/materials/ui/icon/m_hunter.mat";
constexpr u8 marker_group = 2;                   // the hunter's marker group on the map

anim_event_sink_t* sink_of(void* owner_data)
{
    // The void pointer must hold an entity_base_t pointer, since this cast adjusts nothing.
    // hunter_of then finds the hunter at run time, and the conversion on return moves the pointer
    // to its sink base.
    return hunter_of(static_cast<entity_base_t*>(owner_data));
}

i32 context_game_type()
{
    // No context reads as game type 0, which init does not count as a hunt.
    const def_obj_t* context = game_get_context();
    return context ? context->get_int("game_type", 0) : 0;
}

// The "sound" keys of a sound record: sound0, sound1, ... until one is missing.
i32 sound_keys(const def_obj_t* record)
{
    // Counting stops at the first gap: a record with sound0, sound1 and sound3 gives 2, and sound3
    // is never reached. A null record gives 0.
    i32 n = 0;
    while (record && record->find_key("sound", n)) ++n;
    return n;
}

}  // namespace

const entity_stages_t hunter_t::init_stages = {1, {0}};
const entity_stages_t hunter_t::destroy_stages = {1, {0}};

hunter_t* hunter_of(entity_base_t* entity)
{
    return entity ? dynamic_cast<hunter_t*>(entity) : nullptr;
}

hunter_t::hunter_t()
{
    owner_flags = geom_owner_wants_step;
    eflags |= 0x2;
    flags |= entity_on_pre_draw_list;
    // The array has no initialiser in the class, and 0 is a valid behaviour index, so -1 marks an
    // entry as not yet found.
    for (i32& b : behaviors) b = -1;
    angles = vec3(0.0f, 0.0f, 0.0f);
}

hunter_t::~hunter_t() = default;

game_bridge_t* hunter_t::bridge() const
{
    return game_world_bridge(proc);
}

f32 hunter_t::body_height() const
{
    // A posture outside the table, such as the -1 held before the first set_posture, is measured
    // as standing.
    return hunter_postures[posture >= 0 && posture <= hunter_dead ? posture : hunter_stand].height;
}

// ---- Initialisation ------------------------------------------------------------------------------

i32 hunter_t::init(i32 stage)
{
    const i32 result = object_e::init(stage);
    // The stage and the base's result are tested together, so everything below runs once, at stage
    // 0, and only after the base succeeded.
    if (result != 0 || stage != 0) return result;
    spin_angle = 0.0f;
    hunter_add_marker(this, position, marker_icon, marker_group);
    // Must come before attach_body, which binds nothing unless both the geom and the body exist,
    // and before the geom's position is read.
    if (!build_body()) return -1;
    attach_body();
    position = geom->xf.position;
    angles = vec3(0.0f, 0.0f, 0.0f);
    (void)set_posture(hunter_stand);
    update_eye();
    (void)ui_pshow(-1);
    ladder_sound = host->_snd_new(ladder_sound_path, snd_looped, reinterpret_cast<intptr_t>(proc));
    for (i32 i = 0; i < 2; ++i) crawl_sounds[i] = host->_snd_new(crawl_sound_paths[i], 0, reinterpret_cast<intptr_t>(proc));
    if (!load_player_def()) {
        error("Cannot load player.def");
        return -1;
    }
    pprofile_t* profile = game_get_profile();
    def_obj_t* hunter_data = profile ? profile->get_hunter() : nullptr;
    // The profile's model number also picks the set of touch sounds here, and later the voice and
    // the body model. Without a profile it is 0 in all of them.
    const i32 model = hunter_data ? hunter_data->get_int("model", 0) : 0;
    count_sounds(defs->find("footsteps"), footsteps, true);
    count_sounds(defs->find("touches", model), touches, true);
    if (const def_obj_t* wobble = defs->find("wobble")) {
        const char* keys[4] = {"walk", "run", "crouch", "prone"};
        for (i32 i = 0; i < 4; ++i) bob_speeds[i] = wobble->get_real(keys[i], bob_speeds[i]);
    }
    for (i32 i = 0; i < hunter_effect_count; ++i) {
        // Indices without a name are skipped and keep a null effect, so the positions in the table
        // still match the effect numbers.
        if (!hunter_effect_names[i]) continue;
        def_obj_t* section = const_cast<def_pool_t*>(defs)->find(hunter_effect_names[i], -1, false);
        // The count is written into the loaded definition itself, hence the cast that drops const
        // from the pool. A missing section leaves the effect null.
        if (section) (void)section->set_int("count", sound_keys(section));
        effects[i] = section;
    }
    const def_obj_t* hunters = defs->find("hunters");
    load_voices(hunters);
    if (const def_obj_t* carcass = defs->find("carcass")) {
        hunter_load_carcass(this, carcass);
    } else {
        warning("carcass section not found for hunter");
    }
    if (!hunters || !load_body_model(hunters)) {
        error("cannot init 3rd person hunter");
        return -1;
    }
    const i32 game_type = context_game_type();
    // Types 2 to 5 add one to the profile's total. This stands after the model has loaded, so a
    // hunter that failed to build is not counted.
    if (hunter_data && game_type >= 2 && game_type <= 5)
        (void)hunter_data->set_int("total_hunts", hunter_data->get_int("total_hunts", 0) + 1);
    // Paired with the unregistering at the top of destroy.
    hunter_register_voice(this, true);
    set_item();
    return 0;
}

bool hunter_t::build_body()
{
    const vec3 size(hunter_box_width, hunter_postures[hunter_stand].height, hunter_box_width);
    geom = cd_geo_box_t::build(&size, nullptr, -1, -1);
    if (!geom) {
        error("cannot allocate its collision box");
        return false;
    }
    // The box that sets the body's inertia is separate from the collision box, so changing the
    // hunter's size does not change how he turns.
    const vec3 inertia(hunter_inertia_box, hunter_inertia_box, hunter_inertia_box);
    body = make_body(inertia, hunter_mass);
    if (!body) return false;
    body->max_advance = hunter_mover_advance;
    // The room tests of posture changes sweep nothing: one box per posture, made here.
    for (i32 p = hunter_stand; p <= hunter_prone; ++p) {
        const vec3 room(hunter_box_width, hunter_postures[p].height, hunter_box_width);
        // Indexed by posture, so a posture change can test its own box without resizing the geom
        // in use.
        room_boxes[p] = cd_geo_box_t::build(&room, nullptr, -1, -1);
        if (!room_boxes[p]) {
            error("cannot allocate its collision box");
            return false;
        }
    }
    return true;
}

bool hunter_t::load_player_def()
{
    player_def = host->mm_map(player_def_path, def_flags);
    if (!player_def) return false;
    defs = static_cast<const def_pool_t*>(cache_item_lock(player_def));
    if (!defs) {
        // The reference is dropped and the pointer cleared because destroy unlocks whatever
        // player_def still holds, and here no lock was obtained.
        host->ci_dec_refs(player_def);
        player_def = nullptr;
        return false;
    }
    return true;
}

// Each child of the section is a sound record for the matter its name gives; its "sound" keys
// are counted into its "count".
void hunter_t::count_sounds(const def_obj_t* section, const def_obj_t** table, bool)
{
    for (i32 i = 0; section && i < section->count(); ++i) {
        def_obj_t* record = section->get(i);
        const i32 matter = matter_name2idx(record->get_name());
        // The matter is used as an array index, so names outside the table are skipped. When two
        // records name the same matter, the later one replaces the earlier.
        if (matter < 0 || matter >= hunter_matter_count) continue;
        (void)record->set_int("count", sound_keys(record));
        table[matter] = record;
    }
}

void hunter_t::load_voices(const def_obj_t* hunters)
{
    // Cleared first, so that every early way out leaves lines with no record and a count of 0.
    for (hunter_voice_rec_t& v : voices) v = hunter_voice_rec_t{};
    const def_obj_t* voice_set = hunters ? hunters->find("voices") : nullptr;
    const def_obj_t* timeouts = voice_set ? voice_set->find("timeouts") : nullptr;
    // Without a "timeouts" section no voice is loaded at all, even when "voice" records are
    // present.
    if (!timeouts) return;
    pprofile_t* profile = game_get_profile();
    const def_obj_t* hunter_data = profile ? profile->get_hunter() : nullptr;
    const def_obj_t* voice = voice_set->find("voice", hunter_data ? hunter_data->get_int("model", 0) : 0);
    for (i32 e = 0; voice && e < hunter_voice_count; ++e) {
        voices[e].sounds = voice->find(hunter_voice_names[e]);
        // The count is kept beside the record instead of being written into it; an event the voice
        // lacks gets a null record and a count of 0.
        voices[e].count = sound_keys(voices[e].sounds);
        voices[e].timeout = timeouts->get_real(hunter_voice_names[e], hunter_voice_timeout);
    }
}

// The body model of the profile's hunter in its camouflage, with its hat, its 22 behaviours and
// the "camera" bone; false (each missing piece reported) when any is missing.
bool hunter_t::load_body_model(const def_obj_t* hunters)
{
    pprofile_t* profile = game_get_profile();
    const def_obj_t* hunter_data = profile ? profile->get_hunter() : nullptr;
    const i32 model_index = hunter_data ? hunter_data->get_int("model", 0) : 0;
    const i32 camo = hunter_data ? hunter_data->get_int("camo", 0) : 0;
    const def_obj_t* model = hunters->find("models.model", model_index);
    if (!model) return false;
    const def_obj_t* camo_def = hunters->find("camo_types.camo", camo);
    const i32 look = camo_def ? camo_def->get_int("look", 0) : 0;
    body_model = pba_inst_create(model->get_dvalue("model", ""), look, item, &sink_of, hunter_channel_count);
    if (!body_model) return false;
    pba_inst_t* inst = instance();
    // Locked only for the name lookup below. The indices are plain numbers and stay usable after
    // the unlock.
    auto* info = inst ? static_cast<pba_info_t*>(cache_item_lock(inst->pba_item)) : nullptr;
    if (!info) return false;
    bool all = true;
    for (i32 i = 0; i < hunter_behavior_count; ++i) {
        behaviors[i] = info->find_behavior(hunter_behavior_names[i]);
        // The loop goes on after a miss, so one run reports every absent behaviour before the load
        // fails.
        if (behaviors[i] < 0) {
            error("behavior '%s' not found", hunter_behavior_names[i]);
            all = false;
        }
    }
    cache_item_unlock(inst->pba_item);
    if (!all) return false;
    psm_t* psm = inst->psm();
    show_hat(psm, model->get_dvalue("hat_parts", ""), hunter_data ? hunter_data->get_int("hat", 0) : 0);
    (void)inst->set_behavior(behaviors[hb_stand], hunter_channel_body, true);
    // Without a skeletal model the bone stays -1, which takes the same failing path as a model
    // that has no such bone.
    camera_bone = psm ? host->psm_bone_find_global(psm, "camera") : -1;
    if (camera_bone < 0) {
        error("cannot find 'camera' bone");
        return false;
    }
    return true;
}

// The hat parts are a comma-separated list of part numbers; the profile's hat picks one of them
// (modulo their number). An empty list shows no hat part at all.
void hunter_t::show_hat(psm_t* psm, const char* list, i32 hat)
{
    if (!psm || !list) return;
    i32 parts[32];
    i32 n = 0;
    for (const char* p = list; *p && n < 32;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // No number starts here, as at a comma, so one character is skipped. This keeps the loop
        // moving through any separator.
        if (end == p) {
            ++p;
            continue;
        }
        parts[n++] = static_cast<i32>(v);
        p = end;
    }
    if (n == 0) return;
    // The second modulo handles negative hats: with n = 3, hat 4 gives 1, and hat -1 gives -1 + 3
    // = 2.
    const i32 chosen = ((hat % n) + n) % n;
    for (i32 i = 0; i < n; ++i) host->psm_part_set_visible(psm, static_cast<u32>(parts[i]), i == chosen ? 1 : 0);
}

// ---- Teardown -------------------------------------------------------------------------------------

void hunter_t::destroy(i32 stage)
{
    if (stage == 0) {
        hunter_register_voice(this, false);
        release_items();
        for (intptr_t* s : {&ladder_sound, &crawl_sounds[0], &crawl_sounds[1]}) {
            // Zeroed after deletion, as the other handles here are, so that a second teardown
            // finds nothing to free.
            if (*s) host->snd_delete(*s);
            *s = 0;
        }
        if (player_def) {
            // Unlocked before the reference goes, because dropping the last reference could take
            // the item away while it is still locked.
            cache_item_unlock(player_def);
            host->ci_dec_refs(player_def);
            player_def = nullptr;
            defs = nullptr;
        }
        if (body_model) host->ci_dec_refs(body_model);
        body_model = nullptr;
        free_attachments();
        if (vehicle) {
            host->ci_dec_refs(vehicle);
            vehicle = nullptr;
        } else if (geom && geom_inserted) {
            game_world_t* world = game_world_of(proc);
            // The geom has to leave the physics processor while it still exists; actor_t::destroy
            // at the end releases it.
            if (world) (void)phys_geom_remove(world->physics(), geom);
            geom_inserted = false;
        }
        if (glimpse_animal) host->ci_dec_refs(glimpse_animal);
        glimpse_animal = nullptr;
        hold_utility(nullptr);
        hunter_release_carcass(this);
        for (cd_geo_box_t*& box : room_boxes) {
            if (box) (void)box->release(1);
            box = nullptr;
        }
    }
    // Comes last because it frees the body and then the geom, which the steps above still use.
    actor_t::destroy(stage);
}

// ---- Per frame ------------------------------------------------------------------------------------

void hunter_t::handler()
{
    entity_t::handler();
    game_world_t* world = game_world_of(proc);
    game_bridge_t* b = bridge();
    if (!world || !b) return;
    const f32 dt = world->frame_time();
    touch_timer -= dt;
    // Runs ahead of the scene_ready test, so the glimpse does not depend on it.
    run_glimpse(dt);
    if (!b->scene_ready) return;
    check_floor();
    // Placed straight after check_floor, so a fall through the level kills in the same frame it is
    // noticed. Requests raised elsewhere are also picked up here.
    if (death_requested) die();
    if (view_mode == hunter_view_external) {
        const auto approach = [dt](f32* value, f32 target) {
            // The step is the gap times 100 dt, and a step that reaches or passes the target lands
            // on it. At dt = 0.005 half the gap is closed; from dt = 0.01 up the value snaps to
            // the target at once.
            const f32 step = (target - *value) * dt * 100.0f;
            *value = (target - *value) * (target - (*value + step)) <= 0.0f ? target : *value + step;
        };
        approach(&orbit_smooth_pitch, orbit_free_pitch);
        approach(&orbit_smooth_distance, orbit_free_distance);
    }
    // Riding ends the frame here: input on foot, hands, voice timers and root movement all stand
    // still until the hunter is off the vehicle.
    if (vehicle) {
        run_riding(dt);
        update_scent(dt);
        if (body_model) pba_inst_update(body_model, dt);
        return;
    }
    if (view_mode == hunter_view_utility) run_utility_transition(dt);
    else run_view_transition(dt);
    run_utility_request();
    // Posing shares the path of the dead, which keeps input, head bob and scent from running under
    // the photo.
    if (is_dead() || posing) {
        dead_step(dt);
    } else {
        handle_input(dt);
        update_head_bob(dt);
        update_scent(dt);
    }
    run_hands();
    // The geom is what physics moves, so the entity copies it each frame. On a utility the geom is
    // out of the physics and position is left alone.
    if (view_mode != hunter_view_utility && geom) position = geom->xf.position;
    // Cancels whatever velocity the step built up, so that free flight does not drift or fall.
    if (free_flight && body) body->working.velocity = vec3();
    // A wanted change of view waits until no view transition or posture change runs and both hands
    // are stowed. The test repeats each frame, so the request is delayed, not lost.
    if (view_mode != hunter_view_utility && view_mode != return_view_mode && view_transition == 0 &&
        posture_change == hunter_change_none && hands_stowed())
        toggle_external_view(false);
    if (waiting_for_hands && hands_stowed()) {
        // Cleared before the call, so that the toggle is made once and may itself set the flag
        // again.
        waiting_for_hands = 0;
        toggle_external_view(true);
    }
    run_voices(dt);
    update_eye();
    if (body_model) pba_inst_update(body_model, dt);
    // Has to follow the model's update, which produces the movement read here. Free flight ignores
    // it.
    if (!free_flight) follow_root_motion();
}

// A hunter on foot who has gone through the level's ground or over its edge would fall for ever
// and never meet the contact that ends a fall: once he is more than hunter_below_floor under the
// lowest ground of the map, the fall ends as a fatal fall does.
void hunter_t::check_floor()
{
    if (is_dead() || vehicle || free_flight || view_mode == hunter_view_utility) return;
    f32 lowest = 0.0f;
    // Only a request is raised; the handler does the dying. When the level's floor cannot be
    // found, no fall is judged.
    if (hunter_level_floor(this, &lowest) && position.y < lowest - hunter_below_floor) death_requested = 1;
}

void hunter_t::follow_root_motion()
{
    auto* inst = body_model ? static_cast<pba_inst_t*>(body_model->data) : nullptr;
    psm_t* psm = inst ? inst->psm() : nullptr;
    if (!psm) return;
    vec3 delta;
    host->psm_get_move_delta(psm, &delta);
    // Added, not assigned, because pushes on the body collect in the same vector.
    pending_move += delta;
}

void hunter_t::run_voices(f32 dt)
{
    if (pending_voice != hunter_voice_none) {
        voice_delay -= dt;
        if (voice_delay < 0.0f) {
            // pending_voice serves as the index, so it is reset only after the line has played.
            // One slot means one delayed line can wait at a time.
            const hunter_voice_rec_t& v = voices[pending_voice];
            play_one_of(v.sounds, v.count, 1.0f, nullptr);
            pending_voice = hunter_voice_none;
        }
    }
    // Only the immediate lines rest on these timers, which simply run on below zero; zero or less
    // means free to sound. The delayed kinds use voice_delay instead.
    for (i32 e = hunter_voice_immediate; e < hunter_voice_count; ++e) voices[e].timer -= dt;
}

// ---- Drawing --------------------------------------------------------------------------------------

void hunter_t::draw()
{
    if (spin_angle != hunter_spin_done) step_spin();
    if (view_mode == hunter_view_external && !vehicle) {
        draw_body();
        cvar_t* colbox = host->cvar_get("g_colbox");
        const char* value = colbox ? cvar_t::get_value(colbox) : "0";
        // Only the first character counts: "1" turns the box on, while "0.5" is still off.
        if (value && value[0] != '0' && geom) {
            const vec3 eye = last_camera.position;
            cd_draw_rec_t rec;
            rec.view_point = &eye;
            rec.range = 2500.0f;
            cd_geo_t::debug_draw(static_cast<gfx_fbuffer_t*>(game_get_render_context()), geom, &rec);
        }
    }
}

// The level start: the world stands frozen while the view turns once around in steps of 20
// degrees, one per draw, so that everything around the start loads; the loading bar follows
// the turn. After the full turn the world thaws and play begins.
void hunter_t::step_spin()
{
    game_bridge_t* b = bridge();
    // True on the first draw alone, since the angle grows below. The player's angles must be saved
    // before the spin overwrites them.
    if (spin_angle == 0.0f) {
        start_angles = angles;
        game_freeze_world(true);
        create_vehicles();
    }
    // 360 itself is still shown: steps of 20 give 19 views, from 0 to 360, and the next draw, at
    // 380, ends the spin.
    if (spin_angle > 360.0f) {
        finish_spin(b);
        return;
    }
    // At 180 degrees the bar is half of hunter_bar_width.
    i32 width = static_cast<i32>(spin_angle / 360.0f * static_cast<f32>(hunter_bar_width));
    if (width > hunter_bar_width) width = hunter_bar_width;
    char bar[320];
    std::snprintf(bar, sizeof bar,
                  "</align><ret><align hstyle=left vstyle=top><img src=/materials/ui/white.mat yscale=stretch "
                  "width=%d color=@@rgb_main@@><ret><align hstyle=center vstyle=center>@@sp_loading7@@</align>",
                  width);
    game_splash_text(bar, false);
    angles = vec3(0.0f, spin_angle, 0.0f);
    spin_angle += hunter_spin_step;
}

// After the full turn: the view returns, the world thaws, the loading screen goes, the screen
// fades in from black and play begins (a free hunt first glimpses an animal).
void hunter_t::finish_spin(game_bridge_t* b)
{
    angles = start_angles;
    // Stops draw from calling step_spin again; any other value would keep the spin going.
    spin_angle = hunter_spin_done;
    game_freeze_world(false);
    game_hide_splash();
    if (b) {
        b->flash_color(hunter_flash_black, -1.0f, 0.3f);
        // Opens the part of handler behind its scene_ready test, so play starts with the next
        // frame.
        b->scene_ready = true;
    }
    const i32 game_type = context_game_type();
    if (game_type == hunter_game_test_range) hunter_hud_message(this, "@@g_ht_targetenter@@", hunter_target_message_time);
    if (game_type == hunter_game_free_hunt) start_glimpse();
}

void hunter_t::pre_draw()
{
    if (vehicle || is_dead() || view_mode != hunter_view_external) return;
    const f32 centre[3] = {position.x, position.y, position.z};
    // A hunter out of sight gets no shadow, which saves the projection through the world.
    if (!gfx_sphere_visible(centre, 100.0f)) return;
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    // The probe reaches one body height either way of the position, so it shortens with the
    // posture and finds no ground when he is well above it.
    const f32 h = body_height();
    const vec3 from(position.x, position.y + h, position.z);
    const vec3 to(position.x, position.y - h, position.z);
    const cd_filter_t filter{&cd_filter_by_mode, 8};
    // A blob under the feet: 22.5 across (40.5 kneeling for the trophy photo) and 40.5 long (the
    // shoulders to the toes), 45 deep.
    decal_desc_t shadow;
    shadow.size_x = posing ? 40.5f : 22.5f;
    shadow.size_y = 40.5f;
    shadow.depth = 45.0f;
    shadow.flags = 2;
    (void)world->project_decal(&from, &to, &filter, "/scripts/decals/shadow.esc", &shadow);
}

void hunter_t::place_on_ground(const vec3& point)
{
    actor_t::place_on_ground(point);
    if (geom) position = geom->xf.position;
    if (geom && geom_inserted) {
        game_world_t* world = game_world_of(proc);
        // The geom was moved directly, so the processor is told of its new place; a geom not yet
        // inserted has no entry to update.
        if (world) phys_geom_update(world->physics(), geom);
    }
}

void hunter_t::place_avatar(const vec3& point, const vec3& where_facing)
{
    place_on_ground(point);
    angles = where_facing;
    update_eye();
}
