// The impact bits server on its own: what it reads from its definition, the rings of its bits,
// the choice of a trail's entry by the counter, the frames of prints and holes, its look-ups and
// its refusals. The server is made without a world, so nothing is registered or drawn here.
#include "environment/scenery/bits_server.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "testkit/testkit.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

namespace {

// The spin of the holes laid without a direction and of the model instances comes from here.
f32 fixed_rand()
{
    return 0.25f;
}

class bits_server_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        table = *psm_bind_host_for_tests();
        table.sys_rand = &fixed_rand;
        module_set_host(&table);
        ASSERT_TRUE(def_loader_register());
        write_file("/models/demo.psx", psm_bytes(psx_demo_model()));
        server.set_name(nullptr);   // messages name the server by its default name
    }
    void TearDown() override
    {
        server.destroy(0);
        EXPECT_EQ(server.bit_count, 0u);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    // Writes the definition and runs the loading stage.
    void load(const std::string& definition)
    {
        write_file(bits_server_def_path, definition);
        ASSERT_EQ(server.init(0), 0);
    }
    // The centre of a decal slot's six corners.
    vec3 slot_centre(i32 bit, u32 slot) const
    {
        vec3 sum;
        for (u32 c = 0; c < bit_corners; ++c) sum += server.bits[bit].slot_positions[slot * bit_corners + c];
        return sum * (1.0f / bit_corners);
    }

    host_api_t table{};
    bits_server_t server;
};

const vec3 up(0.0f, 1.0f, 0.0f);
const vec3 ahead(0.0f, 0.0f, -1.0f);

TEST_F(bits_server_test_t, a_full_ring_overwrites_its_oldest_slot_first)
{
    load("hole { type = \"decal\" size = 1.0 limit = 3 }\n");
    const i32 hole = server.find_bit("hole");
    ASSERT_EQ(hole, 0);
    for (i32 i = 1; i <= 5; ++i) {
        const vec3 at(10.0f * i, 0.0f, 0.0f);
        ASSERT_TRUE(server.spawn_at(hole, &at, &up, &ahead, false));
    }
    EXPECT_EQ(server.bits[hole].count, 3u);
    EXPECT_EQ(server.bits[hole].next, 2u);
    const f32 expected_x[3] = {40.0f, 50.0f, 30.0f};   // the 4th, the 5th, the 3rd
    for (u32 slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_NEAR(slot_centre(hole, slot).x, expected_x[slot], 1e-4f);
    }
}

// Counters pick the last entry whose divisor divides them; a divisor of 0 or an entry that is
// no number never matches (the sanitizer would stop a division by zero).
struct trail_case_t {
    const char* name;
    const char* limits;
    const char* pattern;
    u32 counter;
    i32 entry;   // the sub-bit laid, -1 none
};
const trail_case_t trail_cases[] = {
    {"even_counter_takes_the_second", "10:10", "1:2", 4, 1},
    {"odd_counter_takes_the_first", "10:10", "1:2", 7, 0},
    {"zero_is_even", "10:10", "1:2", 0, 1},
    {"every_fourth_of_1_4", "10:10", "1:4", 8, 1},
    {"others_of_1_4", "10:10", "1:4", 6, 0},
    {"zero_divisor_is_skipped", "1:1", "2:0", 4, 0},
    {"zero_divisor_alone_never_matches", "1", "0", 0, -1},
    {"word_reads_as_zero_and_never_matches", "1:1", "3:x", 6, 0},
    {"no_entry_divides", "1:1", "2:0", 5, -1},
};
class bits_server_trail_t : public bits_server_test_t, public testing::WithParamInterface<trail_case_t> {};

