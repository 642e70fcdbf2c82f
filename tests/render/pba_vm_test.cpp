/*
 * Compiles parsed behaviours and transitions into instruction lists, compares those with expected
 * ones, and then runs one list to see its effect on the animation plug-in. The path is the same
 * throughout: a text is parsed into the fixture's item, and the compiler takes indices into that
 * item. To run the result, a VM clones the compiled code into a thread and is moved forward by
 * time steps. Waits in the lists are times from the start of the code, not pauses between
 * instructions, while rates are weight change per second.
 */
#include <cmath>
#include <vector>

#include "tests/render/pba_fixture.h"

namespace {

// The expected value is compared as a float, except for hold, where it is turned into an integer,
// and for play, event and end, where it is not compared.
struct insn_row_t {
    u32 op;
    float value;                 // ignored for play and event
};

// A VM that records its events.
class recording_vm_t : public pba_vm {
public:
    std::vector<u32> events;
    recording_vm_t(c_item_t* pba) : pba_vm(pba, 0) {}
    void on_thread_event(u32 event, c_item_t*, const char*) override { events.push_back(event); }
};

class pba_vm_t : public pba_fixture_t {
protected:
    // The instructions of a compiled behaviour (index 0 of the file's behaviours).
    std::vector<pba_insn_t> code_of(c_item_t* code, u32* threads)
    {
        // A compiled item is a header, then its threads, then the instructions up to the end of
        // the item. No instruction count is read; it is what remains of the size after the first
        // two parts.
        const pba_code_t* c = pba_code_of(code);
        *threads = c->thread_count;
        const size_t n = (code->size - sizeof(pba_code_t) - sizeof(pba_thread_t) * c->thread_count) / sizeof(pba_insn_t);
        return std::vector<pba_insn_t>(c->insns(), c->insns() + n);
    }
    void expect_code(c_item_t* code, const std::vector<insn_row_t>& want)
    {
        // The fatal checks here leave only this helper, not the test that called it. The size
        // check must come before the loop, which indexes both lists by the same i.
        ASSERT_NE(code, nullptr);
        u32 threads = 0;
        const std::vector<pba_insn_t> got = code_of(code, &threads);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].op, want[i].op);
            if (want[i].op != pba_op_play && want[i].op != pba_op_event && want[i].op != pba_op_end && want[i].op != pba_op_hold) {
                EXPECT_NEAR(got[i].arg.f, want[i].value, 1e-5f);
            }
            if (want[i].op == pba_op_hold) {
                EXPECT_EQ(got[i].arg.u, static_cast<u32>(want[i].value));
            }
        }
    }
    // Wraps the events in a single channel of a single behaviour, so behaviour index 0 is always
    // the one to compile. The simple transition, also index 0, is there in all these texts but
    // matters only to the test that compiles it.
    std::string channel(const std::string& events)
    {
        return pba_text("features { \"posture\" { \"stand\" \"lie\" } }", "behaviors { \"b\" { channels { \"c\" { " + events + " } } } }"
                        " transitions { simple { \"posture\" : \"lie\" { anim : \"wave\" length : \"0.5\" s_weight : \"0.2\" single_frame : \"y\" } } }");
    }
};

TEST_F(pba_vm_t, anim_event_becomes_a_weight_ramp)
{
    // One anim at 0 with length 2 from weight 0 to 1.
    ASSERT_NE(parse(channel("0 anim { anim : \"wave\" length : \"2\" s_weight : \"0\" e_weight : \"1\" }")), nullptr);
    const i32 b = 0;
    c_item_t* code = pba_vm::compile(item, &b, 1, nullptr, 0, nullptr, 0);
    // The rate is (1 - 0) / 2 = 0.5 a second. After the wait the weight is set to 1 outright, so
    // the end value does not depend on how the steps added up.
    expect_code(code, {{pba_op_set_weight, 0}, {pba_op_set_rate, 0.5f}, {pba_op_play, 0}, {pba_op_wait, 2}, {pba_op_set_weight, 1}, {pba_op_end, 0}});
    host->ci_dec_refs(code);
}

