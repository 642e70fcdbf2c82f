#include "rules/level/level_ctrl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/mission_area.h"
#include "module/base/mission_values.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "rules/level/avatar_placement.h"
#include "rules/level/hunter_aim.h"
#include "rules/ranges/test_range.h"
#include "tolv/vfs.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vtext.h"
#include "ui/ingame/ingame.h"
#include "world/world.h"

namespace {

constexpr u32 list_block_records = 8;          // each list grows by this many records at a time
constexpr u32 def_flags = 0xa00;               // resource flags of a definition file
constexpr u32 level_path_size = 256;
constexpr f32 default_hour = 7.0f;             // 12:00 (start-hour value 7), when neither the mission nor its weather names one
constexpr f32 random_wind_below = 0.1f;        // squared length under which the wind is rolled
constexpr u32 flash_opaque_black = 0xff000000u;
constexpr const char* containers_path = "/defs/containers.def";
constexpr const char* default_avatar = "/scripts/profiles/player.esc";
constexpr const char* joker_icon = "/materials/ui/icon/a_joker.mat";
constexpr const char* unnamed_mission = "@@e_gr_na@@";
constexpr const char* slot_keys[level_goal_slot_count] = {"slot0", "slot1", "slot2"};

const char* text_of(const def_obj_t* object, const char* key, const char* fallback)
{
    const char* value = object ? object->get_value(key) : nullptr;
    return value ? value : fallback;
}

i32 objects_in(const def_obj_t* section)
{
    return section ? section->count() : 0;
}

entity_base_t* entity_of(c_item_t* item)
{
    return item ? static_cast<entity_base_t*>(item->data) : nullptr;
}

// The level's environment, or null when the level has none.
env_processor_t* environment_of(const game_bridge_t* bridge)
{
    return bridge ? dynamic_cast<env_processor_t*>(entity_of(bridge->get(slot_environment))) : nullptr;
}

// The area's grass: an area of "map_areas" whose "grass" names a definition has the level's grass
// load it. A level without grass, or an area without it, keeps its ground bare.
void load_area_grass(const def_obj_t* area, const game_bridge_t* bridge)
{
    const char* path = area ? text_of(area, "grass", "") : "";
    auto* grass = bridge && path[0] ? dynamic_cast<env_grass_t*>(entity_of(bridge->get(slot_grass))) : nullptr;
    if (grass) (void)grass->load_def(path);
}

activatable_t* controller_activatable(entity_base_t* entity)
{
    return dynamic_cast<level_ctrl_t*>(entity);
}

// The bonus rows the mission switches with "bonus_<key>": their kind when switched on and
// whether their parameter is read.
struct switchable_row_t {
    level_goal_row_t row;
    i32 kind;
    bool param;
};
constexpr switchable_row_t switchable_rows[] = {
    {goal_row_sniper, bonus_per_animal, true},      {goal_row_stealth, bonus_per_animal, true},
    {goal_row_sharpshooter, bonus_per_level, false}, {goal_row_timelimit, bonus_per_level, true},
    {goal_row_vitalhit, bonus_per_animal, true},    {goal_row_vitalhead, bonus_per_animal, true},
    {goal_row_vitalheart, bonus_per_animal, true},  {goal_row_vitallungs, bonus_per_animal, true},
    {goal_row_vitalspine, bonus_per_animal, true},
};

}  // namespace

// The mission's sections the load reads; a missing one reads as empty.
struct level_ctrl_t::mission_sections_t {
    const def_obj_t* general;
    const def_obj_t* goals;
    const def_obj_t* animals;
    const def_obj_t* script_points;
    const def_obj_t* start_positions;
    const def_obj_t* containers;
    const def_obj_t* trails;
    const def_obj_t* checkpoints;
    const def_obj_t* ambient_animals;
};

// The area a mission plays in, from "map_areas.<name>" of the game definitions or the defaults.
struct level_ctrl_t::level_area_t {
    const def_obj_t* def;            // "map_areas.<name>"; null: the defaults
    char folder[level_path_size];    // map folder
    char avatar[level_path_size];    // avatar script; empty: the area has none
    char display[64];                // the name the menus show
    bool interactive;
    bool weather;
};

const entity_stages_t level_ctrl_t::init_stages = {2, {-10, 10}};
const entity_stages_t level_ctrl_t::destroy_stages = {1, {10}};

