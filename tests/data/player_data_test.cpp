// The hunter's data as the build writes it into the data folder, read back through the engine's
// own readers: player.def and every sound it names, the body's behaviour file, model and
// animations (names, the "camera" bone, root travel, eye heights), the scripts and materials he
// names, the hunt area of game.def with its map and player start, and the walking-test grounds
// of the map builder. A data file that loses a name the hunter looks up fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "render/pba_inst.h"
#include "render/pba_item.h"
#include "tests/data/shipped_data.h"
#include "tests/support/psm_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/esc_block.h"
#include "tolv/material.h"
#include "tolv/matter_db.h"
#include "tools/map_writer.h"
#include "world/map/map_chunks.h"
#include "world/map/map_e.h"
#include "world/map/map_items.h"
#include "world/physics/map_collide.h"

namespace {

// The folders of the built data folder that hold the hunter's files.
constexpr const char* shipped_folders[] = {"defs", "scripts", "models", "sounds", "maps/demo_hunt", "materials", "ui"};

// The body behaviours the hunter looks up, in his order, then those of mounting and dismounting.
constexpr const char* body_behaviors[] = {
    "walk",       "walk1",       "walk2",        "walk3",           "backwalk",         "stand",
    "run",        "run1",        "run2",         "run3",            "crouch",           "crouch_idle",
    "crawl",      "crawl_idle",  "strafe_left",  "strafe_right",    "run_strafe_left",  "run_strafe_right",
    "death",      "photopose",   "crouch_back",  "crawl_back",      "atv_on",           "atv_off",
    "horse_on",   "horse_off"};

// The voice events, in the hunter's order.
constexpr const char* voice_events[] = {"hit",           "miss",          "cheat",           "hit_animal",
                                        "hit_animal_vitals", "hit_animal_heart", "hit_animal_lung",
                                        "hit_animal_spine",  "hit_animal_head",  "action",      "attacked",
                                        "monster",       "small",         "trail",           "trophy"};

class player_data_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        copy_shipped_folders(data_dir, shipped_folders);
        if (HasFatalFailure()) return;
    }

    // A definition file of the data folder, read whole; asserts that it reads.
    void read_def(const char* path, def_pool_t* pool)
    {
        const std::string text = read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        ASSERT_TRUE(pool->read_from(text.data(), static_cast<i32>(text.size()), path)) << path;
    }
};

// Every "sound" value below the object, in the order met.
void collect_sounds(const def_obj_t* obj, std::vector<std::string>* out)
{
    for (const def_key_t& k : obj->keys)
        if (std::string(k.name.c_str()).rfind("sound", 0) == 0) out->push_back(k.value.c_str());
    for (i32 i = 0; i < obj->count(); ++i) collect_sounds(obj->get(i), out);
}

// A sound list: at least one numbered "sound" key, sound00 first.
bool has_sounds(const def_obj_t* obj)
{
    return obj && obj->get_value("sound", 0) != nullptr;
}

