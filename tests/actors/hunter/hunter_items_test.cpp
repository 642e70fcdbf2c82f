// The hunter's hands in a running hunt: the items it takes from the profile's gear, which of
// them is held, how the weapon and the items take turns, the arm behaviours on its body and the
// external view waiting for stowed hands. The items are calls whose arms raise and lower in one
// second (arms_data.h); "gun" is a call carried in the weapon's place.
#include <string>

#include "actors/equipment/hand_item.h"
#include "tests/actors/equipment/arms_data.h"
#include "tests/actors/hunter/hunt_fixture.h"

namespace {

using hunt_input::pressed;

constexpr i32 imp_cam_prone = 0x7a, imp_cam_external = 0x7c, imp_weap_use = 132, imp_item_use = 140;

constexpr const char* call_keys = "script = \"/scripts/items/call.esc\" pba = \"/models/arms/arms.pba\"";

std::string call_entry(const std::string& name, const std::string& extra = "")
{
    return name + " : eqitem_base { " + call_keys + " " + extra + " }\n";
}

class hunter_items_t : public hunt_fixture_t {
protected:
    void SetUp() override
    {
        hunt_fixture_t::SetUp();
        write_arms_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
    }

    // Starts with this gear and waits for play; the hunter, or null.
    hunter_t* start_with(const std::string& gear)
    {
        set_gear(gear);
        hunter_t* h = start();
        return h && until_ready() ? h : nullptr;
    }

