// The grass entity without a world: its definition file and what it refuses, the blocks a draw
// visits around any camera, its cache of 98 blocks in most-recently-drawn order, and the
// accessors of its packets, which read nothing of a block item that is not resident.
#include "environment/utility/env_grass.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "module/base/cache_item.h"
#include "tests/environment/utility/grass_fixture.h"
#include "tolv/c_item.h"
#include "tolv/gfx_view.h"

namespace {

using env_grass_test_t = grass_fixture_t;

std::string kind(const char* name)
{
    return std::string(name) + " { model = \"/models/tuft.psx\" density = 1 scale = 1 variability = 0.25 }";
}

std::string kinds(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += kind(("k" + std::to_string(i)).c_str()) + " ";
    return text;
}

TEST_F(env_grass_test_t, a_definition_fills_the_matter_rows_of_its_sets)
{
    define("m3 { set { " + kind("short") + " } set { " + kind("flower") + " aligned = true } }\n"
           "m21 { set { " + kind("ignored") + " } }\n");
    EXPECT_TRUE(grass->loaded);
    const grass_row_t& row = grass->table[3];
    ASSERT_EQ(row.sets[0].count, 1u);
    ASSERT_EQ(row.sets[1].count, 1u);
    const grass_entry_t& e = row.sets[0].entries[0];
    EXPECT_NE(e.model, nullptr);
    EXPECT_EQ(e.density, 1.0f);
    EXPECT_EQ(e.scale, 1.0f);
    EXPECT_EQ(e.variability, 0.25f);
    EXPECT_FALSE(e.aligned);
    for (u32 m = 0; m < grass_max_matters; ++m) {
        if (m == 3) continue;
        EXPECT_EQ(grass->table[m].sets[0].count, 0u) << m;
    }
}

TEST_F(env_grass_test_t, a_missing_definition_is_reported_and_nothing_loads)
{
    host_messages_reset();
    EXPECT_FALSE(grass->load_def("/defs/none.def"));
    EXPECT_FALSE(grass->loaded);
    EXPECT_EQ(log_count_containing(msg_error, "/defs/none.def not found"), 1);
}

// Definitions that ask for more room than the table has: the extras are refused with a message.
struct refusal_case_t {
    const char* name;
    std::string text;
    u32 matter;
    u32 first_set, second_set;   // kinds loaded
    const char* message;
};

class env_grass_refusal_test_t : public grass_fixture_t, public testing::WithParamInterface<refusal_case_t> {};

TEST_P(env_grass_refusal_test_t, refuses_the_extras_and_loads_the_rest)
{
    const refusal_case_t& c = GetParam();
    host_messages_reset();
    define(c.text);
    EXPECT_EQ(grass->table[c.matter].sets[0].count, c.first_set);
    EXPECT_EQ(grass->table[c.matter].sets[1].count, c.second_set);
    EXPECT_EQ(log_count_containing(msg_error, c.message), 1) << c.message;
}

const refusal_case_t refusal_cases[] = {
    {"a_sixth_kind", "m1 { set { " + kinds(6) + " } }", 1, 5, 0, "m1: a set holds at most 5 kinds; k5 is refused"},
    {"a_third_set", "m1 { set { " + kinds(1) + " } set { " + kinds(2) + " } set { " + kinds(1) + " } }", 1, 1, 2,
     "m1: more than 2 sets; the rest are refused"},
    {"a_21st_packet", "m1 { set { " + kinds(5) + " } } m2 { set { " + kinds(5) + " } } m3 { set { " + kinds(5) +
     " } } m4 { set { " + kinds(5) + " } } m5 { set { " + kinds(2) + " } }", 5, 0, 0,
     "m5: the first sets hold at most 20 kinds together; k0 is refused"},
    {"a_missing_model", "m2 { set { k { model = \"/models/none.psx\" density = 1 } } }", 2, 0, 0,
     "m2: kind k: cannot load model /models/none.psx; refused"},
    {"an_unusable_density", "m2 { set { k { model = \"/models/tuft.psx\" density = -1 } } }", 2, 0, 0,
     "m2: kind k has an unusable density, scale or variability; refused"},
    {"an_unknown_matter", "marsh { set { " + kinds(1) + " } }", 1, 0, 0, "no terrain matter named marsh"},
};

INSTANTIATE_TEST_SUITE_P(definition, env_grass_refusal_test_t, testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<refusal_case_t>& i) { return std::string(i.param.name); });

// A density beyond what a block can hold is taken as the most (10000 a square metre, which fills
// a block from one square metre), with a warning naming the file, the kind and the value; up to it
// the file's value stays.
TEST_F(env_grass_test_t, a_density_beyond_a_full_block_is_taken_as_the_most_with_a_warning)
{
    struct density_case_t {
        const char* written;
        f32 density;
        bool warned;
    };
    const density_case_t cases[] = {
        {"3000000000", 10000.0f, true}, {"inf", 10000.0f, true}, {"1e30", 10000.0f, true},
        {"10000", 10000.0f, false},      {"9999.5", 9999.5f, false},
    };
    for (const density_case_t& c : cases) {
        SCOPED_TRACE(c.written);
        host_messages_reset();
        define(std::string("m2 { set { k { model = \"/models/tuft.psx\" density = ") + c.written + " scale = 1 } } }");
        ASSERT_EQ(grass->table[2].sets[0].count, 1u);
        EXPECT_EQ(grass->table[2].sets[0].entries[0].density, c.density);
        const std::string warning = std::string("/defs/grass.def: m2.set.k.density = ") + c.written +
                                    " is out of range; 10000 is used";
        EXPECT_EQ(log_count_containing(msg_warning, warning.c_str()), c.warned ? 1 : 0);
    }
}

