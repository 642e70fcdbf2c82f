// The hunter with a rifle and a call in its gear, in a running hunt: which hand holds what, the
// rifle raised by "weap_use" and fired by "weap_fire", a weapon change while the rifle is raised
// and its rounds kept under "temp_ammo", the bow from prone; and the shipped data's demo valley,
// where "weap_use" and "weap_fire" leave a bullet hole.
#include <string>

#include "actors/actors.h"
#include "actors/equipment/weapon_base.h"
#include "actors/equipment/weapon_bow.h"
#include "actors/equipment/weapon_rifle.h"
#include "environment/environment.h"
#include "tests/actors/equipment/arms_data.h"
#include "tests/actors/hunter/hunt_fixture.h"
#include "tools/psx_weapon.h"

namespace {

using hunt_input::pressed;

constexpr i32 imp_weap_fire = 130, imp_weap_use = 132, imp_weap_cycle = 133;

// Two rifles over iron sights (three rounds), a bow and a call.
constexpr const char* weapon_gear = R"(
rifle : weapon_base {
    script = "/scripts/weapons/rifle.esc" short = "rifle" pba_main = "/models/weapons/30-06_bolt" look = 0 fov = 50
    ammo = "/scripts/ammo/test.esc" ammo_char = "r" ammo_count = 3 noise = 1.0 adjustable_sights = true
    zero_range = 100 irons = "/ui/irons.esc" root_bone = "root" flash_bone = "flash"
}
carbine : weapon_base {
    script = "/scripts/weapons/rifle.esc" short = "carbine" pba_main = "/models/weapons/30-06_bolt" look = 0
    ammo = "/scripts/ammo/test.esc" ammo_char = "r" ammo_count = 5 noise = 1.0 irons = "/ui/irons.esc" zero_range = 100
}
call : eqitem_base { script = "/scripts/items/call.esc" pba = "/models/arms/arms.pba" }
)";
constexpr const char* bow_gear = R"(
bow : weapon_base {
    script = "/scripts/weapons/bow.esc" short = "bow" pba_main = "/models/weapons/recurve" ammo = "/scripts/ammo/arrow.esc"
    ammo_char = "a" ammo_count = 1 noise = 0.2 adjustable_sights = true irons = "/ui/irons.esc" zero_range = 30
}
)";

class hunter_weapon_t : public hunt_fixture_t {
protected:
    void SetUp() override
    {
        hunt_fixture_t::SetUp();
        write_arms_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
        for (const psx_weapon_file_t& f : psx_weapon_files())
            write_file("/models/weapons/" + f.path, std::string(f.bytes.begin(), f.bytes.end()));
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n"
                                   "entity \"ui.comp.common.text\" { evalues { \"id\" : \"201\" \"area\" : \"0 0 100 10\" } }\n");
        write_file("/ui/irons.esc", "entity \"ui.handler.ingame.irons\" { }\n");
        write_file("/scripts/ammo/test.esc", "entity \"actors.projectile\" { evalues { \"muzzle_velocity\" : \"1700\" } }\n");
        write_file("/scripts/ammo/arrow.esc",
                   "entity \"actors.projectile\" { evalues { \"muzzle_velocity\" : \"300\" \"arrow\" : \"true\" } }\n");
        write_file("/scripts/weapons/rifle.esc", "entity \"equip.weapon.rifle\" { }\n");
        write_file("/scripts/weapons/bow.esc", "entity \"equip.weapon.bow\" { }\n");
        write_file("/defs/particles/gun_smoke.def", "particle { max_count = 4 }\n");
    }

    hunter_t* start_with(const std::string& gear)
    {
        set_gear(gear);
        hunter_t* h = start();
        return h && until_ready() ? h : nullptr;
    }

    weapon_base_t* weapon(const hunter_t* h) const
    {
        return h->weapon ? weapon_base_of(static_cast<entity_base_t*>(h->weapon->data)) : nullptr;
    }

    // Frames until the weapon leaves the changing state (at most four seconds); the frames run.
    int until_weapon_settled(const hunter_t* h)
    {
        int frames = 0;
        while (frames < 240 &&
               (!weapon(h) || weapon(h)->hand_state == hand_changing || h->weapon_change_pending || h->pending_hands >= 0)) {
            run_frames(1);
            ++frames;
        }
        return frames;
    }

    // Starts with the rifle and the call, raises the rifle by "weap_use" (changing until its
    // behaviour ends, some frames later) and fires it once by "weap_fire"; the rifle, or null.
    weapon_base_t* raise_and_fire_rifle(hunter_t** out)
    {
        hunter_t* h = start_with(weapon_gear);
        weapon_base_t* rifle = h ? weapon(h) : nullptr;
        if (!rifle) return nullptr;
        *out = h;
        press(imp_weap_use);
        EXPECT_EQ(rifle->hand_state, hand_changing);
        EXPECT_GT(until_weapon_settled(h), 5);
        if (rifle->hand_state != hand_raised || rifle->rounds != 3) return nullptr;
        press(imp_weap_fire);
        return rifle;
    }

    std::string ammo_row() const
    {
        ui_view_t* row = hud() && hud()->window ? hud()->window->find_view(ghud_ammo_view) : nullptr;
        char text[ghud_line_size] = {};
        if (row) (void)row->get_value("value", text, sizeof text);
        return text;
    }
};