level_ctrl_t::level_ctrl_t()
{
    // A list without its pool refuses every append, which the add operations report.
    (void)map_objects.init_mm(sizeof(map_object_t), list_block_records, &map_object_pool);
    (void)markers.init_mm(sizeof(level_marker_t), list_block_records, &marker_pool);
    (void)score_labels.init_mm(sizeof(score_label_t), list_block_records, &label_pool);
}

level_ctrl_t::~level_ctrl_t()
{
    release_level();
}

intptr_t level_ctrl_t::mem_move(intptr_t delta)
{
    map_objects.relocate_pool(&map_object_pool);
    markers.relocate_pool(&marker_pool);
    score_labels.relocate_pool(&label_pool);
    return delta;
}

// ---- Init and destroy ---------------------------------------------------------------------------

i32 level_ctrl_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0) return base;
    if (stage == -10) {
        // A second controller is refused by the bridge (reported there) and still loads.
        game_bridge_t* bridge = game_world_bridge(proc);
        if (bridge && item) (void)bridge->register_slot(slot_level_ctrl, item);
        const def_obj_t* context = game_get_context();
        game_type = context ? context->get_int("game_type", 0) : 0;
    } else if (stage == 10) {
        load_start_params();
    }
    return 0;
}

// The mission is used up either way: "start_params" is emptied and "__dpool" cleared, so that
// the next world starts from what the menus set up then. An empty "__dpool" holds no mission.
void level_ctrl_t::load_start_params()
{
    def_obj_t* context = game_get_context();
    def_pool_t* dpool = game_get_dpool();
    char path[level_path_size];
    strncpy_term(path, context ? context->get_dvalue("start_params", "") : "", sizeof path);
    if (path[0]) {
        {
            res_lock_t mission(path, def_flags);
            if (mission.data) load_mission(mission.get<def_pool_t>(), path);
            else error("cannot load %s", path);
        }
        (void)context->set_value("start_params", "");
    } else if (dpool && dpool->count() > 0) {
        load_mission(dpool);
    } else {
        // Loading nothing would also overwrite the last mission that "restart" puts back.
        warning("no mission to load");
    }
    if (dpool) dpool->clear();
}

void level_ctrl_t::destroy(i32 stage)
{
    if (stage == 10) release_level();
    object_e::destroy(stage);
}

void level_ctrl_t::release_level()
{
    for (void* at = map_objects.first(); at; at = map_objects.next(at))
        item_ref_reset(&static_cast<map_object_t*>(at)->item);
    map_objects.remove_all();
    host->mem_sys_free(goal_block);
    goal_block = nullptr;
    animal_results = nullptr;
    for (u8*& awards : bonus_awards) awards = nullptr;
    host->mem_sys_free(checkpoints);
    checkpoints = nullptr;
    checkpoint_count = 0;
    next_checkpoint = 0;
    for (void* at = markers.first(); at; at = markers.next(at))
        item_ref_reset(&static_cast<level_marker_t*>(at)->item);
    markers.remove_all();
    for (void* at = score_labels.first(); at; at = score_labels.next(at))
        item_ref_reset(&static_cast<score_label_t*>(at)->item);
    score_labels.remove_all();
}

// ---- The load -----------------------------------------------------------------------------------

void level_ctrl_t::load_mission(const def_pool_t* mission, const char* file)
{
    if (!mission) return;
    // The context's "last_mission" receives a copy of the mission: what restart_last_mission
    // puts back, and what the level is built from once its numbers are checked, so that the
    // file's own pool stays as the file says.
    def_obj_t* context = game_get_context();
    def_obj_t* last = context ? context->find("last_mission", -1, true) : nullptr;
    if (last) {
        last->clear();
        if (mission->list_to(last) != mission->count()) last = nullptr;
    }
    if (pprofile_t* profile = game_get_profile())
        if (def_obj_t* ammo = profile->get_object("temp_ammo")) ammo->clear();

    {
        res_lock_t game_defs(game_defs_path, def_flags);
        game_splash_text("@@sp_loading@@", true);
        if (!game_defs.data) {
            error("cannot load %s", game_defs_path);
        } else if (!last) {
            error("cannot copy %s to check its values; the level is not built", file);
        } else {
            (void)mission_check_values(this, last, file);
            build_level(last, game_defs.get<def_pool_t>());
        }
    }
    finish_by_game_type();
}

