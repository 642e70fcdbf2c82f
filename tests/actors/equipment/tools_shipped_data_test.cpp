// The seven tools on the data the build ships: each entry of "/defs/equipment.def" loads without
// an error, the tree stand hangs on a demo valley pine at its "t_stand" bone, every text key a
// refused placing or pick-up shows is localised, and the call and the scents are heard.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/equipment/equip_treestand.h"
#include "actors/equipment/hand_item.h"
#include "actors/equipment/placeable.h"
#include "actors/hunter/hunter.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/platform/host/wav_capture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr u32 def_flags = 0xa00;
const char* const tool_entries[] = {"grunt_call", "cover_scent", "doe_scent", "binoculars", "map",
                                    "bait_corn",  "blind",       "tree_stand"};
// The first pine of the demo valley's plants.pos: at (3060, 50, 2560), unturned, scale 1; its
// "t_stand" bone stands 120 up and 14 towards +z.
const vec3 pine_at(3060.0f, 50.0f, 2560.0f);
const vec3 pine_stand(3060.0f, 170.0f, 2574.0f);

}  // namespace

class tools_shipped_data_t : public game_client_test_t {};

TEST_F(tools_shipped_data_t, the_tools_load_and_the_tree_stand_hangs_on_a_pine)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    run_frames(30);
    res_lock_t equipment("/defs/equipment.def", def_flags);
    const auto* pool = equipment.get<def_pool_t>();
    ASSERT_NE(pool, nullptr);
    c_item_t* stand_item = nullptr;
    for (const char* name : tool_entries) {
        SCOPED_TRACE(name);
        const def_obj_t* entry = pool->find(name);
        ASSERT_NE(entry, nullptr);
        c_item_t* item = w->clone_block(entry->get_dvalue("script", ""));
        auto* tool = item ? dynamic_cast<equipment_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
        ASSERT_NE(tool, nullptr);
        tool->load(entry);
        if (auto* placed = dynamic_cast<placeable_t*>(tool)) {
            EXPECT_NE(placed->model, nullptr);
        }
        if (std::string(name) == "tree_stand") {
            stand_item = item;
        } else {
            ASSERT_TRUE(w->entity_destroy(item));
        }
    }
    auto* stand = stand_item ? dynamic_cast<equip_treestand_t*>(static_cast<entity_base_t*>(stand_item->data)) : nullptr;
    ASSERT_NE(stand, nullptr);

    // 300 units before the pine on its -z side, looking at it along +z.
    const float towards_z = ypr_2_cartes(vec3(0.0f, 180.0f, 0.0f)).z > 0.0f ? 180.0f : 0.0f;
    h->position = vec3(pine_at.x, pine_at.y + 50.0f, pine_at.z - 300.0f);
    h->angles = vec3(0.0f, towards_z, 0.0f);
    ASSERT_TRUE(stand->toggle());
    EXPECT_TRUE(stand->placed);
    EXPECT_NEAR(stand->position.x, pine_stand.x, 0.5f);
    EXPECT_NEAR(stand->position.y, pine_stand.y, 0.5f);
    EXPECT_NEAR(stand->position.z, pine_stand.z, 0.5f);
    // It faces back towards the hunter, and its climbing marker's foot is on the ground below.
    EXPECT_LT(stand->orientation.rotate(vec3(0.0f, 0.0f, -1.0f)).z, -0.99f);
    EXPECT_LT(stand->foot.y, stand->position.y);
    EXPECT_GT(stand->foot.y, pine_at.y - 250.0f);
    // The hunter 300 units from the foot, measured level, is out of a pick-up's reach; at 200 in it.
    EXPECT_FALSE(stand->can_pick_up());
    h->position = vec3(stand->foot.x, h->position.y, stand->foot.z - 200.0f);
    EXPECT_TRUE(stand->can_pick_up());
    ASSERT_TRUE(w->entity_destroy(stand_item));
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