// The gear's first weapon is the weapon, with its model on the long-gun bone's slot; the call is
// the selected item; both stowed.
TEST_F(hunter_weapon_t, the_call_is_selected_and_the_rifle_is_the_weapon)
{
    hunter_t* h = start_with(weapon_gear);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(weapon(h), nullptr);
    EXPECT_NE(dynamic_cast<weapon_rifle_t*>(weapon(h)), nullptr);
    EXPECT_STREQ(weapon(h)->def_name, "rifle");
    EXPECT_EQ(h->item_count, 1);
    EXPECT_EQ(h->current_item, 0);
    EXPECT_STREQ(h->get_item()->def_name, "call");
    EXPECT_EQ(weapon(h)->hand_state, hand_stowed);
    EXPECT_TRUE(h->hands_ready());
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

// "weap_use" starts the raise; the rifle is raised only when its behaviour ends. "weap_fire"
// then launches a shot: one round less, and the HUD's row shows the two left.
TEST_F(hunter_weapon_t, weap_use_raises_the_rifle_and_weap_fire_shoots)
{
    hunter_t* h = nullptr;
    weapon_base_t* rifle = raise_and_fire_rifle(&h);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->shots_fired, 1);
    EXPECT_EQ(rifle->rounds, 2);
    const std::string row = ammo_row();
    EXPECT_EQ(row.substr(row.rfind('|') + 1), "rr");
}

// Changing the weapon while the rifle is raised lowers it first; the change completes on a later
// frame and the rifle's rounds stay in the profile's "temp_ammo" under its name.
TEST_F(hunter_weapon_t, changing_the_weapon_while_raised_completes_later)
{
    hunter_t* h = nullptr;
    weapon_base_t* rifle = raise_and_fire_rifle(&h);
    ASSERT_NE(rifle, nullptr);
    ASSERT_EQ(rifle->rounds, 2);
    for (int i = 0; i < 120 && rifle->hand_state != hand_raised; ++i) run_frames(1);   // the bolt is worked
    h->change_weapon("carbine", 0);
    EXPECT_TRUE(h->weapon_change_pending);
    EXPECT_EQ(weapon(h), rifle);
    EXPECT_EQ(rifle->hand_state, hand_changing);
    EXPECT_GT(until_weapon_settled(h), 5);
    ASSERT_NE(weapon(h), nullptr);
    EXPECT_STREQ(weapon(h)->def_name, "carbine");
    EXPECT_EQ(weapon(h)->rounds, 5);
    const def_obj_t* kept = game_get_profile()->get_object("temp_ammo");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_int("rifle", -1), 2);
}