TEST_F(player_data_t, player_def_holds_every_section_and_name_the_hunter_reads)
{
    def_pool_t pool;
    read_def("/defs/player.def", &pool);
    ASSERT_EQ(matter_db_request(), 1);
    for (const char* table : {"footsteps", "touches00"}) {
        SCOPED_TRACE(table);
        const def_obj_t* t = pool.find(table);
        ASSERT_NE(t, nullptr);
        EXPECT_GT(t->count(), 0);
        for (i32 i = 0; i < t->count(); ++i) {
            EXPECT_GE(matter_name2idx(t->get(i)->get_name()), 0) << t->get(i)->get_name() << " is no matter";
            EXPECT_TRUE(has_sounds(t->get(i))) << t->get(i)->get_name();
        }
    }
    EXPECT_NE(pool.find("footsteps")->find("default"), nullptr);
    (void)matter_db_release();

    const def_obj_t* wobble = pool.find("wobble");
    ASSERT_NE(wobble, nullptr);
    for (const char* gait : {"walk", "run", "crouch", "prone"}) EXPECT_GT(wobble->get_real(gait, -1.0f), 0.0f) << gait;
    for (const char* section : {"death", "ricochet", "bullet_hit", "bullet_wood"})
        EXPECT_TRUE(has_sounds(pool.find(section))) << section;

    const def_obj_t* carcass = pool.find("carcass");
    ASSERT_NE(carcass, nullptr);
    EXPECT_GT(carcass->get_real("fadeout_time"), 0.0f);
    const std::string type = carcass->get_dvalue("attract_type", "");
    EXPECT_TRUE(type == "visual" || type == "smell") << type;
    EXPECT_NE(carcass->get_value("hunter_attached"), nullptr);
    EXPECT_GT(carcass->get_real("effect_range"), 0.0f);
    EXPECT_TRUE(carcass->get_value("attract", 0) || carcass->get_value("repell", 0));

    const def_obj_t* model = pool.find("hunters.models.model", 0);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(file_exists(model->get_dvalue("model", ""))) << model->get_dvalue("model", "");
    EXPECT_STRNE(model->get_dvalue("hat_parts", ""), "");
    const def_obj_t* camo = pool.find("hunters.camo_types.camo", 0);
    ASSERT_NE(camo, nullptr);
    EXPECT_GE(camo->get_int("look", -1), 0);
    const def_obj_t* timeouts = pool.find("hunters.voices.timeouts");
    const def_obj_t* voice = pool.find("hunters.voices.voice", 0);
    ASSERT_NE(timeouts, nullptr);
    ASSERT_NE(voice, nullptr);
    for (const char* e : voice_events) {
        EXPECT_GT(timeouts->get_real(e, -1.0f), 0.0f) << e;
        EXPECT_TRUE(has_sounds(voice->find(e))) << e;
    }
}

TEST_F(player_data_t, every_sound_the_hunter_names_decodes)
{
    def_pool_t pool;
    read_def("/defs/player.def", &pool);
    std::vector<std::string> paths = {"/sounds/player/climb_ladder.ogg", "/sounds/player/pl_crawl01.ogg",
                                      "/sounds/player/pl_crawl02.ogg"};
    for (i32 i = 0; i < pool.count(); ++i) collect_sounds(pool.get(i), &paths);
    EXPECT_GT(paths.size(), 40u);
    ASSERT_TRUE(tw_snd_init_devices());
    for (const std::string& path : std::set<std::string>(paths.begin(), paths.end())) {
        const intptr_t s = tw__snd_new(path.c_str(), 0, -1);
        EXPECT_NE(s, 0) << path;
        if (s) {
            EXPECT_GT(tw_snd_get_length(s), 0.1f) << path;
            tw_snd_delete(s);
        }
    }
}

// The body's owner: counts the footfalls ("f" text events) of channel 0.
struct footfall_counter_t : anim_event_sink_t {
    int footfalls = 0;
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override
    {
        if (kind == pba_note_info && channel == 0 && reinterpret_cast<const char*>(data)[0] == 'f') ++footfalls;
    }
};

anim_event_sink_t* counter_of(void* data)
{
    return static_cast<footfall_counter_t*>(data);
}

