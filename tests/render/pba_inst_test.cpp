#include <cstdio>
#include <string>
#include <vector>

#include "tests/render/pba_fixture.h"

namespace {

struct note_t {
    u32 kind;
    intptr_t data;
    u32 channel;
    bool operator==(const note_t&) const = default;
};

// The owner: records every notification; may act from inside notification 2.
struct owner_t : anim_event_sink_t {
    std::vector<note_t> notes;
    c_item_t* inst = nullptr;
    i32 reentry = 99;                        // set_behavior's answer from inside notification 2
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override
    {
        notes.push_back({kind, kind >= 5 ? 0 : data, channel});
        if (kind == pba_note_cut && inst) reentry = static_cast<pba_inst_t*>(inst->data)->set_behavior(0, channel, false);
    }
};

anim_event_sink_t* sink_of(void* data)
{
    return static_cast<owner_t*>(data);
}

// posture stand/lie; "stand" needs stand, "lie" needs lie, each plays 1 s; the simple
// transitions take 0.5 s; "nod" layers over any state; "roll" needs a head feature no transition reaches.
const char* file_text = R"("deer" : "demo.psx" {
features { "posture" { "stand" "lie" } "head" { "up" "down" } }
animations { "wave" : "wave.psa" "walk" : "walk.psa" }
behaviors {
  "stand" { features { "posture" : "stand" . } channels { "c" { 0 anim { anim : "wave" } 0.5 sound { sound : "step.ogg" } } } }
  "lie" { features { "posture" : "lie" . } channels { "c" { 0 anim { anim : "walk" } } } }
  "nod" { channels { "c" { 0 anim { anim : "wave" length : "0.25" } } } }
  "roll" { features { "head" : "down" . } channels { "c" { 0 info { info : "rolled" } } } }
}
transitions { simple {
  "posture" : "lie" { anim : "walk" length : "0.5" }
  "posture" : "stand" { anim : "wave" length : "0.5" }
} }
})";

class pba_inst_test_t : public pba_fixture_t {
protected:
    owner_t owner;
    c_item_t* owner_item = nullptr;
    c_item_t* inst_item = nullptr;
    pba_inst_t* inst = nullptr;

    void SetUp() override
    {
        pba_fixture_t::SetUp();
        write_file("/models/deer.pba", file_text);
        owner_item = host->mm_sys_get_new_anitem(nullptr, &owner);
        inst_item = pba_inst_create("/models/deer.pba", 0, owner_item, &sink_of, 2);
        ASSERT_NE(inst_item, nullptr);
        inst = static_cast<pba_inst_t*>(inst_item->data);
        owner.inst = inst_item;
    }
    void TearDown() override
    {
        owner.inst = nullptr;
        if (inst_item) host->ci_dec_refs(inst_item);
        if (owner_item) host->ci_dec_refs(owner_item);
        pba_fixture_t::TearDown();
    }
    void run(double seconds)
    {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.125) pba_inst_update(inst_item, 0.125);
    }
    u8 posture(u32 channel = 0) const { return inst->channels[channel].state()[0]; }
};

TEST_F(pba_inst_test_t, first_behaviour_starts_at_once_and_reports_its_end)
{
    EXPECT_EQ(inst->set_behavior(0, 0, false), pba_ok);
    EXPECT_EQ(posture(), 0);
    run(1.0);
    EXPECT_EQ(owner.notes, (std::vector<note_t>{{pba_note_sound, 0, 0}, {pba_note_ended, 0, 0}}));
}

TEST_F(pba_inst_test_t, needed_feature_change_plays_a_transition_then_the_target)
{
    ASSERT_EQ(inst->set_behavior(0, 0, false), pba_ok);
    run(1.0);
    owner.notes.clear();
    ASSERT_EQ(inst->set_behavior(1, 0, false), pba_ok);
    EXPECT_EQ(inst->channels[0].current->kind, pba_node_transition);
    run(0.5);
    EXPECT_EQ(owner.notes, (std::vector<note_t>{{pba_note_target, 1, 0}}));
    EXPECT_EQ(inst->channels[0].current->kind, pba_node_main);
    EXPECT_EQ(inst->channels[0].current->behavior, 1);
    run(0.875);   // the target started with the transition's leftover only: not yet at its end
    EXPECT_EQ(owner.notes.size(), 1u);
    run(0.125);
    EXPECT_EQ(owner.notes, (std::vector<note_t>{{pba_note_target, 1, 0}, {pba_note_ended, 1, 0}}));
    EXPECT_EQ(posture(), 1);
    // The chain for (stand, lie) is kept: asking again answers from the cache.
    auto* info = static_cast<pba_info_t*>(inst->pba_item->data);
    c_item_t* cached = pba_transition_code_get(info, 0, 1, nullptr, 0, nullptr, 0);
    EXPECT_NE(cached, nullptr);
    if (cached) host->ci_dec_refs(cached);
    EXPECT_EQ(pba_transition_code_get(info, 1, 0, nullptr, 0, nullptr, 0), nullptr);
}

TEST_F(pba_inst_test_t, result_codes)
{
    EXPECT_EQ(inst->add_behavior(2, 0), pba_unmet);          // states unset
    EXPECT_EQ(inst->set_behavior(-1, 0, false), pba_bad_index);   // no custom record
    EXPECT_EQ(inst->set_behavior(9, 0, true), pba_bad_index);
    EXPECT_EQ(inst->force_behavior(9, 0, 0.0f), pba_bad_index);
    EXPECT_FALSE(inst->channels[0].state_valid);               // a bad index changes nothing
    EXPECT_EQ(inst->set_behavior(0, 0, false), pba_ok);
    EXPECT_EQ(inst->set_behavior(0, 0, false), pba_busy);
    EXPECT_EQ(inst->add_behavior(2, 0), pba_ok);
    EXPECT_EQ(inst->set_behavior(0, 5, false), pba_disabled);
}

