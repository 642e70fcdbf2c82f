// The scenery's static models as the build writes them into the data folder, read back through
// the engine's readers: every model definition of "/defs/scenery" names a model whose two levels
// of detail exist by name, whose parts carry the day and night names, collision flags and
// deformation the static models rely on, whose materials exist, and the windmill's turn plays on
// its model.
#include <gtest/gtest.h>

#include <string>

#include "module/base/host_table.h"
#include "platform/testkit/testkit.h"
#include "tests/data/shipped_data.h"
#include "tests/support/psm_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/psm_types.h"

namespace {

constexpr const char* shipped_folders[] = {"defs/scenery", "models/scenery", "materials/scenery", "materials/decals"};

struct scenery_case_t {
    const char* def;
    const char* colliding;   // names of the collision parts of level "high", in part order
    const char* shown;       // names of the other parts of level "high"
    const char* deformed;    // the part that follows a bone, or empty
};

const scenery_case_t scenery_cases[] = {
    {"/defs/scenery/lamp_post.def", "post arm", "day_lamp night_lamp", ""},
    {"/defs/scenery/windmill.def", "tower", "sails", "sails"},
    {"/defs/scenery/boulder.def", "rock", "", ""},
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

}  // namespace