// The body as the hunter makes it: the behaviour file with its model and animations, one
// instance with three channels.
class player_body_t : public player_data_t {
protected:
    void SetUp() override
    {
        player_data_t::SetUp();
        psm_bind_host_for_tests();
        loader = pba_register_loader();
        owner_item = host->mm_sys_get_new_anitem(nullptr, &owner);
        inst_item = pba_inst_create("/models/hunter/hunter.pba", 0, owner_item, &counter_of, 3);
        for (const log_line_t& line : log_lines())
            EXPECT_NE(line.level, msg_error) << line.text;
        ASSERT_NE(inst_item, nullptr);
        inst = static_cast<pba_inst_t*>(inst_item->data);
        ASSERT_NE(inst->psm(), nullptr);
    }
    void TearDown() override
    {
        if (inst_item) host->ci_dec_refs(inst_item);
        if (owner_item) host->ci_dec_refs(owner_item);
        pba_unregister_loader(loader);
        player_data_t::TearDown();
    }
    pba_info_t* info() const { return static_cast<pba_info_t*>(inst->pba_item->data); }
    // Plays a behaviour on channel 0 from its start for the given time.
    void play(const char* name, double seconds)
    {
        const i32 b = info()->find_behavior(name);
        ASSERT_GE(b, 0) << name;
        ASSERT_EQ(inst->set_behavior(b, 0, true), pba_ok) << name;
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) pba_inst_update(inst_item, 1.0 / 60.0);
    }
    vec3 bone_position(const char* name) const
    {
        const i32 bone = host->psm_bone_find(inst->psm(), name);
        mat4 m;
        if (bone < 0 || !host->psm_bone_get_matrix(inst->psm(), bone, &m)) return vec3(NAN, NAN, NAN);
        return vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
    }

    i32 loader = 0;
    footfall_counter_t owner;
    c_item_t* owner_item = nullptr;
    c_item_t* inst_item = nullptr;
    pba_inst_t* inst = nullptr;
};

TEST_F(player_body_t, every_behaviour_the_hunter_looks_up_exists_and_the_eye_has_its_bone)
{
    for (const char* name : body_behaviors) EXPECT_GE(info()->find_behavior(name), 0) << name;
    EXPECT_GE(host->psm_bone_find(inst->psm(), "camera"), 0);
    // The weapon attachments and the parts player.def names exist too.
    for (const char* bone : {"r_hand", "l_hand", "back", "hip"}) EXPECT_GE(host->psm_bone_find(inst->psm(), bone), 0) << bone;
    EXPECT_EQ(inst->psm()->part_count, 10u);
}

// Root travel per second, model frame (the body faces -z), over the middle half of one cycle
// started on a fresh channel; the eye's height in the middle of the cycle; the footfalls ("f"
// events) of the whole cycle.
struct travel_case_t {
    const char* name;
    float cycle;           // seconds
    float x, z;            // units per second, within 15 %
    float eye_min, eye_max;
    int footfalls;
};
const travel_case_t travel_cases[] = {
    {"walk", 1.0f, 0, -75, 80, 100, 2},          {"run", 0.7f, 0, -180, 80, 100, 2},
    {"backwalk", 1.2f, 0, 50, 80, 100, 2},       {"strafe_left", 1.0f, -60, 0, 80, 100, 2},
    {"strafe_right", 1.0f, 60, 0, 80, 100, 2},   {"run_strafe_right", 0.7f, 120, 0, 80, 100, 2},
    {"stand", 1.0f, 0, 0, 85, 95, 0},            {"crouch", 1.2f, 0, -40, 55, 75, 2},
    {"crouch_idle", 1.0f, 0, 0, 55, 75, 0},      {"crouch_back", 1.2f, 0, 30, 55, 75, 2},
    {"crawl", 1.5f, 0, -20, -5, 35, 2},          {"crawl_idle", 1.0f, 0, 0, -5, 35, 0},
    {"crawl_back", 1.5f, 0, 15, -5, 35, 2},
};