// The blocks a draw visits: the camera's block (512 units a side, counted toward zero) and three
// each way, 49 in all. A camera far past the blocks' reach, or at an infinity, draws the blocks at
// the reach's end (2^20 blocks each way); one that is not at a number draws none.
TEST_F(env_grass_test_t, a_draw_visits_the_blocks_around_any_camera)
{
    define_tuft(1.0f);
    constexpr f32 nan_f = std::numeric_limits<f32>::quiet_NaN(), inf_f = std::numeric_limits<f32>::infinity();
    constexpr i32 reach = 1 << 20;
    const struct {
        const char* name;
        f32 x, z;      // the camera's place
        u32 blocks;    // blocks visited
        i32 bx, bz;    // the camera's block
    } rows[] = {
        {"at_the_origin", 0.0f, 0.0f, 49, 0, 0},
        {"in_block_2_and_minus_1", 1100.0f, -600.0f, 49, 2, -1},
        {"far_past_the_reach", 1e30f, -1e30f, 49, reach, -reach},
        {"at_an_infinity", inf_f, -inf_f, 49, reach, -reach},
        {"x_not_a_number", nan_f, 0.0f, 0, 0, 0},
        {"z_not_a_number", 0.0f, nan_f, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        gfx_camera_reset();
        const gfx_view_t view{1.0f, 30000.0f, 90.0f, 0, 0, 800, 600};
        ASSERT_TRUE(gfx_view_push(&view));
        const f32 camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, r.x, 100.0f, r.z, 1};
        gfx_camera_load(camera);
        grass->draw();
        (void)gfx_view_pop();
        EXPECT_EQ(grass->blocks.get_count(), r.blocks);
        if (r.blocks > 0) {
            EXPECT_NE(grass->find_block(r.bx, r.bz), nullptr);
            EXPECT_NE(grass->find_block(r.bx - 3, r.bz + 3), nullptr);
        }
        grass->free_all_blocks();
    }
}

TEST_F(env_grass_test_t, the_99th_block_evicts_the_least_recently_drawn)
{
    for (i32 i = 0; i < 98; ++i) {
        grass_block_t* b = grass->build_block(i, 0);
        ASSERT_NE(b, nullptr);
    }
    EXPECT_EQ(grass->blocks.get_count(), grass_cache_blocks);
    // Block (0, 0), the oldest, is drawn again: (1, 0) is now the least recent.
    ASSERT_NE(grass->find_block(0, 0), nullptr);
    EXPECT_EQ(grass->blocks.first(), grass->find_block(0, 0));
    ASSERT_NE(grass->build_block(98, 0), nullptr);
    EXPECT_EQ(grass->blocks.get_count(), grass_cache_blocks);
    EXPECT_EQ(grass->find_block(1, 0), nullptr);
    EXPECT_NE(grass->find_block(0, 0), nullptr);
    EXPECT_NE(grass->find_block(2, 0), nullptr);
    grass->free_all_blocks();
    EXPECT_TRUE(grass->blocks.empty());
}

TEST_F(env_grass_test_t, the_accessors_read_nothing_of_an_item_that_is_not_resident)
{
    // A block item of one packet of 3 vertices and 3 indices.
    const size_t bytes = grass_item_bytes(1, 3, 3);
    c_item_t* item = host->mm_sys_get_new_anitem(nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    auto* memory = static_cast<u8*>(host->ci_alloc_mem_fix(item, bytes));
    ASSERT_NE(memory, nullptr);
    auto* head = reinterpret_cast<grass_item_head_t*>(memory);
    *head = grass_item_head_t{1, 0};
    auto* p = reinterpret_cast<grass_packet_t*>(memory + sizeof(grass_item_head_t));
    const u32 positions = static_cast<u32>(grass_item_bytes(1, 0, 0));
    *p = grass_packet_t{nullptr, nullptr, nullptr, 3, 3, positions, positions + 36, positions + 60,
                        vec3(0, 1, 0), vec3(), 1.0f, 0xFFFFFFFFu};
    r_packet_t vertices{1, &grass_pt1, item, 0, nullptr};
    r_packet_t indices{1, &grass_ipd, item, 0, nullptr};
    EXPECT_EQ(vertices.count(), 3u);
    EXPECT_EQ(indices.count(), 3u);
    EXPECT_EQ(grass_pt1.slots[0].data(&vertices), memory + positions);
    EXPECT_EQ(grass_ipd.slots[0].data(&indices), memory + positions + 60);
    r_packet_t past{1, &grass_pt1, item, 1, nullptr};   // a packet number past the item's packets
    EXPECT_EQ(past.count(), 0u);
    EXPECT_EQ(grass_pt1.slots[0].data(&past), nullptr);
    host->ci_free_mem(item);
    EXPECT_EQ(vertices.count(), 0u);
    EXPECT_EQ(indices.count(), 0u);
    EXPECT_EQ(grass_pt1.slots[0].data(&vertices), nullptr);
    EXPECT_EQ(grass_pt1.slots[8].data(&vertices), nullptr);
    EXPECT_EQ(grass_ipd.slots[0].data(&indices), nullptr);
    cache_item_unlock(item);
    host->ci_dec_refs(item);
}

}  // namespace
