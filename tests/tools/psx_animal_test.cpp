// The hunted animal's behaviour file as the model builder writes it, read by the game's .pba
// reader: every state of each feature ("body" and "head") is reached from every other by a
// transition, so a deer that lifts its head from grazing or lies down goes over into the next
// behaviour instead of jumping to it with a warning.
#include <string>
#include <vector>

#include "tests/render/pba_fixture.h"
#include "tools/psx_animal.h"

namespace {

struct quiet_owner_t : anim_event_sink_t {
    void on_pba_event(u32, intptr_t, u32) override {}
};

anim_event_sink_t* sink_of(void* data)
{
    return static_cast<quiet_owner_t*>(data);
}

using psx_animal_pba_t = pba_fixture_t;

TEST_F(psx_animal_pba_t, every_state_of_each_feature_reaches_every_other)
{
    for (const psx_animal_file_t& f : psx_animal_files("deer"))
        write_file("/models/deer/" + f.name, std::string(f.bytes.begin(), f.bytes.end()));
    const pba_info_t* info = parse(read_file("/models/deer/deer.pba"), "/models/deer/deer.pba");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->feature_count, 2u);
    EXPECT_STREQ(info->feature(0)->name(), "body");
    EXPECT_STREQ(info->feature(1)->name(), "head");

    quiet_owner_t owner;
    c_item_t* owner_item = host->mm_sys_get_new_anitem(nullptr, &owner);
    c_item_t* inst_item = pba_inst_create("/models/deer/deer.pba", 0, owner_item, &sink_of, 2);
    ASSERT_NE(inst_item, nullptr);
    auto* inst = static_cast<pba_inst_t*>(inst_item->data);
    u32 pairs = 0;
    for (u32 f = 0; f < info->feature_count; ++f) {
        const pba_feature_t* feature = info->feature(f);
        for (u32 from = 0; from < feature->state_count; ++from) {
            for (u32 to = 0; to < feature->state_count; ++to) {
                if (from == to) continue;
                SCOPED_TRACE(std::string(feature->name()) + ": " + feature->state_name(from) + " -> " + feature->state_name(to));
                std::vector<u8> current(info->feature_count, pba_any_state), target(info->feature_count, pba_any_state);
                current[f] = static_cast<u8>(from);
                target[f] = static_cast<u8>(to);
                c_item_t* chain = inst->find_transition(-1, -1, current.data(), target.data());
                EXPECT_NE(chain, nullptr);
                if (chain) host->ci_dec_refs(chain);
                ++pairs;
            }
        }
    }
    EXPECT_EQ(pairs, 8u * 7u + 5u * 4u) << "the body's eight states and the head's five";
    EXPECT_EQ(log_count(msg_warning, "unable to complete transition:"), 0);
    host->ci_dec_refs(inst_item);
    host->ci_dec_refs(owner_item);
}

}  // namespace