TEST_F(player_body_t, root_travel_eye_height_and_footfalls_fit_the_gait)
{
    for (const travel_case_t& c : travel_cases) {
        SCOPED_TRACE(c.name);
        inst->reset_channel(0);
        owner.footfalls = 0;
        const int frames = static_cast<int>(std::lround(c.cycle * 60.0f));   // at 1/60 s
        play(c.name, 0.0);
        vec3 d;
        for (int f = 0; f < frames / 4; ++f) pba_inst_update(inst_item, 1.0 / 60.0);
        host->psm_get_move_delta(inst->psm(), &d);
        for (int f = frames / 4; f < frames / 2; ++f) pba_inst_update(inst_item, 1.0 / 60.0);
        const vec3 eye = bone_position("camera");
        for (int f = frames / 2; f < 3 * frames / 4; ++f) pba_inst_update(inst_item, 1.0 / 60.0);
        host->psm_get_move_delta(inst->psm(), &d);
        const float seconds = static_cast<float>(3 * frames / 4 - frames / 4) / 60.0f;
        EXPECT_NEAR(d.x / seconds, c.x, std::fabs(c.x) * 0.15f + 1.0f);
        EXPECT_NEAR(d.y / seconds, 0.0f, 1.0f);
        EXPECT_NEAR(d.z / seconds, c.z, std::fabs(c.z) * 0.15f + 1.0f);
        EXPECT_GE(eye.y, c.eye_min);
        EXPECT_LE(eye.y, c.eye_max);
        for (int f = 3 * frames / 4; f < frames - 1; ++f) pba_inst_update(inst_item, 1.0 / 60.0);
        EXPECT_EQ(owner.footfalls, c.footfalls);
    }
}

// Death lays the body down and holds it there; another posture's gait starts after the
// transition into that posture.
TEST_F(player_body_t, death_stays_down_and_a_posture_change_passes_through_a_transition)
{
    play("death", 2.5);
    EXPECT_LT(bone_position("camera").y, 35.0f);
    inst->reset_channel(0);
    play("walk", 0.5);
    const i32 crawl = info()->find_behavior("crawl");
    ASSERT_EQ(inst->set_behavior(crawl, 0, true), pba_ok);
    EXPECT_EQ(inst->channels[0].current->kind, pba_node_transition);
    for (int f = 0; f < 36; ++f) pba_inst_update(inst_item, 1.0 / 60.0);
    ASSERT_EQ(inst->channels[0].current->kind, pba_node_main);
    EXPECT_EQ(inst->channels[0].current->behavior, crawl);
}

// The scripts the hunter and his level name: each reads, and its entities are of the classes
// the game registers for them.
TEST_F(player_data_t, the_hunters_scripts_read_and_name_their_classes)
{
    struct script_case_t { const char* path; std::vector<std::string> classes; };
    const script_case_t cases[] = {
        {"/scripts/profiles/player.esc", {"actors.hunter"}},
        {"/scripts/decals/shadow.esc", {"decals.wrap"}},
        {"/maps/demo_hunt/world.esc",
         {"world.map", "player_start", "player_start", "player_start", "psm.server", "env.no_weather_area",
          "plants.server", "ai.polygon", "ai.area_editor", "ai.area_editor", "ai.area_editor", "ai.area_editor"}},
    };
    for (const script_case_t& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string text = read_file(c.path);
        esc_block_t* block = esc_block_t::parse(text.data(), text.size(), c.path);
        ASSERT_NE(block, nullptr);
        std::vector<std::string> classes;
        for (const esc_node_t& e : block->entities) classes.emplace_back(e.class_name.c_str());
        delete block;
        EXPECT_EQ(classes, c.classes);
    }
}

// Every view id "/ui/ghud.esc" must give the HUD handler, each once.
TEST_F(player_data_t, the_hud_layout_holds_every_view_of_the_hud)
{
    const std::string text = read_file("/ui/ghud.esc");
    esc_block_t* block = esc_block_t::parse(text.data(), text.size(), "/ui/ghud.esc");
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->entities[0].class_name.c_str(), "ui.handler.ingame.hud");
    std::multiset<int> ids;
    std::vector<const esc_node_t*> pending;
    for (size_t i = 1; i < block->entities.size(); ++i) pending.push_back(&block->entities[i]);
    while (!pending.empty()) {
        const esc_node_t* n = pending.back();
        pending.pop_back();
        for (const esc_value_t& v : n->values)
            if (std::string(v.key.c_str()) == "id") ids.insert(std::atoi(v.value.c_str()));
        for (const esc_node_t& child : n->children) pending.push_back(&child);
    }
    delete block;
    for (int id : {5,   6,   11,  30,  31,  40,  60,  70,  80,  85,  86,  87,  88,  100, 110, 120, 130, 201, 300,
                   301, 302, 400, 410, 420, 500, 501, 502, 610, 620, 630, 640, 650, 655, 660, 700, 701, 702, 703,
                   704, 800, 801})
        EXPECT_EQ(ids.count(id), 1u) << "view " << id;
}

