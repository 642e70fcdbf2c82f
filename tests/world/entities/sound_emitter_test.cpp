// The sound emitter as a level places it ("sounds.plain_sound" in an entity processor) against
// the host's virtual mixer: the flags and values the host receives, playing and stopping on the
// pin "active", copies for multi_play, positions only for positional sounds, every sound deleted
// at destroy; a sound the host cannot make and a failed allocation. Then the editor's
// operations of the base class.
#include <gtest/gtest.h>

#include <string>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/entity_item.h"
#include "tolv/entity_proc.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "world/entities/sound_emitter.h"
#include "world/entities/world_classes.h"
#include "world/world_register.h"

namespace {

class sound_emitter_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(world_classes_register());
        loader = esc_register_loader();
        write_file("/sounds/two_seconds.ogg", ogg_of_silence(2 * 44100));
        ASSERT_TRUE(tw_snd_init_devices());
    }
    void TearDown() override
    {
        proc.shutdown();
        EXPECT_EQ(host_sound_count(), 0) << "sounds left behind";
        esc_unregister_loader(loader);
        world_classes_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // Places one "sounds.plain_sound" with the given exposed values (script text) and runs its
    // init stages; the emitter, or null when its init discarded it.
    sound_emitter_t* place(const std::string& evalues)
    {
        const std::string path = "/levels/sound" + std::to_string(++scripts) + ".esc";
        write_file(path, "entity \"sounds.plain_sound\" { name \"s\" evalues { " + evalues + " } }\n");
        c_item_t* script = host->mm_precache(path.c_str());
        c_item_t* item = proc.clone_eblock(script, 0);
        host->ci_dec_refs(script);
        if (!item || !proc.init_eblock(item)) return nullptr;
        return dynamic_cast<sound_emitter_t*>(entity_of(item));
    }
    // Frames of the host's clock (1/60 s), each followed by the processor's handler pass.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            run_frames(1);
            proc.handler();
        }
    }
    // Sets the pin "active" the given number of times, each followed by frames_after frames.
    void activate(sound_emitter_t* e, int times, int frames_after)
    {
        for (int i = 0; i < times; ++i) {
            EXPECT_TRUE(pin_gen_set(e, "active", 1));
            frames(frames_after);
        }
    }
    static host_sound_info_t info_of(intptr_t sound)
    {
        host_sound_info_t info{};
        EXPECT_TRUE(host_sound_info(sound, &info)) << "no live sound " << sound;
        return info;
    }
    static intptr_t first_sound(const sound_emitter_t* e)
    {
        return e->handles.first() ? reinterpret_cast<intptr_t>(e->handles.first()->data) : 0;
    }
    // Copies the host says are playing.
    static int playing(const sound_emitter_t* e)
    {
        int n = 0;
        for (const vptrlist_node_t* node = e->handles.first(); node; node = node->next)
            n += tw_snd_playing(reinterpret_cast<intptr_t>(node->data));
        return n;
    }

    entity_proc_t proc{0};
    i32 loader = 0;
    int scripts = 0;
};

// What init hands the host, read back from the host's own record of the sound after the first
// handler played it: flags, volume in [0, 1], distances (max raised to min + 1), rate.
struct init_case_t {
    const char* name;
    const char* evalues;
    i32 flags;
    f32 volume;
    f32 min_dist, max_dist;
};
const init_case_t init_cases[] = {
    {"defaults_are_positional", "", snd_positional, 1.0f, 128.0f, 1024.0f},
    {"ambient_is_not_positional", "\"ambient\" : \"true\"", 0, 1.0f, 128.0f, 1024.0f},
    {"looped", "\"looped\" : \"true\"", snd_positional | snd_looped, 1.0f, 128.0f, 1024.0f},
    {"streamed", "\"streamed\" : \"true\"", snd_positional | snd_streamed, 1.0f, 128.0f, 1024.0f},
    {"ambient_looped_streamed", "\"ambient\" : \"true\" \"looped\" : \"true\" \"streamed\" : \"true\"",
     snd_looped | snd_streamed, 1.0f, 128.0f, 1024.0f},
    {"volume_above_100_clamped", "\"volume\" : \"250\"", snd_positional, 1.0f, 128.0f, 1024.0f},
    {"volume_below_0_clamped", "\"volume\" : \"-3\"", snd_positional, 0.0f, 128.0f, 1024.0f},
    {"volume_40", "\"volume\" : \"40\"", snd_positional, 0.4f, 128.0f, 1024.0f},
    {"max_raised_above_min", "\"min_dist\" : \"2000\" \"max_dist\" : \"1024\"", snd_positional, 1.0f, 2000.0f,
     2001.0f},
    {"max_equal_to_min_raised", "\"min_dist\" : \"300\" \"max_dist\" : \"300\"", snd_positional, 1.0f, 300.0f,
     301.0f},
};
class sound_emitter_init_t : public sound_emitter_test_t, public testing::WithParamInterface<init_case_t> {};