// The level from the area to the containers, one step after the other; nothing of it when the
// area's name is unusable. The steps the level's parts have no behaviour for yet are marked
// where they stand.
void level_ctrl_t::build_level(const def_pool_t* mission, const def_pool_t* defs)
{
    const mission_sections_t s = {mission->find("general"),         mission->find("goals"),
                                  mission->find("animals"),         mission->find("script_points"),
                                  mission->find("start_positions"), mission->find("containers"),
                                  mission->find("trails"),          mission->find("checkpoints"),
                                  mission->find("ambient_animals")};
    game_bridge_t* bridge = game_world_bridge(proc);
    level_area_t area{};
    if (!choose_area(s.general, defs, &area)) return;
    load_area_grass(area.def, bridge);
    spawn_map(area, bridge);
    if (env_processor_t* env = environment_of(bridge)) env->apply_clip_distances();
    set_map_purge_period(bridge);
    setup_weather(s.general, area);
    spawn_avatar(area, s.start_positions);
    load_animals(area, s, defs);
    // The goals are sized by the animals, so they come after them.
    setup_goals(s.goals, defs->find("species"));
    load_ambient_animals(area.def, s.ambient_animals);
    game_splash_text("@@sp_loading4@@", true);   // the trails' step, shown again when there are trails
    load_trails(s.trails, defs->find("species"));
    place_checkpoints(s.checkpoints);
    place_containers(s.containers);
    game_splash_text("@@sp_loading7@@", true);
}

// The area the mission's "general" names, from the game definitions or the defaults, noted in
// the context; false (reported) when the name is unusable.
bool level_ctrl_t::choose_area(const def_obj_t* general, const def_pool_t* defs, level_area_t* area)
{
    def_obj_t* context = game_get_context();
    const char* area_name = text_of(general, "area", "");
    // An area name is one plain word: it picks an object of "map_areas" and names a folder below
    // "/maps" (mission_area_name_ok).
    if (!mission_area_name_ok(area_name)) {
        error("unusable area name \"%s\"", area_name);
        return false;
    }
    if (context) (void)context->set_value("area", area_name);
    area->def = mission_area(defs, area_name);
    if (area->def) {
        strncpy_term(area->folder, text_of(area->def, "path", ""), sizeof area->folder);
        strncpy_term(area->avatar, text_of(area->def, "avatar", ""), sizeof area->avatar);
        area->interactive = area->def->get_bool("interactive", false);
        area->weather = !area->def->get_bool("weather_off", false);
        strncpy_term(area->display, text_of(area->def, "name", ""), sizeof area->display);
    } else {
        std::snprintf(area->folder, sizeof area->folder, "/maps/%s", area_name);
        // Neither an area nor a map folder of that name: said once, instead of a message for
        // every file of the folder that the level would go on to miss.
        vfs_stat_t info{};
        if (host->vfs_stat(area->folder, &info) != 0 || !(info.mode & vfs_mode_dir)) {
            error("no area \"%s\" in map_areas and no map folder %s", area_name, area->folder);
            return false;
        }
        strncpy_term(area->avatar, default_avatar, sizeof area->avatar);
        area->interactive = true;
        area->weather = true;
        strncpy_term(area->display, area_name, sizeof area->display);
    }
    if (context) {
        (void)context->set_value("area_name", area->display);
        (void)context->set_value("mission_name", text_of(general, "name", unnamed_mission));
    }
    return true;
}

// The area's map script: a hunt with its HUD and a black flash when the area is interactive,
// else a scene. bridge is the world's, null when it has none.
void level_ctrl_t::spawn_map(const level_area_t& area, game_bridge_t* bridge)
{
    char script[level_path_size + 16];
    std::snprintf(script, sizeof script, "%s/world.esc", area.folder);
    game_splash_text("@@sp_loading0@@", true);
    message("spawning map script %s", script);
    game_world_t* world = game_world_of(proc);
    if (area.interactive) {
        if (world) (void)world->spawn_script(area.folder, script, bridge_mode_hunt);
        if (bridge) {
            (void)bridge->get_hud(true);
            if (ghudhdl_t* hud = ghudhdl_of(bridge)) hud->show(true);
            bridge->flash_color(flash_opaque_black, -1.0f, -1.0f);
        }
    } else if (world) {
        (void)world->spawn_script(area.folder, script, bridge_mode_scene);
    }
}