TEST_F(player_data_t, the_materials_the_hunter_names_read)
{
    for (const char* path : {"/materials/ui/icon/m_hunter.mat", "/materials/ui/white.mat", "/materials/decals/shadow.mat"}) {
        SCOPED_TRACE(path);
        def_pool_t pool;
        read_def(path, &pool);
        material_t m{};
        EXPECT_TRUE(material_read(&pool, path, &m));
    }
}

// A map folder of the data folder or of the builder, opened as the world opens it.
class player_ground_t : public player_data_t {
protected:
    void SetUp() override
    {
        player_data_t::SetUp();
        module_bind_host_table(&table);
        ASSERT_TRUE(map_items_register());
    }
    void TearDown() override
    {
        close_map();
        map_items_unregister();
        module_set_host(nullptr);
        player_data_t::TearDown();
    }
    void open_map(const char* folder)
    {
        close_map();
        ASSERT_TRUE(chunks.open(folder));
        geo = new map_e(&chunks, folder);
    }
    void open_named(const char* name)
    {
        map_source_t s;
        ASSERT_TRUE(map_named_source(name, &s));
        std::vector<map_file_t> files;
        std::string why;
        ASSERT_TRUE(map_build(s, &files, &why)) << why;
        const std::string folder = std::string("/maps/") + name;
        for (const map_file_t& f : files) write_file(folder + "/" + f.name, f.bytes);
        open_map(folder.c_str());
    }
    void close_map()
    {
        if (geo) geo->release(1);
        geo = nullptr;
        chunks.close();
    }
    // A vertical trace through (x, z) from y0 to y1: the hit point, its normal's y and its matter.
    bool trace(float x, float z, float y0, float y1, vec3* point, float* normal_y, u32* matter) const
    {
        const vec3 from(x, y0, z), to(x, y1, z);
        cd_hit_t hit;
        if (!geom_collide_segment(geo, &from, &to, &hit, point, nullptr, 0, 0)) return false;
        cd_prim_t rec;
        rec.feature = hit.feature;
        rec.parts = cd_part_matter | cd_part_plane;
        const cd_prim_t* prim = geo->get_primitive(&rec, false);
        if (!prim) return false;
        *normal_y = std::fabs(prim->plane.y);
        *matter = prim->matter;
        return true;
    }

    host_api_t table{};
    map_chunks_t chunks;
    map_e* geo = nullptr;
};

// The valley's no-weather area is round a hide on the ground ahead of the start: the ground below its
// centre lies inside its box (25 units a metre of height either way), and it stands in front of
// the start as the start faces (yaw 45 turns the view from -z towards -x), within the view's
// 45 degrees either side, off the line ahead to the grazing ground.
TEST_F(player_ground_t, the_valleys_no_weather_area_stands_on_the_ground_ahead_of_the_start)
{
    const std::string text = read_file("/maps/demo_hunt/world.esc");
    esc_block_t* block = esc_block_t::parse(text.data(), text.size(), "world.esc");
    ASSERT_NE(block, nullptr);
    vec3 start(NAN, NAN, NAN), area(NAN, NAN, NAN);
    float height = NAN;
    for (const esc_node_t& n : block->entities) {
        const std::string cls = n.class_name.c_str();
        for (const esc_value_t& v : n.values) {
            const std::string key = v.key.c_str();
            // The first start is the level's own; the later ones are the free hunt's choices.
            vec3* at = cls == "player_start" && std::isnan(start.y) ? &start
                       : cls == "env.no_weather_area"                ? &area
                                                                     : nullptr;
            if (at && key == "position") {
                EXPECT_EQ(std::sscanf(v.value.c_str(), "%f %f %f", &at->x, &at->y, &at->z), 3);
            }
            if (cls == "env.no_weather_area" && key == "height") height = std::strtof(v.value.c_str(), nullptr);
        }
    }
    delete block;
    ASSERT_FALSE(std::isnan(area.y)) << "no area";
    ASSERT_FALSE(std::isnan(start.y)) << "no start";
    ASSERT_FALSE(std::isnan(height)) << "no height";
    open_map("/maps/demo_hunt");
    vec3 ground;
    float normal_y = 0.0f;
    u32 matter = 0;
    ASSERT_TRUE(trace(area.x, area.z, 1000.0f, -1000.0f, &ground, &normal_y, &matter));
    EXPECT_LT(std::fabs(ground.y - area.y), 25.0f * height);
    const vec3 ahead(-std::sqrt(0.5f), 0.0f, -std::sqrt(0.5f));   // yaw 45 of the start
    const vec3 to_area(area.x - start.x, 0.0f, area.z - start.z);
    EXPECT_GT(to_area.dot(ahead), std::sqrt(0.5f) * to_area.length());
}

