// The scenery's static models as the build writes them into the data folder, read back through
// the engine's readers: every model definition of "/defs/scenery" names a model whose two levels
// of detail exist by name, whose parts carry the day and night names, collision flags and
// deformation the static models rely on, whose materials exist, and the windmill's turn plays on
// its model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/data/shipped_data.h"
#include "tests/support/psm_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/psm_types.h"

namespace {

constexpr const char* shipped_folders[] = {"defs/scenery", "models/scenery", "materials/scenery", "materials/decals",
                                           "maps/demo_hunt"};

struct scenery_case_t {
    const char* def;
    const char* colliding;   // names of the collision parts of level "high", in part order
    const char* shown;       // names of the other parts of level "high"
    const char* deformed;    // the part that follows a bone, or empty
};

const scenery_case_t scenery_cases[] = {
    {"/defs/scenery/lamp_post.def", "post arm", "day_lamp night_lamp", ""},
    {"/defs/scenery/windmill.def", "tower", "cap sails", "sails"},
    {"/defs/scenery/boulder.def", "rock", "", ""},
    {"/defs/scenery/hide.def", "front front post post side side back back back bench roof", "", ""},
};

class scenery_data_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        copy_shipped_folders(data_dir, shipped_folders);
        if (HasFatalFailure()) return;
        module_set_host(psm_bind_host_for_tests());
    }
    void TearDown() override
    {
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

std::string names_with(const psm_t* psm, bool colliding)
{
    std::string out;
    for (u32 p = 0; p < psm->part_count; ++p) {
        if (((psm->parts[p].flags & psm_part_collide) != 0) != colliding) continue;
        out += (out.empty() ? "" : " ") + std::string(psm->parts[p].name);
    }
    return out;
}

TEST_F(scenery_data_t, every_definition_names_a_model_with_both_levels_and_the_parts_the_scenery_needs)
{
    for (const scenery_case_t& c : scenery_cases) {
        SCOPED_TRACE(c.def);
        def_pool_t pool;
        const std::string text = read_file(c.def);
        ASSERT_TRUE(pool.read_from(text.data(), static_cast<i32>(text.size()), c.def));
        const def_obj_t* def = pool.get(0);
        ASSERT_NE(def, nullptr);
        EXPECT_GT(def->get_real("lod_dist", 0.0f, 1), 0.0f);
        EXPECT_TRUE(file_exists(def->get_dvalue("decal", ""))) << def->get_dvalue("decal", "");
        c_item_t* model = host->mm_precache(def->get_dvalue("psx", ""));
        ASSERT_NE(model, nullptr);
        const i32 high = host->psx_variant2idx(model, def->get_dvalue("lod", "", 0));
        const i32 low = host->psx_variant2idx(model, def->get_dvalue("lod", "", 1));
        EXPECT_EQ(high, 0);
        EXPECT_EQ(low, 1);
        EXPECT_EQ(host->psx_variant2idx(model, "medium"), -1);
        c_item_t* inst = host->_psx_alloc_inst(model, high, 16);
        ASSERT_NE(inst, nullptr);
        const psm_t* psm = host->psm_get_info(inst);
        EXPECT_EQ(names_with(psm, true), c.colliding);
        EXPECT_EQ(names_with(psm, false), c.shown);
        for (u32 p = 0; p < psm->part_count; ++p) {
            const psm_part_t& part = psm->parts[p];
            EXPECT_EQ((part.flags & psm_part_deformed) != 0, std::string(part.name) == c.deformed) << part.name;
            ASSERT_GE(part.material, 0) << part.name;
            EXPECT_TRUE(file_exists(psm->materials[part.material])) << psm->materials[part.material];
        }
        if (c.deformed[0]) {
            EXPECT_GE(host->_psm_anim_add_file(host->psm_get_info(inst), "/models/scenery/windmill_turn.psa"), 0);
        }
        host->psm_free(inst);
        host->ci_dec_refs(model);
    }
}

// The values of one key in the first entity of a class in a level script, in order.
std::vector<std::string> entity_values(const std::string& script, const std::string& entity, const std::string& key)
{
    std::vector<std::string> out;
    const size_t at = script.find("entity \"" + entity + "\"");
    if (at == std::string::npos) return out;
    const size_t end = script.find("\nentity ", at + 1);
    std::istringstream lines(script.substr(at, end == std::string::npos ? std::string::npos : end - at));
    const std::string opening = "\"" + key + "\" : \"";
    for (std::string line; std::getline(lines, line);) {
        const size_t k = line.find(opening);
        if (k == std::string::npos) continue;
        const size_t from = k + opening.size();
        out.push_back(line.substr(from, line.rfind('"') - from));
    }
    return out;
}

std::vector<float> numbers(const std::string& text)
{
    std::vector<float> out;
    std::istringstream in(text);
    for (float f; in >> f;) out.push_back(f);
    return out;
}

// The demo valley's hide stands where its no-weather area is: the area turned as the hide is and
// round it, every colliding part of the hide inside the area's box, so that the white outline
// the area draws marks the hide and no rain falls in it.
TEST_F(scenery_data_t, the_demo_valleys_hide_stands_inside_its_no_weather_area)
{
    const std::string script = read_file("/maps/demo_hunt/world.esc");
    ASSERT_EQ(entity_values(script, "psm.server", "model_defs"), std::vector<std::string>{"/defs/scenery/hide.def"});
    const std::vector<float> at = numbers(entity_values(script, "psm.server", "inst_pos").at(0));
    const std::vector<float> turn = numbers(entity_values(script, "psm.server", "inst_rot").at(0));
    const std::vector<float> area_at = numbers(entity_values(script, "env.no_weather_area", "position").at(0));
    const std::vector<float> area_turn = numbers(entity_values(script, "env.no_weather_area", "rotation").at(0));
    ASSERT_EQ(at.size(), 3u);
    ASSERT_EQ(area_at.size(), 3u);
    // Turned alike and one above the other: the hide's own frame is the area's, moved along y.
    EXPECT_EQ(turn, area_turn);
    EXPECT_EQ(at[0], area_at[0]);
    EXPECT_EQ(at[2], area_at[2]);
    const auto size = [&](const char* key) { return 25.0f * std::strtof(entity_values(script, "env.no_weather_area", key).at(0).c_str(), nullptr); };
    const float half[3] = {size("width"), size("height"), size("depth")};

    c_item_t* model = host->mm_precache("/models/scenery/hide.psx");
    ASSERT_NE(model, nullptr);
    c_item_t* inst = host->_psx_alloc_inst(model, 0, 16);
    ASSERT_NE(inst, nullptr);
    const psm_t* psm = host->psm_get_info(inst);
    u32 colliding = 0;
    for (u32 p = 0; p < psm->part_count; ++p) {
        const psm_part_t& part = psm->parts[p];
        if (!(part.flags & psm_part_collide)) continue;
        ++colliding;
        for (u32 v = 0; v < part.vertex_count; ++v) {
            const float q[3] = {part.corners[v].x, part.corners[v].y + at[1] - area_at[1], part.corners[v].z};
            for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(q[k]), half[k]) << part.name << " corner " << v << " axis " << k;
        }
    }
    EXPECT_GT(colliding, 0u);
    host->psm_free(inst);
    host->ci_dec_refs(model);
}

}  // namespace