// The map script's map purges what it has not drawn for level_map_purge_period.
void level_ctrl_t::set_map_purge_period(game_bridge_t* bridge)
{
    if (c_item_t* map_item = bridge ? bridge->get(slot_map_script) : nullptr) {
        if (auto* map = static_cast<entity_base_t*>(cache_item_lock(map_item))) {
            (void)world_map_set_purge_period(map, level_map_purge_period);
            cache_item_unlock(map_item);
        }
    }
}

void level_ctrl_t::setup_weather(const def_obj_t* general, const level_area_t& area)
{
    weather.on = area.weather;
    if (area.weather) {
        game_splash_text("@@sp_loading1@@", true);
        load_weather(general, area.def);
    }
}

void level_ctrl_t::spawn_avatar(const level_area_t& area, const def_obj_t* start_positions)
{
    game_world_t* world = game_world_of(proc);
    if (area.avatar[0] && world && world->spawn_avatar(area.avatar)) place_avatar(start_positions);
}

// The AI environment reads the map's navigation, and with animals the map's areas, the
// mission's script points, its dangerous-animals switch and the animals themselves, which find
// their species in the game definitions. A level without an AI environment loads none of them.
// Each failure is reported where it happens; the level goes on without.
void level_ctrl_t::load_animals(const level_area_t& area, const mission_sections_t& s, const def_pool_t* defs)
{
    ai_environment_t* ai = ai_environment_of(game_world_bridge(proc));
    game_splash_text("@@sp_loading2@@", true);
    if (ai) (void)ai->load_sectors(area.folder);
    if (objects_in(s.animals) <= 0) return;
    char path[level_path_size + 16];
    std::snprintf(path, sizeof path, "%s/areas.ai", area.folder);
    if (ai) (void)ai->load_areas(path);
    game_splash_text("@@sp_loading3@@", true);
    if (ai) {
        if (s.script_points && ai->load_script_points(s.script_points))
            message("%u script points loaded", ai->script_points.count);
        ai->set_dangerous_animals(s.general && s.general->get_bool("dangerous_animals", false) ? 1 : 0);
        ai->create_animals(s.animals, defs);
    }
}

void level_ctrl_t::place_checkpoints(const def_obj_t* section)
{
    if (objects_in(section) > 0) {
        game_splash_text("@@sp_loading5@@", true);
        load_checkpoints(section);
    }
}

void level_ctrl_t::place_containers(const def_obj_t* section)
{
    if (objects_in(section) > 0) {
        game_splash_text("@@sp_loading6@@", true);
        load_containers(section);
    }
}

// The weather definition, the wind and the starting hour, for the environment to load.
void level_ctrl_t::load_weather(const def_obj_t* general, const def_obj_t* area)
{
    const def_obj_t* weathers = area ? area->find("weather") : nullptr;
    const def_obj_t* chosen = weathers ? weathers->find(text_of(general, "weather", "clear")) : nullptr;
    if (!chosen && weathers) chosen = weathers->get(0);
    strncpy_term(weather.weather, chosen ? chosen->get_name() : "", sizeof weather.weather);

    vec3 wind(0.0f, 0.0f, 0.0f);
    if (!general || !general->get_point("wind_dir", &wind.x)) wind = vec3(0.0f, 0.0f, 0.0f);
    if (wind.x * wind.x + wind.y * wind.y + wind.z * wind.z < random_wind_below)
        wind = ypr_2_cartes(vec3(0.0f, 360.0f * host->sys_rand(), 0.0f));
    weather.wind = wind;
    env_processor_t* env = environment_of(game_world_bridge(proc));
    if (env) env->load_params(area, chosen, wind);

    // An hour whose whole part is -1 means "the weather's own", and failing that value 7, noon.
    // The mission's hour was checked with the mission, and is read as every screen reads it; the
    // weather's is checked here.
    f32 hour = mission_time_hour(general, -1.0f);
    if (std::trunc(hour) == -1.0f) {
        const char* own = chosen ? chosen->get_dvalue("default_time", "-1") : "-1";
        const f32 read = v_atof(own);
        hour = mission_start_hour(read);
        if (!(hour == read))
            warning("%s: map_areas.%s.weather.%s.default_time = %s is out of range; %g is used", game_defs_path,
                    text_of(general, "area", ""), chosen->get_name(), own, static_cast<f64>(hour));
        if (std::trunc(hour) == -1.0f) hour = default_hour;
    }
    weather.hour = hour;
    if (env) env->set_time_of_day(hour);
}