TEST_P(bits_server_trail_t, lays_the_entry_its_counter_picks)
{
    const trail_case_t& c = GetParam();
    load("spoor { type = \"trail\" limits = \"" + std::string(c.limits) + "\" pattern = \"" + c.pattern +
         "\" size = 2.0 }\n");
    const i32 trail = server.find_trail_type("SPOOR");
    ASSERT_EQ(trail, 0);
    const vec3 at(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(server.spawn_trail(trail, c.counter, true, &at, &up, &ahead, 1.0f), c.entry >= 0);
    for (u32 e = 0; e < server.trails[trail].entry_count; ++e) {
        const char name[] = {'s', 'p', 'o', 'o', 'r', '0', static_cast<char>('0' + e), '\0'};
        const i32 bit = server.find_bit(name);
        ASSERT_GE(bit, 0) << name;
        EXPECT_EQ(server.bits[bit].count, static_cast<i32>(e) == c.entry ? 1u : 0u) << name;
    }
}
INSTANTIATE_TEST_SUITE_P(cases, bits_server_trail_t, testing::ValuesIn(trail_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A print on level ground heading -z: side = (0, 0, -1) x (0, 1, 0) = (1, 0, 0), forward =
// (0, 1, 0) x side = (0, 0, -1), the normal up. The square's corners (+-s, +-s) land at
// (x s, 0, -y s) around the point; with the flag clear at (-x 0.8 s, 0, -y 0.8 s).
TEST_F(bits_server_test_t, a_print_with_the_flag_clear_is_mirrored_and_smaller)
{
    load("spoor { type = \"trail\" limits = \"4\" pattern = \"1\" size = 2.0 }\n");
    const vec3 at(100.0f, 5.0f, -20.0f);
    ASSERT_TRUE(server.spawn_trail(0, 1, true, &at, &up, &ahead, 1.5f));
    ASSERT_TRUE(server.spawn_trail(0, 2, false, &at, &up, &ahead, 1.5f));
    const bit_record_t& b = server.bits[0];
    const f32 local[bit_corners][2] = {{-2, -2}, {-2, 2}, {2, 2}, {-2, -2}, {2, 2}, {2, -2}};
    for (u32 c = 0; c < bit_corners; ++c) {
        SCOPED_TRACE(c);
        const vec3 set = b.slot_positions[c];
        const vec3 clear = b.slot_positions[bit_corners + c];
        EXPECT_NEAR(set.x, 100.0f + 1.5f * local[c][0], 1e-4f);
        EXPECT_NEAR(set.y, 5.0f, 1e-4f);
        EXPECT_NEAR(set.z, -20.0f - 1.5f * local[c][1], 1e-4f);
        EXPECT_NEAR(clear.x, 100.0f - 1.2f * local[c][0], 1e-4f);
        EXPECT_NEAR(clear.y, 5.0f, 1e-4f);
        EXPECT_NEAR(clear.z, -20.0f - 1.2f * local[c][1], 1e-4f);
    }
}

// A hole with a direction lies in the surface with its side along direction x normal (turned
// over when mirrored); without one it still lies in the surface, centred on the point.
TEST_F(bits_server_test_t, a_hole_lies_in_the_surface_at_the_hit_point)
{
    load("hole { type = \"decal\" size = 1.0 limit = 4 }\n");
    const vec3 at(0.0f, 10.0f, 0.0f);
    const vec3 wall(0.0f, 0.0f, 1.0f);      // a wall facing +z
    const vec3 down(0.0f, -1.0f, 0.0f);     // laid "downwards": side = down x wall = (-1, 0, 0)
    ASSERT_TRUE(server.spawn_at(0, &at, &wall, &down, false));
    ASSERT_TRUE(server.spawn_at(0, &at, &wall, &down, true));
    ASSERT_TRUE(server.spawn_at(0, &at, &wall, nullptr, false));
    const bit_record_t& b = server.bits[0];
    // Corner 1 is (-1, -1) in the square: -side - forward.
    EXPECT_NEAR(b.slot_positions[0].x, 1.0f, 1e-4f);
    EXPECT_NEAR(b.slot_positions[bit_corners].x, -1.0f, 1e-4f);
    for (u32 slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        for (u32 c = 0; c < bit_corners; ++c) EXPECT_NEAR(b.slot_positions[slot * bit_corners + c].z, 0.0f, 1e-4f);
        const vec3 centre = slot_centre(0, slot);
        EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
        EXPECT_NEAR(centre.y, 10.0f, 1e-4f);
    }
    // Every slot carries the square's (u, v) pairs from the start.
    const f32 uvs[2 * bit_corners] = {0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1};
    for (u32 i = 0; i < 2 * bit_corners; ++i) EXPECT_EQ(b.slot_uvs[3 * 2 * bit_corners + i], uvs[i]) << i;
}

TEST_F(bits_server_test_t, spawns_refuse_bits_of_the_wrong_kind_or_without_slots)
{
    load("hole { type = \"decal\" size = 1.0 limit = 0 }\n"
         "case { type = \"model\" model = \"/models/demo.psx\" limit = 2 }\n"
         "flash { type = \"model\" model = \"/models/demo.psx\" }\n"
         "spoor { type = \"trail\" limits = \"1\" pattern = \"1\" }\n");
    const vec3 at(1.0f, 2.0f, 3.0f);
    const i32 hole = server.find_bit("hole"), shell = server.find_bit("case"), flash = server.find_bit("flash");
    EXPECT_EQ(server.bits[hole].limit, 1u);   // a decal asking for 0 slots gets one
    EXPECT_EQ(server.bits[flash].limit, 0u);
    struct row_t { const char* name; bool ok; };
    const row_t rows[] = {
        {"model_bit", server.spawn(shell, &at, &ahead)},
        {"model_without_slots", !server.spawn(flash, &at, &ahead)},
        {"decal_as_model", !server.spawn(hole, &at, &ahead)},
        {"model_as_decal", !server.spawn_at(shell, &at, &up, nullptr, false)},
        {"past_the_table", !server.spawn_at(server.bit_count, &at, &up, nullptr, false)},
        {"negative", !server.spawn(-1, &at, &ahead)},
        {"trail_past_the_table", !server.spawn_trail(1, 1, true, &at, &up, &ahead, 1.0f)},
        {"trail_negative", !server.spawn_trail(-1, 1, true, &at, &up, &ahead, 1.0f)},
    };
    for (const row_t& r : rows) EXPECT_TRUE(r.ok) << r.name;
    EXPECT_EQ(server.bits[shell].count, 1u);
    EXPECT_EQ(server.bits[shell].slot_positions[0], at);
}

TEST_F(bits_server_test_t, a_model_that_does_not_load_is_reported_once_and_never_found)
{
    load("gone { type = \"model\" model = \"/models/missing.psx\" limit = 2 }\n"
         "gone { type = \"decal\" size = 1.0 }\n");
    EXPECT_EQ(log_count(msg_error, "bits_server: cannot use current bit - cannot load model"), 1);
    ASSERT_EQ(server.bit_count, 2u);
    EXPECT_EQ(server.bits[0].type, bit_unusable);
    EXPECT_EQ(server.find_bit("gone"), 1);   // the decal of the same name behind it
    char name[bit_name_size];
    EXPECT_FALSE(server.get_bit_name(0, name, sizeof name));
    const vec3 at;
    EXPECT_FALSE(server.spawn(0, &at, &ahead));
}

// A host that did not bind the model plug-in (or lacks one of its calls) gets a refusal naming
// the model, and the bit stays unusable; the decal after it still loads.
TEST_F(bits_server_test_t, a_model_bit_without_the_model_plug_in_is_refused_with_a_message)
{
    struct missing_t { const char* name; void (*clear)(host_api_t*); };
    const missing_t cases[] = {
        {"no_model_loading", [](host_api_t* t) { t->_psm_alloc = nullptr; }},
        {"no_model_info", [](host_api_t* t) { t->psm_get_info = nullptr; }},
        {"no_animation_time", [](host_api_t* t) { t->psm_add_time = nullptr; }},
    };
    int refused = 0;
    for (const missing_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_api_t unbound = table;
        c.clear(&unbound);
        module_set_host(&unbound);
        load("shell { type = \"model\" model = \"/models/demo.psx\" limit = 2 }\n"
             "hole { type = \"decal\" size = 1.0 limit = 2 }\n");
        EXPECT_EQ(log_count(msg_error,
                            "bits_server: cannot load model /models/demo.psx of (shell): the model plug-in is not bound"),
                  ++refused);
        ASSERT_EQ(server.bit_count, 2u);
        EXPECT_EQ(server.bits[0].type, bit_unusable);
        EXPECT_EQ(server.find_bit("shell"), -1);
        EXPECT_EQ(server.find_bit("hole"), 1);
        const vec3 at;
        EXPECT_FALSE(server.spawn(0, &at, &ahead));
        server.destroy(0);
        module_set_host(&table);
    }
}

TEST_F(bits_server_test_t, a_name_is_copied_only_with_room_for_its_terminator)
{
    load("blood_hole { type = \"decal\" size = 1.0 }\n");
    char name[11] = "xxxxxxxxxx";   // "blood_hole" is 10 characters
    EXPECT_FALSE(server.get_bit_name(0, name, 10));
    ASSERT_TRUE(server.get_bit_name(0, name, 11));
    EXPECT_STREQ(name, "blood_hole");
    EXPECT_FALSE(server.get_bit_name(1, name, sizeof name));
    EXPECT_FALSE(server.get_bit_name(-1, name, sizeof name));
}

TEST_F(bits_server_test_t, look_ups_ignore_case_and_answer_the_first_of_a_name)
{
    load("Flash { type = \"decal\" size = 1.0 }\n"
         "flash { type = \"decal\" size = 2.0 }\n"
         "note { type = \"sound\" }\n"
         "blood_trail { type = \"blood\" limits = \"2:2\" pattern = \"1:3\" material = \"/materials/a.mat\""
         " material01 = \"/materials/b.mat\" size00 = 3.0 size = 4.0 }\n");
    EXPECT_EQ(server.find_bit("FLASH"), 0);
    EXPECT_EQ(server.find_bit("note"), -1);   // another type adds nothing
    EXPECT_EQ(server.find_trail_type("Blood_Trail"), 0);
    EXPECT_EQ(server.find_trail_type("flash"), -1);
    EXPECT_EQ(server.find_bit(nullptr), -1);
    const i32 first = server.find_bit("blood_trail00"), second = server.find_bit("blood_trail01");
    ASSERT_EQ(first, 2);
    ASSERT_EQ(second, 3);
    EXPECT_EQ(server.bits[first].quad[2].x, 3.0f);    // its own size
    EXPECT_EQ(server.bits[second].quad[2].x, 4.0f);   // the trail's one size
    EXPECT_EQ(server.bits[first].limit, 2u);
}

// Trails whose lists cannot be read are reported and not made; the bits before and after stay.
struct bad_trail_t {
    const char* name;
    const char* keys;
    const char* message;
};
const bad_trail_t bad_trails[] = {
    {"no_limits", "pattern = \"1\"", "bits_server: invalid trails limits for (spoor)"},
    {"no_pattern", "limits = \"1:1\"", "bits_server: invalid trails pattern (spoor)"},
    {"lengths_differ", "limits = \"1:1\" pattern = \"1:2:3\"", "bits_server: patterns count doesn't match limits count (spoor)"},
};
class bits_server_bad_trail_t : public bits_server_test_t, public testing::WithParamInterface<bad_trail_t> {};

TEST_P(bits_server_bad_trail_t, is_reported_and_not_made)
{
    load(std::string("before { type = \"decal\" }\nspoor { type = \"trail\" ") + GetParam().keys +
         " }\nafter { type = \"decal\" }\n");
    EXPECT_EQ(log_count(msg_error, GetParam().message), 1);
    EXPECT_EQ(server.trail_count, 0u);
    EXPECT_EQ(server.find_trail_type("spoor"), -1);
    EXPECT_EQ(server.bit_count, 2u);
    EXPECT_EQ(server.find_bit("after"), 1);
}
INSTANTIATE_TEST_SUITE_P(cases, bits_server_bad_trail_t, testing::ValuesIn(bad_trails),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(bits_server_test_t, without_its_definition_it_has_no_bits_and_says_nothing)
{
    ASSERT_EQ(server.init(0), 0);
    EXPECT_EQ(server.bit_count, 0u);
    EXPECT_EQ(server.find_bit("bullet_hole"), -1);
    EXPECT_EQ(server.find_trail_type("blood_trail"), -1);
    const vec3 at;
    EXPECT_FALSE(server.spawn_at(0, &at, &up, nullptr, false));
    write_file(bits_server_def_path, "");   // an empty file is the same
    ASSERT_EQ(server.init(0), 0);
    EXPECT_EQ(server.bit_count, 0u);
    for (const log_line_t& line : log_lines()) EXPECT_LT(line.level, msg_warning) << line.text;
}

// A model bit's radius reaches the farthest side of the box round its parts' spheres. The demo
// model's parts: a body sphere about (0, 5, 0) and an arm sphere about (0, 15, 0) (both from the
// model's own boxes); their box's far reach along y is the arm's top.
TEST_F(bits_server_test_t, model_bits_take_a_static_model_and_its_materials)
{
    write_file("/materials/brass.mat", "material { shader = \"model\" }\n");
    load("case { type = \"model\" model = \"/models/demo.psx\" limit = 1 material01 = \"/materials/brass.mat\" }\n");
    const bit_record_t& b = server.bits[0];
    ASSERT_EQ(b.type, bit_model);
    psm_t* psm = table.psm_get_info(b.item);
    ASSERT_NE(psm, nullptr);
    vec3 c0, c1;
    f32 r0 = 0.0f, r1 = 0.0f;
    ASSERT_TRUE(table.psm_get_part_bsphere(psm, 0, &c0, &r0));
    ASSERT_TRUE(table.psm_get_part_bsphere(psm, 1, &c1, &r1));
    const f32 top = std::max(c0.y + r0, c1.y + r1);
    const f32 side = std::max(std::fabs(c0.x) + r0, std::fabs(c1.x) + r1);
    const f32 depth = std::max(std::fabs(c0.z) + r0, std::fabs(c1.z) + r1);
    EXPECT_NEAR(b.radius, std::sqrt(top * top + side * side + depth * depth), 1e-3f);
    // Part 0 comes before the first value and keeps the model's own material; part 1 takes the
    // bit's.
    r_proto_t* body = table._psm_draw_part(b.item, 0, 0, 0, -1);
    r_proto_t* arm = table._psm_draw_part(b.item, 1, 0, 0, -1);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    if (body->material) { EXPECT_STRNE(table.ci_get_name(body->material), "/materials/brass.mat"); }
    EXPECT_NE(arm->material, nullptr);
    if (arm->material) { EXPECT_STREQ(table.ci_get_name(arm->material), "/materials/brass.mat"); }
    (void)gfx_proto_release(body);
    (void)gfx_proto_release(arm);
}

TEST_F(bits_server_test_t, spawning_allocates_nothing)
{
    load("hole { type = \"decal\" size = 1.0 limit = 2 }\n"
         "case { type = \"model\" model = \"/models/demo.psx\" limit = 2 }\n"
         "spoor { type = \"trail\" limits = \"2\" pattern = \"1\" }\n");
    const vec3 at(1.0f, 2.0f, 3.0f);
    host_memory_fail_nth(1);
    for (u32 i = 0; i < 5; ++i) {
        (void)server.spawn_at(0, &at, &up, nullptr, false);
        (void)server.spawn(1, &at, &ahead);
        (void)server.spawn_trail(0, i, true, &at, &up, &ahead, 1.0f);
    }
    void* probe = tw_mem_sys_alloc(16);
    EXPECT_EQ(probe, nullptr);   // the armed failure is still waiting
    tw_mem_sys_free(probe);
    host_memory_fail_nth(0);
    EXPECT_EQ(server.bits[server.find_bit("spoor00")].count, 2u);
}

// Every allocation of the loading fails in turn: the failure is reported, the server stays
// safe to use and gives everything back.
TEST_F(bits_server_test_t, every_failed_allocation_of_the_loading_is_reported_and_leaves_nothing)
{
    write_file(bits_server_def_path, "hole { type = \"decal\" size = 1.0 limit = 3 }\n"
                                     "case { type = \"model\" model = \"/models/demo.psx\" limit = 2 }\n"
                                     "a { type = \"decal\" } b { type = \"decal\" } c { type = \"decal\" }\n"
                                     "d { type = \"decal\" } e { type = \"decal\" } f { type = \"decal\" }\n"
                                     "spoor { type = \"trail\" limits = \"2:2\" pattern = \"1:2\" }\n");
    // A first load brings the definition and the model into the cache, where they stay.
    const auto warm = [this] {
        (void)server.init(0);
        server.destroy(0);
    };
    const i64 allocations = fail_each_allocation(warm,
                                                 [this] {
                                                     (void)server.init(0);
                                                     const vec3 at;
                                                     (void)server.spawn_at(server.find_bit("hole"), &at, &up, nullptr, false);
                                                     (void)server.spawn_trail(0, 2, true, &at, &up, &ahead, 1.0f);
                                                     const bool whole = server.find_trail_type("spoor") == 0 &&
                                                                        server.find_bit("case") >= 0;
                                                     server.destroy(0);
                                                     return whole;
                                                 });
    EXPECT_GT(allocations, 0);
}

}  // namespace

namespace {

// Servers in a running world: the bridge's slot, the batches their draw queues and the
// animation their handler advances.
class bits_server_world_t : public game_client_test_t {
protected:
    // The running world with the definition written, or null.
    game_world_proc* start(const std::string& definition)
    {
        game_world_proc* w = running();
        if (!w) return nullptr;
        write_file("/models/demo.psx", psm_bytes(psx_demo_model()));
        write_file("/models/wave.psa", psm_bytes(psx_demo_wave()));
        write_file(bits_server_def_path, definition);
        write_file("/scripts/bits.esc", "entity \"psm.bits\" {\n    name \"bits_server\"\n}\n");
        return w;
    }
    bits_server_t* spawn_server()
    {
        c_item_t* item = spawn_initialised("/scripts/bits.esc");
        return item ? dynamic_cast<bits_server_t*>(entity_of(item)) : nullptr;
    }
    static r_queue_t* queue(const char* name) { return gfx_queue_find(gfx_table_find("default"), name); }
};

TEST_F(bits_server_world_t, the_first_server_registers_and_a_second_still_loads_its_bits)
{
    game_world_proc* w = start("hole { type = \"decal\" size = 1.0 }\n");
    ASSERT_NE(w, nullptr);
    bits_server_t* first = spawn_server();
    bits_server_t* second = spawn_server();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bits_server_of(w->bridge), first);
    EXPECT_EQ(log_count(msg_error, "[game_bridge_t] bits_server already registered"), 1);
    EXPECT_EQ(second->find_bit("hole"), 0);
    EXPECT_EQ(bits_server_of(nullptr), nullptr);
}

// All holes of a decal bit go out as one batch of their world corners; a square placed on
// request goes out alone, carried by the graphics matrix.
TEST_F(bits_server_world_t, a_decal_bit_draws_as_one_batch_and_a_placed_square_as_its_own)
{
    ASSERT_NE(start("hole { type = \"decal\" size = 1.0 limit = 4 }\nempty { type = \"decal\" }\n"), nullptr);
    bits_server_t* server = spawn_server();
    ASSERT_NE(server, nullptr);
    const vec3 up(0, 1, 0), a(5, 0, 0), b(-5, 0, 0);
    ASSERT_TRUE(server->spawn_at(0, &a, &up, nullptr, false));
    ASSERT_TRUE(server->spawn_at(0, &b, &up, nullptr, false));
    r_queue_t* decals = queue("decal");
    ASSERT_NE(decals, nullptr);
    gfx_queue_flush(decals);
    server->draw();
    ASSERT_EQ(decals->count, 1);
    EXPECT_EQ(decals->head->sort_key, bit_decal_draw_mode);
    EXPECT_EQ(decals->head->vertices, 12);
    gfx_queue_flush(decals);

    const f32 placed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    gfx_world_load(placed);
    const vec3 facing(0, 0, -1);
    server->place_static(0, &facing, 30.0f);
    server->place_static(2, &facing, 0.0f);   // past the table: nothing
    ASSERT_EQ(decals->count, 1);
    EXPECT_EQ(decals->head->sort_key, bit_static_draw_mode);
    EXPECT_EQ(decals->head->vertices, 6);
    ASSERT_NE(decals->head->world, nullptr);
    EXPECT_EQ(decals->head->world[12], 7.0f);
    EXPECT_EQ(decals->head->world[13], 8.0f);
    EXPECT_EQ(decals->head->world[14], 9.0f);
    gfx_queue_flush(decals);
    gfx_camera_reset();
    EXPECT_EQ(gfx_live_protos(), 0);
}

// The camera at the origin looks along +z: a case ahead is queued (both parts of the demo
// model), one behind is not.
TEST_F(bits_server_world_t, model_slots_out_of_view_are_not_queued)
{
    ASSERT_NE(start("case { type = \"model\" model = \"/models/demo.psx\" limit = 2 }\n"), nullptr);
    bits_server_t* server = spawn_server();
    ASSERT_NE(server, nullptr);
    const vec3 ahead(0, 0, 200), behind(0, 0, -200), along(0, 0, 1);
    ASSERT_TRUE(server->spawn(0, &ahead, &along));
    ASSERT_TRUE(server->spawn(0, &behind, &along));
    gfx_camera_reset();
    const gfx_view_t view = {10.0f, 10000.0f, 90.0f, 0, 0, 800, 600};
    ASSERT_TRUE(gfx_view_push(&view));
    r_queue_t* solid = queue("solid");
    gfx_queue_flush(solid);
    server->draw();
    EXPECT_EQ(solid->count, 2);
    EXPECT_EQ(gfx_matrix_depth(), 0);
    gfx_queue_flush(solid);
    (void)gfx_view_pop();
}

// A flash without slots advances its animation only in the frames it was drawn on request.
TEST_F(bits_server_world_t, an_animated_model_moves_on_only_when_drawn)
{
    ASSERT_NE(start("flash { type = \"model\" model = \"/models/demo.psx\" anim = \"/models/wave.psa\" }\n"), nullptr);
    bits_server_t* server = spawn_server();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->bits[0].animated, 1);
    const psm_t* psm = host->psm_get_info(server->bits[0].item);
    const f32 start_time = host->psm_adesc_get_rtime(psm, 0);
    run_frames(1);
    EXPECT_EQ(host->psm_adesc_get_rtime(psm, 0), start_time);
    server->draw_bit_model(0);
    gfx_queue_flush(queue("solid"));
    run_frames(1);   // the world's handler runs the server's with the frame's time
    const f32 drawn_time = host->psm_adesc_get_rtime(psm, 0);
    EXPECT_NEAR(drawn_time, start_time + 1.0f / 60.0f, 1e-4f);
    run_frames(1);
    EXPECT_EQ(host->psm_adesc_get_rtime(psm, 0), drawn_time);
    EXPECT_EQ(server->bits[0].drawn, 0);
}

}  // namespace
