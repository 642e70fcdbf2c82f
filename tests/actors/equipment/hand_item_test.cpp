// Hand-held items in a running hunt: the hunter spawns a call from the profile's gear and the
// test drives its hands. Its arms raise and lower in one second each (arms_data.h).
#include "actors/equipment/hand_item.h"

#include <string>
#include <vector>

#include "actors/equipment/equip_call.h"
#include "tests/actors/equipment/arms_data.h"
#include "tests/actors/hunter/hunt_fixture.h"

namespace {

// Parts given a material, in call order; filled by the recording psm_set_material below.
struct painted_t {
    u32 part;
    std::string path;
};
std::vector<painted_t> painted;
decltype(host_api_t::psm_set_material) real_set_material = nullptr;
i32 record_set_material(psm_t* psm, u32 part, const char* path)
{
    painted.push_back({part, path ? path : ""});
    return real_set_material(psm, part, path);
}

// Parts drawn of one model.
c_item_t* counted_model = nullptr;
int drawn_parts = 0;
decltype(host_api_t::_psm_draw_part) real_draw_part = nullptr;
r_proto_t* record_draw_part(c_item_t* model, i32 part, i32 a, i32 b, i32 lod)
{
    if (model && model == counted_model) ++drawn_parts;
    return real_draw_part(model, part, a, b, lod);
}

// Sounds made: their file and flags.
struct made_sound_t {
    std::string path;
    i32 flags;
};
std::vector<made_sound_t> made_sounds;
decltype(host_api_t::_snd_new) real_snd_new = nullptr;
intptr_t record_snd_new(const char* path, i32 flags, intptr_t owner)
{
    made_sounds.push_back({path ? path : "", flags});
    return real_snd_new(path, flags, owner);
}

constexpr const char* camo_material = "/materials/camo/hands.mat";

class hand_item_hunt_t : public hunt_fixture_t {
protected:
    void SetUp() override
    {
        hunt_fixture_t::SetUp();
        painted.clear();
        drawn_parts = 0;
        counted_model = nullptr;
        const auto writer = [this](const std::string& p, const std::string& b) { write_file(p, b); };
        std::string player = hunter_player_def();
        const std::string camo = "camo00 { look = 0 }";
        player.replace(player.find(camo), camo.size(),
                       std::string("camo00 { look = 0 equip_material = \"") + camo_material + "\" }");
        write_hunter_data(writer, player);
        write_arms_data(writer);
        real_set_material = table.psm_set_material;
        table.psm_set_material = &record_set_material;
        made_sounds.clear();
        real_snd_new = table._snd_new;
        table._snd_new = &record_snd_new;
        real_draw_part = table._psm_draw_part;
        table._psm_draw_part = &record_draw_part;
    }

    // Starts the hunt with one call of these extra keys and waits for play; the call, or null.
    hand_item_t* start_with_call(const std::string& keys = "")
    {
        set_gear("call : eqitem_base { script = \"/scripts/items/call.esc\" pba = \"/models/arms/arms.pba\" " + keys + " }\n");
        hunter_t* h = start();
        if (!h || !until_ready()) return nullptr;
        return dynamic_cast<hand_item_t*>(h->get_item());
    }

    // Frames until the item settles (at most four seconds); the hand state at each frame's end.
    std::vector<i32> run_until_settled(hand_item_t* item)
    {
        std::vector<i32> states;
        for (int i = 0; i < 240 && (item->hand_state == hand_changing || item->lower_requested); ++i) {
            run_frames(1);
            states.push_back(item->hand_state);
        }
        return states;
    }
};

// The entry's name names the entity ("i" + name, cut at 31 characters) and the HUD shows the
// item; the item starts stowed, with both behaviours found.
TEST_F(hand_item_hunt_t, loading_names_the_entity_and_finds_both_behaviours)
{
    hand_item_t* call = start_with_call();
    ASSERT_NE(call, nullptr);
    EXPECT_STREQ(call->name, "icall");
    EXPECT_STREQ(call->def_name, "call");
    EXPECT_EQ(call->hand_state, hand_stowed);
    EXPECT_NE(call->behaviors[hand_behavior_raise], -1);
    EXPECT_NE(call->behaviors[hand_behavior_lower], -1);
    EXPECT_NE(call->eflags & equipment_eflag, 0u);
    EXPECT_EQ(log_count_containing(msg_error, "behavior"), 0);
}

TEST_F(hand_item_hunt_t, the_entity_name_keeps_31_characters)
{
    const std::string long_name(40, 'x');
    set_gear(long_name + " : eqitem_base { script = \"/scripts/items/call.esc\" }\n");
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->get_item(), nullptr);
    EXPECT_EQ(std::string(h->get_item()->name), "i" + std::string(30, 'x'));
    EXPECT_EQ(std::string(h->get_item()->def_name), long_name);
}