// At the first start position of the mission, else the area's first player start, else the
// origin facing yaw 0. An avatar with a body stands it on the ground there.
void level_ctrl_t::place_avatar(const def_obj_t* start_positions)
{
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* avatar_item = bridge ? bridge->get(slot_avatar) : nullptr;
    auto* locked = static_cast<entity_base_t*>(cache_item_lock(avatar_item));
    if (!locked) return;
    auto* avatar = dynamic_cast<object_e*>(locked);
    if (!avatar) {
        cache_item_unlock(avatar_item);
        return;
    }
    vec3 at(0.0f, 0.0f, 0.0f), angles(0.0f, 0.0f, 0.0f);
    const vptrlist_node_t* start = bridge->player_starts.first();
    const object_e* marker = start ? dynamic_cast<const object_e*>(entity_of(static_cast<c_item_t*>(start->data))) : nullptr;
    if (const def_obj_t* first = start_positions ? start_positions->get(0) : nullptr) {
        vec3 facing(0.0f, 0.0f, -1.0f);
        if (!first->get_point("position", &at.x)) at = vec3(0.0f, 0.0f, 0.0f);
        if (!first->get_point("orientation", &facing.x)) facing = vec3(0.0f, 0.0f, -1.0f);
        angles = cartes_2_ypr(facing);
    } else if (marker) {
        at = marker->position;
        angles = marker->angles;
    }
    if (auto* placement = dynamic_cast<avatar_placement_t*>(locked)) {
        placement->place_avatar(at, angles);
    } else {
        avatar->position = at;
        avatar->angles = angles;
    }
    cache_item_unlock(avatar_item);
}

// The test range's controller takes the hunter's use; in every game but the hunts and the
// test range the time of day stands still.
void level_ctrl_t::finish_by_game_type()
{
    if (game_type >= 1 && game_type <= 5) return;
    if (game_type == game_type_test_range) {
        (void)add_map_object(item, &controller_activatable, level_test_range_hint, 0);
        return;
    }
    if (env_processor_t* env = environment_of(game_world_bridge(proc))) env->time_frozen = true;
}

// ---- Goals ---------------------------------------------------------------------------------------

void level_ctrl_t::setup_goals(const def_obj_t* goals, const def_obj_t* species)
{
    reset_shot_state();
    if (game_type == game_type_minigame) {
        start_minigame_clock();
        return;
    }
    count_animals();
    switch_bonus_rows(goals);
    allocate_goal_block();
    fill_goal_slots(goals, species);
    warn_distance = goals ? goals->get_int("warn_distance", 0) : 0;
    time_left = 0.0f;
}

void level_ctrl_t::reset_shot_state()
{
    shot_open = 0;
    hit_code = level_hit_none;
    goals_accomplished = 0;
    bag_count = 0;
    score = 0;
    close_shot = 0;
    minigame_hit_counted = 0;
    shots = 0;
    hits = 0.0f;
    targets_appeared = 0;
    target_points = 0;
    target_distance = 0.0f;
    sniper_distance = level_no_distance;
}

// A mini game runs on the context's base time, and each hit adds its shot time.
void level_ctrl_t::start_minigame_clock()
{
    const def_obj_t* context = game_get_context();
    minigame_clock_running = 1;
    time_left = context ? context->get_real("minigame_base_time", 0.0f) : 0.0f;
    minigame_shot_time = context ? context->get_real("minigame_shot_time", 0.0f) : 0.0f;
}

// The animals the AI environment lists when the goals are set up; a level without one has none.
void level_ctrl_t::count_animals()
{
    game_bridge_t* bridge = game_world_bridge(proc);
    const auto* environment =
        bridge ? dynamic_cast<const ai_environment_t*>(entity_of(bridge->get(slot_ai_environment))) : nullptr;
    animal_count = environment ? static_cast<i32>(environment->animal_count) : 0;
}

