// The equipment of the data the build ships (the build's data folder mounted at "/"): in the demo
// valley of "map demo_hunt" every item of the gear the map command lists (the weapons, the hand
// items, the armless call and the placeable tools) loads without a message, each by its kind's
// rule,
// and the rifle, raised and fired at the ground before the hunter, leaves a bullet hole and drops
// its spent case; followed by the bullet camera, it hides its sights until the view comes back.
#include <algorithm>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/equipment/equip_call.h"
#include "actors/equipment/hand_item.h"
#include "actors/equipment/placeable.h"
#include "actors/equipment/weapon_base.h"
#include "actors/equipment/weapon_rifle.h"
#include "environment/environment.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"

namespace {

class weapon_shipped_data_t : public game_client_test_t {};

TEST_F(weapon_shipped_data_t, the_shipped_weapons_load_cleanly_and_the_rifle_leaves_a_bullet_hole)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    c_item_t* bits_item = w->bridge->get(slot_bits_server);
    auto* bits = bits_item ? dynamic_cast<bits_server_t*>(static_cast<entity_base_t*>(bits_item->data)) : nullptr;
    ASSERT_NE(bits, nullptr);
    const i32 hole = bits->find_bit("bullet_hole");
    ASSERT_GE(hole, 0);
    const u32 holes_before = bits->bits[hole].count;

    pprofile_t* profile = game_get_profile();
    std::vector<std::string> weapons;
    std::vector<std::string> items;
    for (i32 i = 0; i < profile->gear.count(); ++i) {
        const def_obj_t* entry = profile->gear.get(i);
        EXPECT_FALSE(std::string(entry->get_name()).find("_base") != std::string::npos) << entry->get_name();
        if (entry->based_on("weapon_base")) {
            weapons.push_back(entry->get_name());
            continue;
        }
        if (entry->based_on("vehicle_base")) continue;   // spawned beside the hunter, never held
        SCOPED_TRACE(entry->get_name());
        items.push_back(entry->get_name());
        c_item_t* item = w->clone_block(entry->get_dvalue("script", ""));
        auto* tool = item ? dynamic_cast<equipment_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
        ASSERT_NE(tool, nullptr);
        tool->load(entry);
        if (auto* placed = dynamic_cast<placeable_t*>(tool)) {
            // A placeable tool: its model set down in the world and the sounds of putting and taking.
            EXPECT_NE(placed->model, nullptr);
            EXPECT_NE(placed->body, nullptr);
            EXPECT_NE(placed->put_sound, 0);
            EXPECT_NE(placed->get_sound, 0);
        } else if (auto* call = dynamic_cast<equip_call_t*>(tool); call && !entry->get_dvalue("pba", "")[0]) {
            // A call without arms is only heard: its sound is what a use waits for.
            EXPECT_EQ(call->arms, nullptr);
            EXPECT_NE(call->use_sound, 0);
        } else {
            // A hand item: its arms and their two behaviours.
            auto* held = dynamic_cast<hand_item_t*>(tool);
            ASSERT_NE(held, nullptr);
            EXPECT_NE(held->arms, nullptr);
            EXPECT_GE(held->behaviors[hand_behavior_raise], 0);
            EXPECT_GE(held->behaviors[hand_behavior_lower], 0);
        }
        ASSERT_TRUE(w->entity_destroy(item));
    }
    ASSERT_EQ(weapons.size(), 3u);   // the two rifles and the bow
    for (const char* handed : {"rattle_call", "bait_corn", "blind", "tree_stand"})
        EXPECT_NE(std::find(items.begin(), items.end(), handed), items.end()) << handed << " is handed out";
    // A hunter that takes his weapon from the gear holds the rifle already; otherwise each
    // weapon is made here.
    weapon_rifle_t* rifle = h->weapon ? dynamic_cast<weapon_rifle_t*>(static_cast<entity_base_t*>(h->weapon->data)) : nullptr;
    // Each weapon in turn, the rifle last and kept: one sights window at a time.
    std::stable_partition(weapons.begin(), weapons.end(),
                          [&](const std::string& n) { return !profile->gear.find(n.c_str())->based_on("rifle_base"); });
    for (const std::string& name : weapons) {
        if (h->weapon) break;
        SCOPED_TRACE(name);
        const def_obj_t* entry = profile->gear.find(name.c_str());
        c_item_t* item = w->clone_block(entry->get_dvalue("script", ""));
        weapon_base_t* weapon = item ? weapon_base_of(static_cast<entity_base_t*>(item->data)) : nullptr;
        ASSERT_NE(weapon, nullptr);
        weapon->load(entry);
        EXPECT_NE(weapon->instance, nullptr);
        if (auto* r = dynamic_cast<weapon_rifle_t*>(weapon)) rifle = r;
        else ASSERT_TRUE(w->entity_destroy(item));
    }
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(rifle->scope_mounted);
    EXPECT_GE(rifle->flash_bone, 0);

    // Raised by its behaviour, then fired 30 degrees down along the hunter's heading.
    rifle->raise();
    for (int i = 0; i < 120 && rifle->hand_state != hand_raised; ++i) run_frames(1);
    ASSERT_EQ(rifle->hand_state, hand_raised);
    h->angles.x = -30.0f;
    run_frames(1);
    rifle->trigger();
    EXPECT_EQ(rifle->shots_fired, 1);
    EXPECT_EQ(rifle->rounds, rifle->capacity - 1);
    for (int i = 0; i < 120 && bits->bits[hole].count == holes_before; ++i) run_frames(1);
    EXPECT_EQ(bits->bits[hole].count, holes_before + 1);
    // The action is worked ("reload" plays) and the spent case lands on the valley floor.
    const i32 spent = bits->find_bit("case");
    ASSERT_GE(spent, 0);
    for (int i = 0; i < 240 && rifle->action != rifle_idle; ++i) run_frames(1);
    EXPECT_EQ(rifle->hand_state, hand_raised);
    EXPECT_EQ(bits->bits[spent].count, 1u);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;

    // With the bullet camera always on, the rifle's sights are suspended while the camera has
    // the view and come back when it gives the view back.
    exec("set g_bullet_time 2");
    rifle->trigger();
    ASSERT_EQ(rifle->shots_fired, 2);
    bool followed = false;
    for (int i = 0; i < 600 && !(followed && !w->bridge->camera_override); ++i) {
        run_frames(1);
        if (w->bridge->camera_override) {
            followed = true;
            EXPECT_TRUE(rifle->suspended);
        }
    }
    EXPECT_TRUE(followed);
    EXPECT_EQ(w->bridge->camera_override, nullptr);
    EXPECT_FALSE(rifle->suspended);
}

}  // namespace