// Without one of its two behaviours the item stays, but its indices are -1 and a raise plays
// nothing.
TEST_F(hand_item_hunt_t, a_missing_behaviour_is_reported_and_leaves_the_item)
{
    write_arms_data([this](const std::string& p, const std::string& b) { write_file(p, b); }, arms_pba_text({"raise"}));
    hand_item_t* call = start_with_call();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "missing required behaviors in file '/models/arms/arms.pba'"), 1);
    EXPECT_EQ(call->behaviors[hand_behavior_lower], -1);
}

// A lower asked for while the raise runs waits: the raise completes (raised at the end of one
// frame), the lower starts in the next frame, and the item ends stowed with the request gone.
TEST_F(hand_item_hunt_t, a_lower_during_a_raise_completes_the_raise_then_lowers_the_next_frame)
{
    hand_item_t* call = start_with_call();
    ASSERT_NE(call, nullptr);
    ASSERT_TRUE(call->toggle());
    EXPECT_EQ(call->hand_state, hand_changing);
    EXPECT_EQ(call->target_state, hand_raised);
    run_frames(10);
    call->lower();
    EXPECT_TRUE(call->lower_requested);
    EXPECT_FALSE(call->toggle());   // changing: no use counted
    EXPECT_EQ(call->use_count, 1);
    const std::vector<i32> states = run_until_settled(call);
    ASSERT_FALSE(states.empty());
    size_t raised = 0;
    while (raised < states.size() && states[raised] == hand_changing) ++raised;
    ASSERT_LT(raised + 1, states.size());
    EXPECT_EQ(states[raised], hand_raised);
    EXPECT_EQ(states[raised + 1], hand_changing);
    EXPECT_EQ(states.back(), hand_stowed);
    EXPECT_FALSE(call->lower_requested);
    EXPECT_EQ(call->target_state, 0);
}

// "auto_lower": the raise's end starts the lower at once, so no frame ends with it raised.
TEST_F(hand_item_hunt_t, auto_lower_goes_back_down_as_soon_as_the_raise_ends)
{
    hand_item_t* call = start_with_call("auto_lower = true");
    ASSERT_NE(call, nullptr);
    ASSERT_TRUE(call->toggle());
    const std::vector<i32> states = run_until_settled(call);
    ASSERT_FALSE(states.empty());
    for (i32 s : states) EXPECT_NE(s, hand_raised);
    EXPECT_EQ(states.back(), hand_stowed);
    EXPECT_GT(states.size(), 90u);   // two behaviours of one second each
}

// Texts of the arms: "arms:" (any case), a flag character, a colon and a body behaviour of the
// hunter, played on its arms channel and held unless the flag is '0'.
struct arms_text_case_t {
    const char* name;
    const char* text;
    bool plays;          // the hunter's "photopose" runs on the arms channel
    u8 hold;
    const char* error;   // logged, or null
};
const arms_text_case_t arms_text_cases[] = {
    {"flag_1_holds", "arms:1:photopose", true, 1, nullptr},
    {"flag_0_does_not_hold", "arms:0:photopose", true, 0, nullptr},
    {"prefix_case_is_ignored", "ARMS:x:photopose", true, 1, nullptr},
    {"no_colon_after_the_flag", "arms:1", false, 0, "syntax error in arms behavior string: '1'"},
    {"nothing_after_the_prefix", "arms:", false, 0, "syntax error in arms behavior string: ''"},
    {"an_unknown_behaviour", "arms:1:wave", false, 0, "cannot find behavior 'wave'"},
    {"other_texts_are_ignored", "f", false, 0, nullptr},
};
class hand_item_arms_text_t : public hand_item_hunt_t, public testing::WithParamInterface<arms_text_case_t> {};