    static hand_item_t* hand(c_item_t* item)
    {
        return item ? dynamic_cast<hand_item_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    // Frames until neither hand is changing and nothing waits (at most five seconds).
    void settle_hands(hunter_t* h)
    {
        for (int i = 0; i < 300; ++i) {
            const bool busy = !h->hands_ready() || h->pending_item >= 0 || h->pending_hands >= 0 ||
                              h->view_transition != 0 || h->waiting_for_hands;
            if (!busy) return;
            run_frames(1);
        }
    }

    const pba_node_t* arms_node(const hunter_t* h) const
    {
        return static_cast<pba_inst_t*>(h->body_model->data)->channels[hunter_channel_arms].current;
    }
};

// Hand items fill the 32 slots in the gear's order; the 33rd is left out, the first is
// selected, and a weapon or vehicle entry takes no slot.
TEST_F(hunter_items_t, thirty_three_items_keep_thirty_two)
{
    std::string gear;
    for (int i = 0; i < 33; ++i) gear += "item" + std::to_string(100 + i) + " : eqitem_base { script = \"/scripts/items/call.esc\" }\n";
    hunter_t* h = start_with(gear);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->item_count, hunter_max_items);
    EXPECT_EQ(h->current_item, 0);
    ASSERT_NE(h->items[31], nullptr);
    EXPECT_STREQ(hand(h->items[31])->def_name, "item131");
    EXPECT_STREQ(hand(h->items[0])->def_name, "item100");
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

// An entry whose script cannot be spawned is reported and takes no slot.
TEST_F(hunter_items_t, an_item_that_cannot_be_spawned_is_reported_and_skipped)
{
    hunter_t* h = start_with("lost : eqitem_base { script = \"/scripts/items/none.esc\" }\n" + call_entry("call"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "set_item: cannot spawn /scripts/items/none.esc."), 1);
    EXPECT_EQ(h->item_count, 1);
    EXPECT_STREQ(h->get_item()->def_name, "call");
}

// Choosing another item while one is raised lowers it first; the new one becomes current only
// once the old one is stowed, and choosing it again raises it.
TEST_F(hunter_items_t, choosing_another_item_lowers_the_raised_one_first)
{
    hunter_t* h = start_with(call_entry("first") + call_entry("second"));
    ASSERT_NE(h, nullptr);
    pressed.insert(imp_item_use);
    run_frames(1);
    pressed.clear();
    settle_hands(h);
    hand_item_t* first = hand(h->items[0]);
    hand_item_t* second = hand(h->items[1]);
    ASSERT_EQ(first->hand_state, hand_raised);
    h->select_item_slot(1);
    EXPECT_EQ(first->hand_state, hand_changing);
    EXPECT_EQ(h->current_item, 0);
    EXPECT_EQ(h->pending_item, 1);
    settle_hands(h);
    EXPECT_EQ(first->hand_state, hand_stowed);
    EXPECT_EQ(h->current_item, 1);
    EXPECT_EQ(second->hand_state, hand_stowed);
    h->select_item_slot(1);
    settle_hands(h);
    EXPECT_EQ(second->hand_state, hand_raised);
    h->select_item_slot(2);   // not below the item count: ignored
    EXPECT_EQ(h->current_item, 1);
}

// "weap_use" with the item raised lowers the item, waits, then raises the weapon; "item_use"
// does the same the other way round.
TEST_F(hunter_items_t, weapon_and_item_take_turns_in_the_hands)
{
    hunter_t* h = start_with("gun : weapon_base { " + std::string(call_keys) + " }\n" + call_entry("call"));
    ASSERT_NE(h, nullptr);
    hand_item_t* gun = hand(h->weapon);
    hand_item_t* call = hand(h->items[0]);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(h->item_count, 1);
    press(imp_item_use);
    settle_hands(h);
    ASSERT_EQ(call->hand_state, hand_raised);
    press(imp_weap_use);
    EXPECT_EQ(call->hand_state, hand_changing);
    EXPECT_EQ(gun->hand_state, hand_stowed);
    EXPECT_EQ(h->pending_hands, hunter_use_weapon);
    settle_hands(h);
    EXPECT_EQ(call->hand_state, hand_stowed);
    EXPECT_EQ(gun->hand_state, hand_raised);
    press(imp_item_use);
    settle_hands(h);
    EXPECT_EQ(gun->hand_state, hand_stowed);
    EXPECT_EQ(call->hand_state, hand_raised);
    EXPECT_TRUE(h->hands_ready());
}

// On a stand only items that allow it are used; the others show a message and stay stowed.
TEST_F(hunter_items_t, on_a_stand_only_items_that_allow_it_are_used)
{
    struct row_t {
        const char* name;
        const char* keys;
        i32 state;
        const char* message;
    };
    const row_t rows[] = {{"refused", "", hand_stowed, "@@g_ht_cantuseitem@@"}, {"allowed", "onstand_use = true", hand_raised, ""}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        hunter_t* h = start_with(call_entry("call", r.keys));
        ASSERT_NE(h, nullptr);
        h->view_mode = hunter_view_utility;
        h->use_item(hunter_use_item);
        settle_hands(h);
        EXPECT_EQ(h->get_item()->get_hand_state(), r.state);
        EXPECT_STREQ(hud()->message_text, r.message);
    }
}

// In the external view an item is raised only after the view is left, and its "arms_anim"
// plays on the body's arms channel while it is left.
TEST_F(hunter_items_t, in_the_external_view_the_view_is_left_before_the_item_rises)
{
    hunter_t* h = start_with(call_entry("call", "arms_anim = \"photopose\""));
    ASSERT_NE(h, nullptr);
    press(imp_cam_external);
    settle_hands(h);
    ASSERT_EQ(h->view_mode, hunter_view_external);
    h->use_item(hunter_use_item);
    EXPECT_EQ(h->pending_hands, hunter_use_item);
    EXPECT_GT(h->view_transition, 0);
    ASSERT_NE(arms_node(h), nullptr);
    EXPECT_EQ(arms_node(h)->behavior, h->behaviors[hb_photopose]);
    run_frames(2);
    EXPECT_GT(h->view_transition, 0);   // asking again while it runs does not turn it back
    EXPECT_EQ(h->get_item()->get_hand_state(), hand_stowed);
    settle_hands(h);
    EXPECT_EQ(h->view_mode, hunter_view_first);
    EXPECT_EQ(h->get_item()->get_hand_state(), hand_raised);
}

// From first person with an item raised, the external view waits: the item is lowered, and the
// view changes once both hands are stowed.
TEST_F(hunter_items_t, the_external_view_waits_for_stowed_hands)
{
    hunter_t* h = start_with(call_entry("call"));
    ASSERT_NE(h, nullptr);
    h->use_item(hunter_use_item);
    settle_hands(h);
    ASSERT_EQ(h->get_item()->get_hand_state(), hand_raised);
    press(imp_cam_external);
    EXPECT_TRUE(h->waiting_for_hands);
    EXPECT_EQ(h->view_mode, hunter_view_first);
    EXPECT_EQ(h->get_item()->get_hand_state(), hand_changing);
    settle_hands(h);
    EXPECT_EQ(h->get_item()->get_hand_state(), hand_stowed);
    EXPECT_EQ(h->view_mode, hunter_view_external);
}

// An arm behaviour that is not held fades out at its end (the channel's threads break at the
// rate of 3.0); a held one stays. Prone, a held request changes nothing and an unheld one clears the channel.
TEST_F(hunter_items_t, arm_behaviours_hold_or_stop_and_prone_clears_them)
{
    hunter_t* h = start_with(call_entry("call"));
    ASSERT_NE(h, nullptr);
    const auto fading = [&](const hunter_t* who) {
        const pba_node_t* node = arms_node(who);
        const pba_code_t* code = node ? pba_code_of(node->thread) : nullptr;
        return code && (code->flags & pba_fade_out) && code->fade_out_rate == hunter_arms_stop_blend;
    };
    h->find_behavior("photopose", true);
    run_frames(90);
    ASSERT_NE(arms_node(h), nullptr);
    EXPECT_EQ(arms_node(h)->behavior, h->behaviors[hb_photopose]);
    EXPECT_FALSE(fading(h));
    h->find_behavior("photopose", false);
    run_frames(30);
    EXPECT_FALSE(fading(h));
    run_frames(40);
    EXPECT_TRUE(fading(h));

    h->find_behavior("photopose", true);
    press(imp_cam_prone);
    settle(h);
    ASSERT_EQ(h->posture, hunter_prone);
    h->find_behavior("stand", true);
    ASSERT_NE(arms_node(h), nullptr);
    EXPECT_EQ(arms_node(h)->behavior, h->behaviors[hb_photopose]);
    h->find_behavior("stand", false);
    EXPECT_EQ(arms_node(h), nullptr);
}

}  // namespace