TEST_P(sound_emitter_init_t, the_host_receives_the_flags_and_values_in_range)
{
    const init_case_t& c = GetParam();
    sound_emitter_t* e = place(std::string("\"file\" : \"/sounds/two_seconds.ogg\" \"start_running\" : \"true\" "
                                           "\"rate\" : \"1.5\" ") + c.evalues);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->handles.get_count(), 1u);
    frames(1);
    const host_sound_info_t info = info_of(first_sound(e));
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(info.owner, reinterpret_cast<intptr_t>(&proc));   // the entity's processor
    EXPECT_TRUE(info.playing);
    EXPECT_FLOAT_EQ(info.volume, c.volume);
    EXPECT_FLOAT_EQ(info.rate, 1.5f);
    EXPECT_FLOAT_EQ(info.min_distance, c.min_dist);
    EXPECT_FLOAT_EQ(info.max_distance, c.max_dist);
}
INSTANTIATE_TEST_SUITE_P(cases, sound_emitter_init_t, testing::ValuesIn(init_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(sound_emitter_test_t, start_running_plays_on_the_first_handler)
{
    sound_emitter_t* e = place("\"file\" : \"/sounds/two_seconds.ogg\" \"start_running\" : \"true\"");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(playing(e), 0);   // init only raises the pin
    frames(1);
    EXPECT_EQ(playing(e), 1);
    frames(120);                // the two-second file has ended
    EXPECT_EQ(playing(e), 0);
}

// Without start_running nothing plays until the pin is set from outside; a signal before init
// finds the pin locked.
TEST_F(sound_emitter_test_t, the_pin_active_plays_the_sound)
{
    sound_emitter_t* e = place("\"file\" : \"/sounds/two_seconds.ogg\"");
    ASSERT_NE(e, nullptr);
    frames(10);
    EXPECT_EQ(playing(e), 0);
    ASSERT_TRUE(pin_gen_set(e, "active", 1));
    frames(1);
    EXPECT_EQ(playing(e), 1);

    const entity_reg_t* reg = entity_find_class("sounds.plain_sound");
    ASSERT_NE(reg, nullptr);
    entity_base_t* fresh = reg->create(nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->eflags & 0x800u, 0x800u);   // the engine's mark of an entity with pins
    EXPECT_FALSE(pin_gen_set(fresh, "active", 1));
    reg->destroy(fresh, 0);
}

TEST_F(sound_emitter_test_t, multi_play_activated_three_times_runs_three_copies)
{
    sound_emitter_t* e = place("\"file\" : \"/sounds/two_seconds.ogg\" \"multi_play\" : \"true\"");
    ASSERT_NE(e, nullptr);
    activate(e, 3, 10);
    EXPECT_EQ(e->handles.get_count(), 3u);
    EXPECT_EQ(playing(e), 3);
    EXPECT_EQ(host_sound_count(), 3);
    // Deactivating does not cut the copies short.
    ASSERT_TRUE(pin_gen_set(e, "active", 0));
    frames(1);
    EXPECT_EQ(playing(e), 3);
    // Once they have ended, the next activation takes the first copy again.
    frames(120);
    EXPECT_EQ(playing(e), 0);
    ASSERT_TRUE(pin_gen_set(e, "active", 1));
    frames(1);
    EXPECT_EQ(e->handles.get_count(), 3u);
    EXPECT_TRUE(tw_snd_playing(first_sound(e)));
    EXPECT_EQ(playing(e), 1);
}

// A looped sound never multiplies: each activation restarts its one copy.
TEST_F(sound_emitter_test_t, a_looped_multi_play_sound_keeps_one_copy)
{
    sound_emitter_t* e = place("\"file\" : \"/sounds/two_seconds.ogg\" \"multi_play\" : \"true\" "
                               "\"looped\" : \"true\"");
    ASSERT_NE(e, nullptr);
    activate(e, 3, 10);
    EXPECT_EQ(e->handles.get_count(), 1u);
    EXPECT_EQ(playing(e), 1);
}

TEST_F(sound_emitter_test_t, a_sound_without_multi_play_stops_when_deactivated)
{
    sound_emitter_t* e = place("\"file\" : \"/sounds/two_seconds.ogg\" \"looped\" : \"true\" "
                               "\"start_running\" : \"true\"");
    ASSERT_NE(e, nullptr);
    frames(300);   // five seconds: a loop goes on
    EXPECT_EQ(playing(e), 1);
    ASSERT_TRUE(pin_gen_set(e, "active", 0));
    frames(1);
    EXPECT_EQ(playing(e), 0);
    EXPECT_EQ(e->handles.get_count(), 1u);   // stopped, kept for the next activation
}

// A positional sound follows the entity every frame; an ambient one never gets a place.
TEST_F(sound_emitter_test_t, only_a_positional_sound_is_placed_at_the_entity)
{
    sound_emitter_t* placed = place("\"file\" : \"/sounds/two_seconds.ogg\" \"position\" : \"1 2 3\"");
    sound_emitter_t* ambient = place("\"file\" : \"/sounds/two_seconds.ogg\" \"position\" : \"1 2 3\" "
                                     "\"ambient\" : \"true\" \"start_running\" : \"true\"");
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(ambient, nullptr);
    frames(1);
    host_sound_info_t info = info_of(first_sound(placed));
    EXPECT_TRUE(info.positioned);
    EXPECT_EQ(vec3(info.position[0], info.position[1], info.position[2]), vec3(1, 2, 3));
    placed->position = vec3(-5, 0, 7);
    frames(1);
    info = info_of(first_sound(placed));
    EXPECT_EQ(vec3(info.position[0], info.position[1], info.position[2]), vec3(-5, 0, 7));
    EXPECT_FALSE(info_of(first_sound(ambient)).positioned);
    // The distances of an ambient sound are not offered in the editor.
    EXPECT_FALSE(ambient->edit_evalue_valid("min_dist"));
    EXPECT_FALSE(ambient->edit_evalue_valid("MAX_DIST"));
    EXPECT_TRUE(ambient->edit_evalue_valid("volume"));
    EXPECT_TRUE(placed->edit_evalue_valid("min_dist"));
    EXPECT_TRUE(placed->edit_evalue_valid("max_dist"));
}

// Positioning the copies every frame takes nothing from the host's allocator.
TEST_F(sound_emitter_test_t, a_playing_emitter_allocates_nothing_per_frame)
{
    sound_emitter_t* e = place("\"file\" : \"/sounds/two_seconds.ogg\" \"multi_play\" : \"true\"");
    ASSERT_NE(e, nullptr);
    activate(e, 3, 1);
    const i64 before = host_memory_allocations();
    frames(60);
    EXPECT_EQ(host_memory_allocations(), before);
    EXPECT_EQ(playing(e), 3);
}

TEST_F(sound_emitter_test_t, destroy_deletes_every_copy)
{
    sound_emitter_t* e = place("\"file\" : \"/sounds/two_seconds.ogg\" \"multi_play\" : \"true\"");
    ASSERT_NE(e, nullptr);
    activate(e, 3, 1);
    ASSERT_EQ(host_sound_count(), 3);
    bmem_manager_t* pool = tw_snd_get_msnd_mgr();
    EXPECT_EQ(pool->live_records(), 3u);
    ASSERT_TRUE(proc.entity_destroy(e->item));
    EXPECT_EQ(host_sound_count(), 0);
    EXPECT_EQ(pool->live_records(), 0u);
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

// The host makes no sound of a missing file (and says so): the emitter stays in the level,
// silent, through activations and its destroy.
TEST_F(sound_emitter_test_t, a_sound_the_host_cannot_make_leaves_the_emitter_silent)
{
    sound_emitter_t* e = place("\"file\" : \"/sounds/none.ogg\" \"start_running\" : \"true\" "
                               "\"multi_play\" : \"true\"");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(log_count(msg_warning, "[snd] cannot open /sounds/none.ogg"), 1);
    EXPECT_TRUE(e->handles.empty());
    frames(2);
    ASSERT_TRUE(pin_gen_set(e, "active", 1));
    frames(2);
    EXPECT_TRUE(e->handles.empty());
    EXPECT_EQ(host_sound_count(), 0);
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
    EXPECT_EQ(log_count(msg_warning, "[snd] cannot open /sounds/none.ogg"), 1);   // no retry per activation
    ASSERT_TRUE(proc.entity_destroy(e->item));
}

// Making an emitter and running its init with the n-th host allocation failing, for every n:
// a failure is reported and refused (no emitter, or an init that answers -1), and no sound or
// block is left behind. The host's pool of sound-list nodes starts empty each run and is given
// back at its end, as at the host's end.
TEST_F(sound_emitter_test_t, every_failed_allocation_over_init_is_reported_and_refused)
{
    const entity_reg_t* reg = entity_find_class("sounds.plain_sound");
    ASSERT_NE(reg, nullptr);
    const i64 count = fail_each_allocation([] { host_sound_reset(); }, [reg] {
        entity_base_t* e = reg->create(nullptr);
        bool ok = e != nullptr;
        if (e) {
            ok = e->set_value("file", "/sounds/two_seconds.ogg") && e->init(-10) == 0;
            const i32 answer = e->init(0);
            ok = ok && answer == 0 && host_sound_count() == 1;
            if (answer < 0) {
                EXPECT_EQ(host_sound_count(), 0) << "a refused init keeps no sound";
                EXPECT_EQ(log_count_containing(msg_error, "cannot list a copy of /sounds/two_seconds.ogg (no memory)"),
                          1);
            }
            e->destroy(0);
            reg->destroy(e, 0);
        }
        EXPECT_EQ(host_sound_count(), 0);
        host_sound_reset();
        return ok;
    });
    EXPECT_EQ(count, 2);   // the entity and the first block of the host's pool
}

// The base class's range corrections in the editor. The field holds the typed value when the
// editor calls; rows start from min_dist 128, max_dist 1024, volume 100 unless they say.
struct val_changed_case_t {
    const char* name;
    f32 min_dist, max_dist;   // before the edit
    const char* value;        // the value edited
    const char* text;         // what the user typed
    bool answer;
    f32 min_after, max_after;
    i32 volume_after;
};
const val_changed_case_t base_cases[] = {
    {"volume_above_100", 128, 1024, "volume", "150", true, 128, 1024, 100},
    {"volume_below_0", 128, 1024, "volume", "-5", true, 128, 1024, 0},
    {"volume_in_range", 128, 1024, "volume", "40", false, 128, 1024, 40},
    {"min_below_1", 128, 1024, "min_dist", "0.5", true, 1, 1024, 100},
    {"min_at_max", 128, 1024, "min_dist", "1024", true, 1023, 1024, 100},
    {"min_above_max", 128, 1024, "min_dist", "5000", true, 1023, 1024, 100},
    {"min_above_a_max_of_1", 0.5f, 1, "min_dist", "3", true, 1, 2, 100},
    {"min_below_1_with_max_1", 0.5f, 1, "min_dist", "0.2", true, 1, 2, 100},
    {"min_in_range", 128, 1024, "min_dist", "64", false, 64, 1024, 100},
    {"max_at_min", 128, 1024, "max_dist", "128", true, 128, 129, 100},
    {"max_below_min", 128, 1024, "max_dist", "20", true, 128, 129, 100},
    {"max_below_2", 0.5f, 1024, "max_dist", "1.2", true, 0.5f, 2, 100},
    {"max_below_a_tiny_min", 0.25f, 1024, "max_dist", "0.1", true, 0.25f, 2, 100},
    {"max_in_range", 128, 1024, "max_dist", "2048", false, 128, 2048, 100},
    {"other_value", 128, 1024, "rate", "3", false, 128, 1024, 100},
};
class sound_emitter_val_changed_t : public sound_emitter_test_t,
                                    public testing::WithParamInterface<val_changed_case_t> {};

TEST_P(sound_emitter_val_changed_t, corrects_the_value_into_range)
{
    const val_changed_case_t& c = GetParam();
    sound_emitter_t e;
    e.min_dist = c.min_dist;
    e.max_dist = c.max_dist;
    ASSERT_TRUE(e.set_value(c.value, c.text));
    EXPECT_EQ(e.edit_val_changed(c.value, -1, "", c.text, nullptr, nullptr), c.answer);
    EXPECT_FLOAT_EQ(e.min_dist, c.min_after);
    EXPECT_FLOAT_EQ(e.max_dist, c.max_after);
    EXPECT_EQ(e.sound_volume, c.volume_after);
}
INSTANTIATE_TEST_SUITE_P(cases, sound_emitter_val_changed_t, testing::ValuesIn(base_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct check_case_t {
    const char* name;
    i32 volume;
    f32 min_dist, max_dist;
    bool answer;
    const char* reason;
};
const check_case_t check_cases[] = {
    {"fine", 100, 128, 1024, false, ""},
    {"volume_above", 101, 128, 1024, true, "Sound volume is out of range (101)"},
    {"volume_below", -1, 128, 1024, true, "Sound volume is out of range (-1)"},
    {"min_equal_to_max", 0, 500, 500, true, "Min distance is greater than or equal to max distance."},
    {"min_above_max", 50, 600, 500, true, "Min distance is greater than or equal to max distance."},
    {"both", 300, 600, 500, true,
     "Sound volume is out of range (300); Min distance is greater than or equal to max distance."},
};

TEST_F(sound_emitter_test_t, check_me_names_what_is_out_of_range)
{
    for (const check_case_t& c : check_cases) {
        SCOPED_TRACE(c.name);
        sound_emitter_t e;
        e.sound_volume = c.volume;
        e.min_dist = c.min_dist;
        e.max_dist = c.max_dist;
        char reason[256] = "untouched";
        EXPECT_EQ(e.edit_check_me(reason, sizeof reason), c.answer);
        EXPECT_STREQ(reason, c.reason);
        char short_reason[12];
        EXPECT_EQ(e.edit_check_me(short_reason, sizeof short_reason), c.answer);
        EXPECT_EQ(std::string(c.reason).substr(0, sizeof short_reason - 1), short_reason);
    }
}

}  // namespace