// The rows the goals switch on with "bonus_<key>" (and their "bonus_<key>_param"); the tagged
// animal and the checkpoints always count.
void level_ctrl_t::switch_bonus_rows(const def_obj_t* goals)
{
    for (bonus_row_t& row : bonus_rows) row = bonus_row_t{};
    for (const switchable_row_t& r : switchable_rows) {
        char key[64];
        std::snprintf(key, sizeof key, "bonus_%s", level_goal_table[r.row].key);
        if (!goals || !goals->get_bool(key, false)) continue;
        bonus_rows[r.row].kind = r.kind;
        std::snprintf(key, sizeof key, "bonus_%s_param", level_goal_table[r.row].key);
        if (r.param) bonus_rows[r.row].param = goals->get_int(key, 0);
    }
    bonus_rows[goal_row_tagged_animal].kind = bonus_per_animal;
    bonus_rows[goal_row_checkpoint].kind = bonus_per_level;
}

// One zeroed block: the animal results, then row by row the award bytes. Without memory the
// rows are switched off and no animal counts (reported).
void level_ctrl_t::allocate_goal_block()
{
    host->mem_sys_free(goal_block);
    goal_block = nullptr;
    animal_results = nullptr;
    for (u8*& awards : bonus_awards) awards = nullptr;
    u32 per_animal = 0, per_level = 0;
    for (const bonus_row_t& row : bonus_rows) {
        per_animal += row.kind == bonus_per_animal ? 1 : 0;
        per_level += row.kind == bonus_per_level ? 1 : 0;
    }
    const u32 count = static_cast<u32>(animal_count);
    const u32 size = (per_animal + sizeof(animal_result_t)) * count + per_level + 1;
    goal_block = static_cast<u8*>(host->mem_sys_alloc(size));
    if (!goal_block) {
        error("cannot allocate the goal block (%u bytes)", size);
        for (bonus_row_t& row : bonus_rows) row = bonus_row_t{};
        animal_count = 0;
    } else {
        std::memset(goal_block, 0, size);
        animal_results = reinterpret_cast<animal_result_t*>(goal_block);
        u8* next = goal_block + sizeof(animal_result_t) * count;
        for (i32 r = 0; r < level_goal_row_count; ++r) {
            if (bonus_rows[r].kind == bonus_off) continue;
            bonus_awards[r] = next;
            next += bonus_rows[r].kind == bonus_per_animal ? count : 1;
        }
    }
}

// The trophy slots the goals fill from the species; a level without a slot in use has its goals
// from the start.
void level_ctrl_t::fill_goal_slots(const def_obj_t* goals, const def_obj_t* species)
{
    for (goal_slot_t& slot : goal_slots) slot = goal_slot_t{};
    bool slot_used = false;
    for (i32 i = 0; goals && i < level_goal_slot_count; ++i) {
        const char* wanted = goals->get_value(slot_keys[i]);
        if (!wanted || !wanted[0]) continue;
        goal_slot_t& slot = goal_slots[i];
        if (std::strcmp(wanted, "*") == 0) {
            slot.species = -1;
            strncpy_term(slot.empty_icon, joker_icon, sizeof slot.empty_icon);
            strncpy_term(slot.full_icon, joker_icon, sizeof slot.full_icon);
        } else if (const def_obj_t* kind = species ? species->find(wanted) : nullptr) {
            slot.species = kind->get_int("index", -2);
            strncpy_term(slot.empty_icon, text_of(kind, "slot_empty", ""), sizeof slot.empty_icon);
            strncpy_term(slot.full_icon, text_of(kind, "slot_full", ""), sizeof slot.full_icon);
        } else {
            warning("unknown species \"%s\" in goal %s", wanted, slot_keys[i]);
            continue;
        }
        slot_used = slot_used || slot.species != -2;
    }
    goals_accomplished = slot_used ? 0 : 1;
}

// ---- Checkpoints and containers -----------------------------------------------------------------