TEST_F(player_ground_t, the_hunt_area_starts_the_hunter_on_the_ground_of_its_map)
{
    def_pool_t game;
    read_def("/defs/game.def", &game);
    const def_obj_t* area = game.find("map_areas.demo_hunt");
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->get_bool("interactive", false));
    EXPECT_TRUE(file_exists(area->get_dvalue("avatar", "")));
    const std::string folder = area->get_dvalue("path", "");
    const std::string text = read_file(folder + "/world.esc");
    esc_block_t* block = esc_block_t::parse(text.data(), text.size(), "world.esc");
    ASSERT_NE(block, nullptr);
    vec3 start(NAN, NAN, NAN);
    for (const esc_node_t& n : block->entities)
        for (const esc_value_t& v : n.values)
            if (std::string(n.class_name.c_str()) == "player_start" && std::string(v.key.c_str()) == "position" &&
                std::isnan(start.y)) {   // the first start, the level's own
                EXPECT_EQ(std::sscanf(v.value.c_str(), "%f %f %f", &start.x, &start.y, &start.z), 3);
            }
    delete block;
    ASSERT_FALSE(std::isnan(start.y)) << "no player start";
    open_map(folder.c_str());
    vec3 ground;
    float normal_y = 0.0f;
    u32 matter = 0;
    ASSERT_TRUE(trace(start.x, start.z, start.y + 1000.0f, start.y - 1000.0f, &ground, &normal_y, &matter));
    EXPECT_NEAR(ground.y, start.y, 2.0f);
    EXPECT_GT(normal_y, 0.7f);   // walkable
    // Room to walk: the ground goes on 2000 units in every direction.
    for (const vec3 d : {vec3(2000, 0, 0), vec3(-2000, 0, 0), vec3(0, 0, 2000), vec3(0, 0, -2000)})
        EXPECT_TRUE(trace(start.x + d.x, start.z + d.z, 1000.0f, -1000.0f, &ground, &normal_y, &matter));
}

