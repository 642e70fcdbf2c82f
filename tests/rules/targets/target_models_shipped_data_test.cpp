// The range targets' models the build ships (data folder "/models/targets/"), each loaded as a
// target loads its model, through the host's model plug-in: the parts in their order and the
// bones with their parents that docs/formats/target_models.md lists and the targets ask for (a
// board scores by its parts' names, the deer drive's buck carries its antlers on "l_antler" and
// "r_antler" of its head, the clay piece flashes at "flash").
#include <string>
#include <vector>

#include "rules/rules.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/psm_types.h"

namespace {

constexpr u32 target_model_flags = 16;   // _psm_alloc's flag word for a target model

struct target_model_case_t {
    const char* file;
    std::vector<std::string> bones;   // "name<parent" each; the root's parent is "-"
    std::vector<std::string> parts;   // in model order
};

const std::vector<std::string> deer_parts = {"tail", "body", "neck", "head", "leg", "leg", "leg", "leg"};

const target_model_case_t target_model_cases[] = {
    {"board.psx", {"root<-"}, {"board", "10", "8", "6", "4", "2", "post", "post"}},
    {"archery.psx", {"root<-"}, {"butt", "100", "50", "25", "10", "stand", "stand"}},
    {"squirrel.psx", {"root<-", "tail<root"}, {"body", "head", "tail"}},
    {"eagle.psx", {"root<-", "wing_l<root", "wing_r<root"}, {"body", "head", "tail", "wing_l", "wing_r"}},
    {"clay.psx", {"root<-", "flash<root"}, {"clay"}},
    {"buck.psx", {"root<-", "head<root", "l_antler<head", "r_antler<head"}, deer_parts},
    {"doe.psx", {"root<-", "head<root"}, deer_parts},
};

class target_models_shipped_data_t : public game_client_test_t {};

TEST_F(target_models_shipped_data_t, each_model_loads_with_the_parts_and_bones_its_targets_ask_for)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot({"-project", TW_BIN_DIR "/data"});
    for (const target_model_case_t& c : target_model_cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string("/models/targets/") + c.file;
        c_item_t* model = host->_psm_alloc(path.c_str(), 0, 0, target_model_flags);
        ASSERT_NE(model, nullptr);
        const psm_t* psm = host->psm_get_info(model);
        ASSERT_NE(psm, nullptr);
        std::vector<std::string> parts, bones;
        for (u32 i = 0; i < psm->part_count; ++i) parts.emplace_back(psm->parts[i].name);
        for (u32 i = 0; i < psm->bone_count; ++i) {
            const i32 parent = psm->bones[i].parent;
            const bool known = parent >= 0 && static_cast<u32>(parent) < psm->bone_count;
            bones.push_back(std::string(psm->bones[i].name) + "<" + (known ? psm->bones[parent].name : "-"));
        }
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(bones, c.bones);
        host->psm_free(model);
    }
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

}  // namespace