void level_ctrl_t::load_checkpoints(const def_obj_t* section)
{
    host->mem_sys_free(checkpoints);
    checkpoints = nullptr;
    checkpoint_count = 0;
    next_checkpoint = 0;
    const i32 count = objects_in(section);
    if (count <= 0) return;
    // The array, then every message with its terminating zero.
    size_t size = sizeof(checkpoint_t) * static_cast<size_t>(count);
    for (i32 i = 0; i < count; ++i) size += std::strlen(text_of(section->get(i), "message", "")) + 1;
    auto* block = static_cast<u8*>(host->mem_sys_alloc(size));
    if (!block) {
        error("cannot allocate %d checkpoints (%zu bytes)", count, size);
        return;
    }
    std::memset(block, 0, size);
    checkpoints = reinterpret_cast<checkpoint_t*>(block);
    char* text = reinterpret_cast<char*>(block + sizeof(checkpoint_t) * static_cast<size_t>(count));
    for (i32 i = 0; i < count; ++i) {
        const def_obj_t* source = section->get(i);
        checkpoint_t& c = checkpoints[i];
        if (!source->get_point("position", &c.position.x)) c.position = vec3(0.0f, 0.0f, 0.0f);
        const char* message_text = text_of(source, "message", "");
        const size_t length = std::strlen(message_text);
        std::memcpy(text, message_text, length + 1);
        c.message = text;
        text += length + 1;
        c.reached = 0;
        c.no_score = source->get_bool("no_score", false) ? 1 : 0;
        const f32 radius = std::fmax(source->get_real("diameter", 0.0f) * 0.5f, level_checkpoint_min_radius);
        c.radius_sq = radius * radius;
    }
    checkpoint_count = static_cast<u32>(count);
    message("%u checkpoints", checkpoint_count);
}

void level_ctrl_t::load_containers(const def_obj_t* section)
{
    res_lock_t types(containers_path, def_flags);
    const auto* defs = types.get<def_pool_t>();
    if (!defs) {
        error("cannot load %s", containers_path);
        return;
    }
    game_world_t* world = game_world_of(proc);
    for (i32 i = 0; i < objects_in(section); ++i) {
        const char* type = text_of(section->get(i), "type", "");
        const def_obj_t* kind = type[0] ? defs->find(type) : nullptr;
        if (!kind) {
            warning("unknown container type \"%s\"", type);
            continue;
        }
        const char* script = text_of(kind, "script", "");
        c_item_t* made = world ? world->clone_block(script) : nullptr;
        if (!made) {
            error("cannot clone/init %s", script);
            continue;
        }
        // The new container takes the mission's container object; a refusal is reported there.
        if (edit_container_t* container = edit_container_of(static_cast<entity_base_t*>(made->data)))
            (void)container->set_container(section->get(i), defs);
    }
}

// ---- Restart --------------------------------------------------------------------------------------

bool level_ctrl_t::restart_last_mission()
{
    def_obj_t* context = game_get_context();
    const def_obj_t* last = context ? context->find("last_mission", -1, false) : nullptr;
    def_pool_t* dpool = game_get_dpool();
    if (!last || !dpool) return false;
    dpool->clear();
    (void)last->list_to(dpool);
    if (pprofile_t* profile = game_get_profile()) {
        if (def_obj_t* trophies = profile->get_object("temp_trophies")) trophies->clear();
        (void)profile->save();
    }
    host->cmd_execute("start");
    return true;
}

// ---- Markers and map objects -------------------------------------------------------------------

level_marker_t* level_ctrl_t::add_marker(const vec3& position, const char* name, u8 group, c_item_t* marked)
{
    auto* marker = static_cast<level_marker_t*>(markers.append());
    if (!marker) return nullptr;
    marker->position = position;
    strncpy_term(marker->name, name ? name : "", sizeof marker->name);
    marker->group = group;
    marker->item = marked;
    marker->view_id = 0;
    if (marked) host->ci_inc_refs(marked);
    return marker;
}

void level_ctrl_t::remove_marker(level_marker_t* marker)
{
    if (!marker) return;
    item_ref_reset(&marker->item);
    markers.remove(marker);
}

void level_ctrl_t::remove_markers(u8 group)
{
    for (void* at = markers.first(); at;) {
        auto* marker = static_cast<level_marker_t*>(at);
        at = markers.next(at);
        if (marker->group == group) remove_marker(marker);
    }
}

void level_ctrl_t::visit_markers(map_marker_visitor_t& visitor)
{
    for (void* at = markers.first(); at; at = markers.next(at)) {
        auto* marker = static_cast<level_marker_t*>(at);
        visitor.visit({marker->position, marker->name, marker->group, marker->item, &marker->view_id});
    }
}