// Every start of every public area, the free hunt's choices as well as the level's own, stands
// above walkable ground inside the area's map window.
TEST_F(player_ground_t, every_start_of_the_public_areas_stands_above_the_ground_of_its_map)
{
    constexpr const char* wide_folders[] = {"maps/wide_hunt"};
    copy_shipped_folders(data_dir, wide_folders);
    ASSERT_FALSE(HasFatalFailure());
    def_pool_t game;
    read_def("/defs/game.def", &game);
    const def_obj_t* areas = game.find("map_areas");
    ASSERT_NE(areas, nullptr);
    int checked_areas = 0;
    for (i32 a = 0; a < areas->count(); ++a) {
        const def_obj_t* area = areas->get(a);
        if (!area->get_bool("public", false)) continue;
        SCOPED_TRACE(area->get_name());
        ++checked_areas;
        f32 lim[4] = {0, 0, 0, 0};
        ASSERT_TRUE(area->get_rect("map_lim", lim));
        const std::string folder = area->get_dvalue("path", "");
        const std::string text = read_file(folder + "/world.esc");
        esc_block_t* block = esc_block_t::parse(text.data(), text.size(), "world.esc");
        ASSERT_NE(block, nullptr);
        std::vector<vec3> starts;
        for (const esc_node_t& n : block->entities)
            for (const esc_value_t& v : n.values)
                if (std::string(n.class_name.c_str()) == "player_start" && std::string(v.key.c_str()) == "position") {
                    vec3 p;
                    EXPECT_EQ(std::sscanf(v.value.c_str(), "%f %f %f", &p.x, &p.y, &p.z), 3);
                    starts.push_back(p);
                }
        delete block;
        EXPECT_FALSE(starts.empty());
        open_map(folder.c_str());
        for (const vec3& start : starts) {
            SCOPED_TRACE(std::to_string(start.x) + " " + std::to_string(start.z));
            // Inside the map's window, whichever way its edges run (north up: z 0 at the top).
            EXPECT_GT(start.x, std::min(lim[0], lim[1]));
            EXPECT_LT(start.x, std::max(lim[0], lim[1]));
            EXPECT_GT(start.z, std::min(lim[2], lim[3]));
            EXPECT_LT(start.z, std::max(lim[2], lim[3]));
            vec3 ground;
            float normal_y = 0.0f;
            u32 matter = 0;
            ASSERT_TRUE(trace(start.x, start.z, start.y + 1000.0f, start.y - 1000.0f, &ground, &normal_y, &matter));
            // The level stands the hunter on the ground below his start: never under it.
            EXPECT_LT(ground.y, start.y + 2.0f);
            EXPECT_GT(normal_y, 0.7f);
        }
    }
    EXPECT_GE(checked_areas, 2);
}

// The builder's walking-test grounds, 800 units square, probed straight down or up.
//
//   two_matters: matter 1 | matter 2      steep: flat | rising 1.5 : 1      room: slab (underside 80,
//                x 0..400 | x 400..800          x 0..400 | x 400..800          top 130) over x 150..350,
//                                                                                z 300..500; wall x 500..540
struct ground_case_t {
    const char* map;
    const char* name;
    float x, z, y0, y1;   // the probe
    float y;              // expected hit height
    float normal_y_min, normal_y_max;
    u32 matter;
};
const ground_case_t ground_cases[] = {
    {"two_matters", "first_matter", 200, 400, 500, -500, 0, 0.99f, 1.01f, 1},
    {"two_matters", "second_matter", 600, 400, 500, -500, 0, 0.99f, 1.01f, 2},
    {"steep", "flat_part", 200, 400, 1000, -500, 0, 0.99f, 1.01f, 1},
    {"steep", "slope_too_steep", 600, 400, 1000, -500, 300, 0.5f, 0.6f, 1},
    {"room", "open_ground", 100, 100, 500, -500, 0, 0.99f, 1.01f, 1},
    {"room", "ceiling_top", 250, 400, 500, -500, 130, 0.99f, 1.01f, 10},
    {"room", "ceiling_underside", 250, 400, 10, 500, 80, 0.99f, 1.01f, 10},
    {"room", "wall_top", 520, 400, 500, -500, 300, 0.99f, 1.01f, 6},
};

TEST_F(player_ground_t, the_test_grounds_hold_their_matters_slopes_and_boxes)
{
    for (const ground_case_t& c : ground_cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.name);
        open_named(c.map);
        vec3 at;
        float normal_y = 0.0f;
        u32 matter = 0;
        ASSERT_TRUE(trace(c.x, c.z, c.y0, c.y1, &at, &normal_y, &matter));
        EXPECT_NEAR(at.y, c.y, 0.5f);
        EXPECT_GE(normal_y, c.normal_y_min);
        EXPECT_LE(normal_y, c.normal_y_max);
        EXPECT_EQ(matter, c.matter);
    }
    map_source_t s;
    EXPECT_FALSE(map_named_source("no_such_ground", &s));
}

}  // namespace