TEST_P(hand_item_arms_text_t, starts_the_hunters_behaviour)
{
    const arms_text_case_t& c = GetParam();
    hand_item_t* call = start_with_call();
    ASSERT_NE(call, nullptr);
    hunter_t* h = hunter();
    auto* body = static_cast<pba_inst_t*>(h->body_model->data);
    host_messages_reset();
    call->on_pba_event(pba_note_info, reinterpret_cast<intptr_t>(c.text), 0);
    const pba_node_t* arms = body->channels[hunter_channel_arms].current;
    EXPECT_EQ(arms && arms->behavior == h->behaviors[hb_photopose], c.plays);
    EXPECT_EQ(h->arms_hold, c.hold);
    if (c.error) {
        EXPECT_EQ(log_count_containing(msg_error, c.error), 1);
    } else {
        EXPECT_EQ(log_count_containing(msg_error, ""), 0);
    }
}
INSTANTIATE_TEST_SUITE_P(cases, hand_item_arms_text_t, testing::ValuesIn(arms_text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sound event of the arms makes the sound in the item's world, released once it has played.
TEST_F(hand_item_hunt_t, a_sound_event_plays_a_released_sound)
{
    hand_item_t* call = start_with_call();
    ASSERT_NE(call, nullptr);
    made_sounds.clear();
    call->on_pba_event(pba_note_sound, reinterpret_cast<intptr_t>("/sounds/player/v.ogg"), 0);
    ASSERT_EQ(made_sounds.size(), 1u);
    EXPECT_EQ(made_sounds[0].path, "/sounds/player/v.ogg");
    EXPECT_EQ(made_sounds[0].flags, 32);
}

// "hand_part" lists the arms' skin parts up to the first negative number; they take the
// camouflage's "equip_material".
struct camo_case_t {
    const char* name;
    const char* keys;
    std::vector<u32> parts;
};
const camo_case_t camo_cases[] = {
    {"up_to_the_first_negative", "hand_part00 = 3 hand_part01 = 5 hand_part02 = -1 hand_part03 = 4", {3, 5}},
    {"without_hand_parts_nothing", "", {}},
};
class hand_item_camouflage_t : public hand_item_hunt_t, public testing::WithParamInterface<camo_case_t> {};

TEST_P(hand_item_camouflage_t, paints_the_listed_parts)
{
    const camo_case_t& c = GetParam();
    ASSERT_NE(start_with_call(c.keys), nullptr);
    std::vector<u32> parts;
    for (const painted_t& p : painted) {
        parts.push_back(p.part);
        EXPECT_EQ(p.path, camo_material);
    }
    EXPECT_EQ(parts, c.parts);
}
INSTANTIATE_TEST_SUITE_P(cases, hand_item_camouflage_t, testing::ValuesIn(camo_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Raised, every part of the arms is queued at the first-person field of view of 60; stowed,
// nothing is.
TEST_F(hand_item_hunt_t, a_stowed_item_draws_nothing)
{
    hand_item_t* call = start_with_call();
    ASSERT_NE(call, nullptr);
    counted_model = static_cast<pba_inst_t*>(call->arms->data)->psm_inst;
    bridge()->fov_1st = 10.0f;
    run_frames(5);
    EXPECT_EQ(drawn_parts, 0);
    EXPECT_EQ(bridge()->fov_1st, 10.0f);
    ASSERT_TRUE(call->toggle());
    (void)run_until_settled(call);
    ASSERT_EQ(call->hand_state, hand_raised);
    drawn_parts = 0;
    run_frames(3);
    EXPECT_EQ(drawn_parts, 3 * arms_data_parts);
    EXPECT_EQ(bridge()->fov_1st, hand_arms_fov);
    call->draw_arms = false;
    drawn_parts = 0;
    run_frames(3);
    EXPECT_EQ(drawn_parts, 0);
    call->draw_arms = true;
    ASSERT_TRUE(call->toggle());
    (void)run_until_settled(call);
    ASSERT_EQ(call->hand_state, hand_stowed);
    drawn_parts = 0;
    run_frames(3);
    EXPECT_EQ(drawn_parts, 0);
}

// A raised item advances and draws its arms, and the hunter runs its hands, without allocating.
TEST_F(hand_item_hunt_t, a_raised_item_allocates_nothing_per_frame)
{
    hand_item_t* call = start_with_call();
    ASSERT_NE(call, nullptr);
    ASSERT_TRUE(call->toggle());
    (void)run_until_settled(call);
    ASSERT_EQ(call->hand_state, hand_raised);
    run_frames(5);
    EXPECT_TRUE(frames_allocate_nothing(30));
}

}  // namespace