TEST_F(pba_inst_test_t, forcing_cuts_the_running_behaviour_and_disables_the_channel_meanwhile)
{
    ASSERT_EQ(inst->set_behavior(0, 0, false), pba_ok);
    run(0.25);
    EXPECT_EQ(inst->force_behavior(0, 0, 0.0f), pba_ok);
    EXPECT_EQ(owner.notes, (std::vector<note_t>{{pba_note_cut, 0, 0}}));
    EXPECT_EQ(owner.reentry, pba_disabled);
}

TEST_F(pba_inst_test_t, layered_behaviour_reports_its_own_end)
{
    ASSERT_EQ(inst->set_behavior(0, 0, false), pba_ok);
    ASSERT_EQ(inst->add_behavior(2, 0), pba_ok);
    run(0.25);
    EXPECT_EQ(owner.notes, (std::vector<note_t>{{pba_note_layer_ended, 2, 0}}));
    EXPECT_EQ(inst->channels[0].layered_count, 0u);
}

TEST_F(pba_inst_test_t, unreachable_states_are_listed_and_the_behaviour_starts_anyway)
{
    ASSERT_EQ(inst->set_behavior(0, 0, false), pba_ok);
    run(1.0);
    // head is unset (255) on this channel: give it "up" first through a state the file cannot leave.
    inst->channels[0].state()[2] = 0;
    EXPECT_EQ(inst->set_behavior(3, 0, false), pba_ok);
    EXPECT_EQ(log_count(msg_warning, "unable to complete transition:"), 1);
    EXPECT_EQ(log_count(msg_warning, "\\r(head) up -> down(!!)"), 1);
    EXPECT_EQ(log_count(msg_warning, "unable to build transition. Skipped..."), 1);
    EXPECT_EQ(inst->channels[0].current->behavior, 3);
    EXPECT_EQ(inst->channels[0].state()[2], 1);
}

TEST_F(pba_inst_test_t, stopping_keeps_the_states_and_the_channel_busy_until_idle)
{
    ASSERT_EQ(inst->set_behavior(0, 0, false), pba_ok);
    inst->stop_behaviors(0, 4.0f);
    EXPECT_TRUE(inst->channels[0].state_valid);
    EXPECT_EQ(inst->set_behavior(0, 0, false), pba_busy);
    run(0.5);   // the fade takes the weight below 0 after 0.25 s: the item is idle
    EXPECT_EQ(inst->set_behavior(0, 0, false), pba_ok);
    inst->reset_channel(0);
    EXPECT_FALSE(inst->channels[0].state_valid);
    EXPECT_EQ(inst->add_behavior(2, 0), pba_unmet);
}

TEST_F(pba_inst_test_t, behaviour_code_is_compiled_once)
{
    auto* info = static_cast<pba_info_t*>(inst->pba_item->data);
    c_item_t* a = pba_behavior_code_get(info, 1);
    c_item_t* b = pba_behavior_code_get(info, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refs, 3);   // the cache's and ours
    host->ci_dec_refs(a);
    host->ci_dec_refs(b);
}

// The file and its include read, parsed and its instance made, every behaviour's code compiled and the first
// behaviour started, with the n-th host allocation failing for every n: each run ends with a
// message and dropping the items gives back every block.
class pba_memory_test_t : public pba_fixture_t {};

TEST_F(pba_memory_test_t, every_failed_allocation_of_a_behaviour_file_ends_with_a_message_and_leaks_nothing)
{
    // The deer with one behaviour in an included file, so an include's buffer is made too.
    const std::string nod = "\"nod\" { channels { \"c\" { 0 anim { anim : \"wave\" length : \"0.25\" } } } }";
    std::string text = file_text;
    const size_t at = text.find(nod);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, nod.size(), "@include \"nod.inc\"");
    write_file("/models/nod.inc", nod);
    write_file("/models/deer.pba", text);
    const auto run = [] {
        owner_t owner;
        c_item_t* owner_item = host->mm_sys_get_new_anitem(nullptr, &owner);
        c_item_t* inst_item = owner_item ? pba_inst_create("/models/deer.pba", 0, owner_item, &sink_of, 2) : nullptr;
        bool ok = inst_item != nullptr;
        if (ok) {
            auto* inst = static_cast<pba_inst_t*>(inst_item->data);
            auto* info = static_cast<pba_info_t*>(inst->pba_item->data);
            for (u32 b = 0; b < info->behavior_count; ++b) {
                c_item_t* code = pba_behavior_code_get(info, static_cast<i32>(b));
                ok = ok && code;
                if (code) host->ci_dec_refs(code);
            }
            ok = ok && inst->set_behavior(0, 0, false) >= 0;
            pba_inst_update(inst_item, 0.125);
            host->ci_dec_refs(inst_item);
        }
        if (owner_item) host->ci_dec_refs(owner_item);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0);
        return ok;
    };
    // The engine's list pools and the parser's name table keep their blocks for the next file:
    // a first run fills them.
    ASSERT_TRUE(run());
    const i64 count = fail_each_allocation({}, run);
    std::printf("behaviour file: %lld host allocations, each failed once\n", static_cast<long long>(count));
}

}  // namespace