// The hunter at the placed stand's foot activates its climbing marker and climbs onto the stand;
// the stand hears it and cannot be picked up from under him.
TEST_F(tools_shipped_data_t, a_placed_tree_stand_is_climbed_through_its_marker)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    run_frames(30);
    res_lock_t equipment("/defs/equipment.def", def_flags);
    const def_obj_t* entry = equipment.get<def_pool_t>()->find("tree_stand");
    ASSERT_NE(entry, nullptr);
    c_item_t* item = w->clone_block(entry->get_dvalue("script", ""));
    auto* stand = item ? dynamic_cast<equip_treestand_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    ASSERT_NE(stand, nullptr);
    stand->load(entry);
    ASSERT_NE(stand->climb.ladder(), nullptr);
    const float towards_z = ypr_2_cartes(vec3(0.0f, 180.0f, 0.0f)).z > 0.0f ? 180.0f : 0.0f;
    h->position = vec3(pine_at.x, pine_at.y + 50.0f, pine_at.z - 300.0f);
    h->angles = vec3(0.0f, towards_z, 0.0f);
    ASSERT_TRUE(stand->toggle());
    stand->climb.ladder()->activated(0);
    for (int i = 0; i < 900 && !(h->view_mode == hunter_view_utility && h->utility_settled()); ++i) run_frames(1);
    EXPECT_EQ(h->view_mode, hunter_view_utility);
    EXPECT_TRUE(stand->occupied);
    EXPECT_FALSE(stand->can_pick_up());
}

// Every refusal text of the placeable tools has its line in the shipped localisation file.
TEST_F(tools_shipped_data_t, every_refusal_text_is_localised)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot();
    res_lock_t local("/scripts/local.def", def_flags);
    const auto* pool = local.get<def_pool_t>();
    ASSERT_NE(pool, nullptr);
    const def_obj_t* texts = pool->find("translate");
    ASSERT_NE(texts, nullptr);
    for (const char* key : {placeable_no_pick, placeable_blocked, placeable_no_ground, placeable_too_steep, placeable_no_tree}) {
        const std::string name = std::string(key).substr(2, std::string(key).size() - 4);   // "@@name@@"
        EXPECT_NE(texts->get_value(name.c_str()), nullptr) << name;
    }
}

// The grunt call and the two scents are heard as the hunter raises them in the demo valley (each
// from its arms behaviour's sound): within a second of the raise the mix stands 10 dB over the
// valley's bed in the second before it.
TEST_F(tools_shipped_data_t, the_call_and_the_scents_are_heard_as_they_are_raised)
{
    host_sound_capture((data_dir + "/tools.wav").c_str());
    const game_world_proc* w = enter_shipped_demo();
    c_item_t* avatar = w ? w->bridge->get(slot_avatar) : nullptr;
    hunter_t* h = avatar ? hunter_of(static_cast<entity_base_t*>(avatar->data)) : nullptr;
    ASSERT_NE(h, nullptr);
    run_frames(60);
    struct use_t {
        const char* name;   // the item's "short"
        f64 at;             // host time of the raise
    };
    use_t uses[] = {{"Grunt call", 0.0}, {"Cover scent", 0.0}, {"Doe-in-heat scent", 0.0}};
    for (use_t& u : uses) {
        SCOPED_TRACE(u.name);
        i32 index = -1;
        for (i32 i = 0; i < h->item_count; ++i) {
            const auto* e = dynamic_cast<const equipment_t*>(static_cast<entity_base_t*>(h->items[i]->data));
            if (e && std::string(e->short_name) == u.name) index = i;
        }
        ASSERT_GE(index, 0);
        h->select_item(index);
        for (int i = 0; i < 120 && h->current_item != index; ++i) run_frames(1);
        ASSERT_EQ(h->current_item, index);
        run_frames(60);
        u.at = tw_sys_get_time();
        h->use_item(hunter_use_item);
        run_frames(90);
        h->use_item(hunter_use_item);
        run_frames(90);
    }
    const f64 end = tw_sys_get_time();
    tw_snd_device_shutdown();
    const wav_t heard = read_wav(data_dir + "/tools.wav");
    ASSERT_EQ(heard.rate, 44100);
    const double length = static_cast<double>(heard.frames()) / heard.rate;
    const auto level = [&](double from, double to) { return std::max(heard.rms(0, from, to), heard.rms(1, from, to)); };
    for (const use_t& u : uses) {
        SCOPED_TRACE(u.name);
        const double t = length - (end - u.at);
        // The bed before it: the median of its 50 ms windows (a bird's chirp does not lift it).
        std::vector<double> windows;
        for (double s = t - 1.0; s < t - 0.05; s += 0.05) windows.push_back(level(s, s + 0.05));
        std::nth_element(windows.begin(), windows.begin() + static_cast<std::ptrdiff_t>(windows.size() / 2), windows.end());
        const double before = windows[windows.size() / 2];
        double loudest = 0.0;
        for (double s = t; s < t + 1.0; s += 0.05) loudest = std::max(loudest, level(s, s + 0.05));
        ASSERT_GT(before, 1e-5);
        EXPECT_GE(20.0 * std::log10(loudest / before), 10.0) << "before " << 20.0 * std::log10(before) << " dBFS, loudest " << 20.0 * std::log10(loudest);
    }
}