bool level_ctrl_t::add_mark(const vec3& position, const char* icon, u8 kind)
{
    return add_marker(position, icon, kind, nullptr) != nullptr;
}

map_object_t* level_ctrl_t::add_map_object(c_item_t* usable, activatable_getter_fn getter, i32 hint, i32 user)
{
    if (!usable || !getter) return nullptr;
    auto* entry = static_cast<map_object_t*>(map_objects.append());
    if (!entry) {
        error("cannot list map object (icon %d)", hint);
        return nullptr;
    }
    entry->item = usable;
    host->ci_inc_refs(usable);
    entry->getter = getter;
    entry->priority = -level_no_distance;
    entry->hint = hint;
    entry->user = user;
    return entry;
}

c_item_t** level_ctrl_t::add_usable(c_item_t* usable, activatable_getter_fn getter, i32 hint, i32 user)
{
    map_object_t* entry = add_map_object(usable, getter, hint, user);
    return entry ? &entry->item : nullptr;
}

void level_ctrl_t::add_map_marker(const vec3& position, const char* icon, u8 group)
{
    (void)add_marker(position, icon, group, nullptr);
}

i32 map_object_compare(f32 first, f32 second)
{
    if (first == second) return 0;
    if (first < 0.0f) return 1;
    if (second < 0.0f) return -1;
    // The sign of the difference truncated to an integer, without converting it: squared
    // distances of far vehicles do not fit an integer.
    const f32 difference = first - second;
    return difference >= 1.0f ? 1 : (difference <= -1.0f ? -1 : 0);
}

void level_ctrl_t::refresh_map_objects()
{
    const bool usable_now = avatar_uses_things();
    for (void* at = map_objects.first(); at;) {
        auto* entry = static_cast<map_object_t*>(at);
        at = map_objects.next(at);
        if (!entry->item) {
            map_objects.remove(entry);
            continue;
        }
        if (!usable_now) {
            entry->priority = -1.0f;
            continue;
        }
        auto* entity = static_cast<entity_base_t*>(cache_item_lock(entry->item));
        activatable_t* usable = entity ? entry->getter(entity) : nullptr;
        if (usable) entry->priority = static_cast<f32>(usable->use_priority(entry->user));
        if (entity) cache_item_unlock(entry->item);
    }
    order_map_objects();
}

const hunter_aim_t* level_ctrl_t::avatar_hands() const
{
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* avatar = bridge ? bridge->get(slot_avatar) : nullptr;
    return avatar ? dynamic_cast<const hunter_aim_t*>(static_cast<entity_base_t*>(avatar->data)) : nullptr;
}

// An avatar without a hunter's hands (a camera, a stand-in) uses what it is offered.
bool level_ctrl_t::avatar_uses_things() const
{
    const hunter_aim_t* hands = avatar_hands();
    return !hands || hands->uses_things();
}

// Each record moves in front of the run of records before it that compare greater, nearest
// first: records that compare equal never pass each other.
void level_ctrl_t::order_map_objects()
{
    void* at = map_objects.first();
    if (at) at = map_objects.next(at);
    while (at) {
        void* following = map_objects.next(at);
        const f32 priority = static_cast<const map_object_t*>(at)->priority;
        void* before = nullptr;
        for (void* p = map_objects.prev(at); p; p = map_objects.prev(p)) {
            if (map_object_compare(static_cast<const map_object_t*>(p)->priority, priority) <= 0) break;
            before = p;
        }
        if (before) map_objects.move_before(at, before);
        at = following;
    }
}

void level_ctrl_t::poll_first_map_object()
{
    auto* first = static_cast<map_object_t*>(map_objects.first());
    if (!first || first->priority < 0.0f || !first->item) return;
    c_item_t* usable_item = first->item;
    const i32 user = first->user;
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(usable_item));
    if (!entity) return;
    if (activatable_t* usable = first->getter(entity)) usable->activated(user);
    cache_item_unlock(usable_item);
}

// ---- Usable controller --------------------------------------------------------------------------

f64 level_ctrl_t::use_priority(i32)
{
    return 5000.0;
}

void level_ctrl_t::activated(i32)
{
    ghudhdl_t* hud = hud_for("activated");
    if (!hud) return;
    if (test_range_t* range = test_range_of(game_world_bridge(proc))) range->clear_targets();
    hud->message("@@g_lc_targetscleared@@", -1.0f);
}