TEST_F(pba_vm_t, instruction_lists)
{
    // In the split ramp the rates are (0.8 - 0) / 1 = 0.8 and (1 - 0.8) / 1 = 0.2, and the waits 1
    // and 2 both count from the start. An anim without weights gets 1 at both ends and so a rate
    // of 0. A list closes with a wait for its last time, even when that repeats the wait before
    // it.
    struct row_t { const char* name; const char* events; std::vector<insn_row_t> code; } rows[] = {
        {"weight_inside_a_ramp_splits_it", "0 anim { anim : \"wave\" length : \"2\" s_weight : \"0\" } 1 weight { weight : \"0.8\" }",
         {{pba_op_set_weight, 0}, {pba_op_set_rate, 0.8f}, {pba_op_play, 0}, {pba_op_wait, 1}, {pba_op_set_weight, 0.8f},
          {pba_op_set_rate, 0.2f}, {pba_op_wait, 2}, {pba_op_set_weight, 1}, {pba_op_end, 0}}},
        {"weight_outside_a_ramp_is_ignored", "0.5 weight { weight : \"0.3\" }", {{pba_op_wait, 0.5f}, {pba_op_end, 0}}},
        {"events_5_ms_apart_share_a_wait", "1 info { info : \"a\" } 1.005 sound { sound : \"b\" }",
         {{pba_op_wait, 1}, {pba_op_event, 0}, {pba_op_event, 0}, {pba_op_wait, 1.005f}, {pba_op_end, 0}}},
        {"event_after_the_ramp_closes_it_first", "0 anim { anim : \"wave\" length : \"1\" } 3 info { info : \"late\" }",
         {{pba_op_set_weight, 1}, {pba_op_set_rate, 0}, {pba_op_play, 0}, {pba_op_wait, 1}, {pba_op_set_weight, 1}, {pba_op_wait, 3}, {pba_op_event, 0},
          {pba_op_wait, 3}, {pba_op_end, 0}}},
        // wave lasts 1 s: a proportional event of length 2 stretches to 2 x 1 s, and what follows
        // its written end moves by the difference (0 here, the window ends where it did).
        {"proportional_anim_takes_its_length_from_the_animation",
         "0 anim { anim : \"wave\" length : \"0.5\" s_weight : \"0\" proportional : \"yes\" } 1 info { info : \"after\" }",
         {{pba_op_set_weight, 0}, {pba_op_set_rate, 2.0f}, {pba_op_play, 0}, {pba_op_wait, 0.5f}, {pba_op_set_weight, 1},
          {pba_op_wait, 1.0f}, {pba_op_event, 0}, {pba_op_wait, 1.0f}, {pba_op_end, 0}}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(parse(channel(r.events)), nullptr);
        const i32 b = 0;
        c_item_t* code = pba_vm::compile(item, &b, 1, nullptr, 0, nullptr, 0);
        expect_code(code, r.code);
        // A failed check inside the helper does not stop this loop, so the code may still be null
        // here.
        if (code) host->ci_dec_refs(code);
    }
}

TEST_F(pba_vm_t, simple_transition_plays_its_animation_once)
{
    ASSERT_NE(parse(channel("0 info { info : \"x\" }")), nullptr);
    const i32 s = 0;
    c_item_t* code = pba_vm::compile(item, nullptr, 0, nullptr, 0, &s, 1);
    // The weight climbs from 0.2 to 1 in 0.5 s, a rate of 0.8 / 0.5 = 1.6.
    expect_code(code, {{pba_op_set_weight, 0.2f}, {pba_op_set_rate, 1.6f}, {pba_op_play, 0}, {pba_op_hold, 1},
                       {pba_op_wait, 0.5f}, {pba_op_set_weight, 1}, {pba_op_end, 0}});
    host->ci_dec_refs(code);
}

TEST_F(pba_vm_t, compile_failures_are_reported)
{
    std::string channels;
    // 33 channels with an event in each are more threads than one compile accepts.
    for (int i = 0; i < 33; ++i) channels += " \"c" + std::to_string(i) + "\" { 0 info { info : \"x\" } }";
    ASSERT_NE(parse(pba_text("features { \"p\" { \"s\" } }",
                             "behaviors { \"many\" { channels {" + channels + " } } "
                             "\"no_anim\" { channels { \"c\" { 0 anim { proportional : \"y\" } } } } }")), nullptr);
    // The file has behaviours 0 and 1 only, so index 7 names none. A proportional event takes its
    // length from its animation and cannot be compiled without one.
    struct row_t { i32 behavior; const char* message; } rows[] = {
        {0, "[pba_vm:compile_bhv] maximum number of threads reached in behavior many"},
        {1, "[pba_vm:compile_bhv] proportional event without an animation in /models/t.pba:no_anim"},
        {7, "[pba_vm:compile] cannot find behavior 7"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.message);
        EXPECT_EQ(pba_vm::compile(item, &r.behavior, 1, nullptr, 0, nullptr, 0), nullptr);
        EXPECT_EQ(log_count(msg_error, r.message), 1);
    }
}

// The VM drives the plug-in: wave (1 s) stretched over an event of 2 s plays at half speed while
// its weight ramps from 0 to 1.
TEST_F(pba_vm_t, thread_drives_the_descriptor_weight_and_time)
{
    ASSERT_NE(parse(channel("0 anim { anim : \"wave\" length : \"2\" s_weight : \"0\" }")), nullptr);
    {
        recording_vm_t vm(item);
        ASSERT_NE(vm.psm_inst, nullptr);
        const i32 b = 0;
        c_item_t* code = pba_vm::compile(item, &b, 1, nullptr, 0, nullptr, 0);
        c_item_t* thread = vm.clone(code, 0, 0, 0);
        // The test's reference to the compiled code can go at once, since what runs from here on
        // is the clone.
        host->ci_dec_refs(code);
        ASSERT_NE(thread, nullptr);
        psm_t* psm = vm.psm();
        const i32 ad = pba_code_of(thread)->threads()[0].adesc;
        ASSERT_GE(ad, 0);
        // The steps add up to 0.5, 1.0 and 1.75 s. Weight rises by 0.5 a second and the animation
        // runs at half speed, so both are half the elapsed time: 0.25, 0.5 and 0.875.
        struct step_t { double dt; float weight, time; } steps[] = {{0.5, 0.25f, 0.25f}, {0.5, 0.5f, 0.5f}, {0.75, 0.875f, 0.875f}};
        for (const step_t& s : steps) {
            vm.update(s.dt);
            EXPECT_NEAR(host->psm_adesc_get_cur_weight(psm, ad), s.weight, 1e-4f);
            EXPECT_NEAR(host->psm_adesc_get_rtime(psm, ad), s.time, 1e-4f);
        }
        EXPECT_TRUE(vm.events.empty());
        vm.update(0.5);   // past 2 s: the ramp completes, the thread ends, the item is idle
        EXPECT_NEAR(host->psm_adesc_get_cur_weight(psm, ad), 1.0f, 1e-4f);
        EXPECT_NEAR(host->psm_adesc_get_rtime(psm, ad), 1.0f, 1e-4f);
        EXPECT_EQ(vm.events, std::vector<u32>{pba_event_idle});
        EXPECT_EQ(pba_code_of(thread)->state, pba_idle);
        // The steps total 2.25 s and the code ends at 2 s; the 0.25 s not used is kept in the
        // item.
        EXPECT_NEAR(pba_code_of(thread)->leftover, 0.25f, 1e-4f);
        // An idle item keeps its descriptor until killed; a fading break takes its weight down.
        vm.break_thread(thread, true, 2.0f);
        EXPECT_EQ(pba_code_of(thread)->state, pba_breaking_idle);
        // Fading at 2 a second, the weight is 1 - 2 x 0.25 = 0.5 after this step and would reach 0
        // after 0.5 s. The next step goes past that, so the item is idle again and its descriptor
        // is given up, shown by -1.
        vm.update(0.25);
        EXPECT_NEAR(host->psm_adesc_get_cur_weight(psm, ad), 0.5f, 1e-4f);
        vm.update(0.5);
        EXPECT_EQ(pba_code_of(thread)->state, pba_idle);
        EXPECT_EQ(pba_code_of(thread)->threads()[0].adesc, -1);
    }
}

}  // namespace