namespace {

// What the hunter and weapon previews read: two hunter models with their view keys, the rifle
// the hunter holds at a bone of his body, the showroom rifle that opens and closes with its
// "scope" bone, each public weapon's showroom model in front of the catalogue's camera, and the
// scope with its own.
TEST_F(player_body_t, the_previews_find_two_hunters_the_rifle_at_its_bone_and_the_showroom_weapon_and_scope)
{
    def_pool_t player;
    read_def("/defs/player.def", &player);
    for (i32 m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        const def_obj_t* model = player.find("hunters.models.model", m);
        ASSERT_NE(model, nullptr);
        f32 point[3];
        for (const char* key : {"view_dist", "scale", "view_rot"}) EXPECT_TRUE(model->get_point(key, point)) << key;
        EXPECT_STRNE(model->get_dvalue("hat_parts", ""), "");
        EXPECT_NE(player.find("hunters.camo_types.camo", m), nullptr);
    }
    def_pool_t equipment;
    read_def("/defs/equipment.def", &equipment);
    const def_obj_t* rifle = equipment.find("30-06_bolt");
    ASSERT_NE(rifle, nullptr);
    // "weap_cycle" offers only public weapons: both shipped weapons are.
    for (const char* name : {"30-06_bolt", "recurve"}) {
        const def_obj_t* weapon = equipment.find(name);
        ASSERT_NE(weapon, nullptr) << name;
        EXPECT_TRUE(weapon->based_on("weapon_base")) << name;
        EXPECT_TRUE(weapon->get_bool("public", false)) << name;
    }
    EXPECT_LT(std::strlen(rifle->get_dvalue("attach_bone", "")), 64u);
    EXPECT_GE(host->psm_bone_find_global(inst->psm(), rifle->get_dvalue("attach_bone", "")), 0);
    struct model_t { const char* name; const char* path; };
    const model_t models[] = {{"rifle", rifle->get_dvalue("attach_model", "")},
                              {"scope", equipment.find("scope_4x")->get_dvalue("psx", "")}};
    for (const model_t& m : models) {
        SCOPED_TRACE(m.name);
        c_item_t* item = host->_psx_alloc(m.path, 0, 0);
        ASSERT_NE(item, nullptr);
        if (std::string(m.name) == "scope") {
            EXPECT_GE(host->psm_bone_find_global(host->psm_get_info(item), "scope"), 0);
        }
        host->psm_free(item);
    }
    const std::string showroom = std::string(rifle->get_dvalue("pba_main", "")) + "/showroom/_weapon.pba";
    c_item_t* weapon = pba_inst_create(showroom.c_str(), rifle->get_int("look", 0), nullptr, nullptr, 1);
    ASSERT_NE(weapon, nullptr) << showroom;
    const char* const names[] = {"open", "close"};
    i32 found[2];
    EXPECT_TRUE(pba_resolve_behaviors(weapon, names, 2, found));
    EXPECT_GE(host->psm_bone_find_global(static_cast<pba_inst_t*>(weapon->data)->psm(), "scope"), 0);
    host->ci_dec_refs(weapon);
    // The weapon catalogue shows each public weapon's showroom model, in front of its camera.
    for (const char* name : {"30-06_bolt", "recurve"}) {
        SCOPED_TRACE(name);
        const def_obj_t* shown = equipment.find(name);
        f32 at[3] = {};
        EXPECT_TRUE(shown->get_point("view_dist", at));
        EXPECT_LT(at[2], 0.0f);
        const std::string path = std::string(shown->get_dvalue("pba_main", "")) + "/showroom/_weapon.pba";
        c_item_t* item = pba_inst_create(path.c_str(), shown->get_int("look", 0), nullptr, nullptr, 1);
        EXPECT_NE(item, nullptr) << path;
        if (item) host->ci_dec_refs(item);
    }
}

}  // namespace