// "weap_cycle" takes the next public weapon of the gear after the held one, wrapping to the
// first; a weapon that is not public is passed over.
TEST_F(hunter_weapon_t, weap_cycle_takes_the_next_public_weapon)
{
    constexpr const char* cycle_gear = R"(
first : weapon_base { script = "/scripts/weapons/rifle.esc" pba_main = "/models/weapons/30-06_bolt" ammo = "/scripts/ammo/test.esc" irons = "/ui/irons.esc" noise = 1.0 public = true }
hidden : weapon_base { script = "/scripts/weapons/rifle.esc" pba_main = "/models/weapons/30-06_bolt" ammo = "/scripts/ammo/test.esc" irons = "/ui/irons.esc" noise = 1.0 }
second : weapon_base { script = "/scripts/weapons/rifle.esc" pba_main = "/models/weapons/30-06_bolt" ammo = "/scripts/ammo/test.esc" irons = "/ui/irons.esc" noise = 1.0 public = true }
)";
    hunter_t* h = start_with(cycle_gear);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(weapon(h), nullptr);
    for (const char* expected : {"second", "first", "second"}) {
        press(imp_weap_cycle);
        (void)until_weapon_settled(h);
        ASSERT_NE(weapon(h), nullptr);
        EXPECT_STREQ(weapon(h)->def_name, expected);
    }
}

// Prone, the bow is drawn only after crouching; where the hunter cannot crouch the HUD says so.
TEST_F(hunter_weapon_t, prone_with_the_bow_weap_use_crouches_or_says_it_cannot)
{
    struct row_t {
        const char* name;
        f32 water;        // world units of water under the hunter when he asks
        i32 posture;      // where he ends
        i32 state;        // the bow's hand state at the end
        bool refused;     // the HUD's last message is "@@g_ht_bowna@@"
    };
    const row_t rows[] = {{"crouches_then_draws", 0.0f, hunter_crouch, hand_raised, false},
                          {"too_deep_to_crouch", 40.0f, hunter_prone, hand_stowed, true}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        hunter_t* h = start_with(bow_gear);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(dynamic_cast<weapon_bow_t*>(weapon(h)), nullptr);
        ASSERT_TRUE(h->set_posture(hunter_prone));
        settle(h);
        ASSERT_EQ(h->posture, hunter_prone);
        h->water_depth = r.water;
        h->use_item(hunter_use_weapon);
        h->water_depth = hunter_dry;
        settle(h);
        (void)until_weapon_settled(h);
        EXPECT_EQ(h->posture, r.posture);
        EXPECT_EQ(weapon(h)->hand_state, r.state);
        EXPECT_EQ(std::string(hud()->message_text) == "@@g_ht_bowna@@", r.refused);
    }
}

// The shipped data (the build's data folder mounted at "/"): in the demo valley the hunter holds
// the gear's rifle; "weap_use" raises it and "weap_fire", aimed at the ground ahead, leaves a
// bullet hole, with no equipment error on the way.
class hunter_weapon_shipped_t : public game_client_test_t {};

TEST_F(hunter_weapon_shipped_t, weap_use_then_weap_fire_leave_a_bullet_hole_on_the_demo_valley)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    table.inp_impulse_value = &hunt_input::fake_value;
    table.inp_impulse_is_activated = &hunt_input::fake_activated;
    pressed.clear();
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->weapon, nullptr);
    weapon_base_t* rifle = weapon_base_of(static_cast<entity_base_t*>(h->weapon->data));
    ASSERT_NE(dynamic_cast<weapon_rifle_t*>(rifle), nullptr);
    c_item_t* bits_item = w->bridge->get(slot_bits_server);
    auto* bits = bits_item ? dynamic_cast<bits_server_t*>(static_cast<entity_base_t*>(bits_item->data)) : nullptr;
    ASSERT_NE(bits, nullptr);
    const i32 hole = bits->find_bit("bullet_hole");
    ASSERT_GE(hole, 0);
    const u32 holes_before = bits->bits[hole].count;

    pressed.insert(imp_weap_use);
    run_frames(1);
    pressed.clear();
    for (int i = 0; i < 240 && rifle->hand_state != hand_raised; ++i) run_frames(1);
    ASSERT_EQ(rifle->hand_state, hand_raised);
    h->angles.x = -30.0f;
    run_frames(1);   // the eye the shot leaves from looks down from this frame on
    pressed.insert(imp_weap_fire);
    run_frames(1);
    pressed.clear();
    EXPECT_EQ(rifle->shots_fired, 1);
    for (int i = 0; i < 120 && bits->bits[hole].count == holes_before; ++i) run_frames(1);
    EXPECT_EQ(bits->bits[hole].count, holes_before + 1);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
