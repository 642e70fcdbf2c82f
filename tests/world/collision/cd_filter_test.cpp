// The game's trace filters: probe, the modes 0-13 and the ignore list, and the entity names of
// the physics debug lines.
#include "world/collision/cd_filter.h"

#include <string>

#include "module/base/entity_debug.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/entity_base.h"
#include "world/collision/cd_geo_box.h"

namespace {

// Owner kinds: user type bits and parent type bits of the owning entity.
struct owner_kind_t {
    u32 user;
    u32 parents;
};
constexpr owner_kind_t plain{0, 0};           // no bits
constexpr owner_kind_t placed_64{64, 256};    // placed entity of user type 64 only
constexpr owner_kind_t placed_1{1, 256};      // placed entity of user type 1
constexpr owner_kind_t actor_64{64, 2};       // an actor-family entity of user type 64
constexpr owner_kind_t mixed{64 | 2, 256};    // user bits 64 and 2 (2 is outside mask 64)

struct filter_case_t {
    const char* name;
    u32 mode;
    owner_kind_t owner;
    u32 verdict;
};

// Verdicts worked from the mode table: "only" tests want some bit of the mask and none outside.
const filter_case_t filter_cases[] = {
    {"mode0_placed_64_is_solid", 0, placed_64, cd_solid},
    {"mode0_not_placed_is_skipped", 0, actor_64, cd_skip},
    {"mode0_bits_outside_the_mask_skip", 0, mixed, cd_skip},
    {"mode1_64_is_solid_without_parent", 1, actor_64, cd_solid},
    {"mode2_mask_65_takes_type_1", 2, placed_1, cd_solid},
    {"mode3_plain_is_skipped", 3, plain, cd_skip},
    {"mode4_any_64_is_touch", 4, mixed, cd_touch},
    {"mode4_placed_without_64_is_solid", 4, placed_1, cd_solid},
    {"mode4_plain_is_skipped", 4, plain, cd_skip},
    {"mode5_type_1_is_solid", 5, placed_1, cd_solid},
    {"mode5_64_alone_is_touch", 5, placed_64, cd_touch},
    {"mode5_64_with_outside_bits_is_touch", 5, mixed, cd_touch},
    {"mode3_type_128_is_solid", 3, {128, 0}, cd_solid},         // 193 = 128 | 64 | 1
    {"mode6_type_512_is_solid", 6, {512, 0}, cd_solid},         // 705 = 512 | 128 | 64 | 1
    {"mode6_type_2_is_skipped", 6, {2, 0}, cd_skip},
    {"mode7_type_1_is_solid", 7, placed_1, cd_solid},
    {"mode10_type_256_is_solid", 10, {256, 0}, cd_solid},       // 321 = 256 | 64 | 1
    {"mode10_type_128_is_skipped", 10, {128, 0}, cd_skip},
    {"mode12_type_16_is_solid", 12, {16, 0}, cd_solid},         // 81 = 64 | 16 | 1
    {"mode12_type_256_is_skipped", 12, {256, 0}, cd_skip},
    {"mode13_type_16_outside_the_actors_is_solid", 13, {16, 0}, cd_solid},   // 337 = 256 | 64 | 16 | 1
    {"mode8_as_mode0", 8, placed_64, cd_solid},
    {"mode9_any_1_is_solid", 9, placed_1, cd_solid},
    {"mode11_actor_family_is_skipped", 11, actor_64, cd_skip},
    {"mode11_placed_64_is_solid", 11, placed_64, cd_solid},
    {"mode13_actor_family_is_skipped", 13, actor_64, cd_skip},
    {"mode14_is_solid_for_everyone", 14, plain, cd_solid},
};

class cd_filter_mode_t : public host_fixture_t, public testing::WithParamInterface<filter_case_t> {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        const vec3 size(1, 1, 1);
        geom = cd_geo_box_t::build(&size, nullptr, -1, -1);
        ASSERT_NE(geom, nullptr);
    }
    void TearDown() override
    {
        geom->release(1);
        host_fixture_t::TearDown();
    }
    cd_geo_box_t* geom = nullptr;
};

TEST_P(cd_filter_mode_t, answers_by_the_owner_type_bits)
{
    const filter_case_t& c = GetParam();
    entity_base_t owner;
    owner.user_type = c.owner.user;
    owner.parent_types = c.owner.parents;
    geom->owner_entity = &owner;
    EXPECT_EQ(cd_filter_by_mode(c.mode, nullptr, geom), c.verdict);
    // An empty ignore list behaves as the plain mode; a listed owner is skipped.
    cd_filter_ignore_t none{c.mode, 0, nullptr};
    EXPECT_EQ(cd_filter_by_mode_ignore(reinterpret_cast<uintptr_t>(&none), nullptr, geom), c.verdict);
    void* const listed[1] = {&owner};
    cd_filter_ignore_t ignore{c.mode, 1, listed};
    EXPECT_EQ(cd_filter_by_mode_ignore(reinterpret_cast<uintptr_t>(&ignore), nullptr, geom), cd_skip);
    // Without an owner every mode answers solid.
    geom->owner_entity = nullptr;
    EXPECT_EQ(cd_filter_by_mode(c.mode, nullptr, geom), cd_solid);
}
INSTANTIATE_TEST_SUITE_P(cases, cd_filter_mode_t, testing::ValuesIn(filter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(cd_filter_mode_t, probe_skips_placed_entities_of_type_64_only)
{
    entity_base_t owner;
    geom->owner_entity = &owner;
    owner.parent_types = 256;
    owner.user_type = 64 | 8;
    EXPECT_EQ(cd_filter_probe(0, nullptr, geom), cd_skip);
    owner.parent_types = 0;
    EXPECT_EQ(cd_filter_probe(0, nullptr, geom), cd_solid);
    geom->owner_entity = nullptr;
    EXPECT_EQ(cd_probe_filter.callback(cd_probe_filter.argument, nullptr, geom), cd_solid);
}

TEST(entity_debug_t, names_entities_in_one_reused_buffer)
{
    entity_base_t e;
    e.set_name("Deer_01");
    char want[64];
    std::snprintf(want, sizeof want, "Deer_01:%p", static_cast<void*>(&e));
    const char* first = entity_debug_name(&e);
    EXPECT_STREQ(first, want);
    EXPECT_EQ(entity_debug_name(nullptr), first);
    EXPECT_STREQ(first, "null");
    EXPECT_TRUE(entity_name_is(&e, "deer_01"));
    EXPECT_FALSE(entity_name_is(&e, "deer_0"));
    EXPECT_FALSE(entity_name_is(nullptr, "deer_01"));
}

}  // namespace
