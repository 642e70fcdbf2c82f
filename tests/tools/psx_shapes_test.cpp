// The tube the model builder's sweeps, trunks and bodies are made of: rings with a tip (a ring of
// one point) at either end build, two tips in a row leave the tube out with a message and touch
// nothing of what was built before it.
#include "tools/psx_shapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rings along -z, 2 units apart: a ring of half width 1 or a tip.
std::vector<psx_ring_t> rings_of(const std::string& pattern)
{
    std::vector<psx_ring_t> rings;
    for (const char c : pattern) {
        const float r = c == 'o' ? 1.0f : 0.0f;
        rings.push_back({{0.0f, 0.0f, -2.0f * static_cast<float>(rings.size())}, r, r});
    }
    return rings;
}

TEST(psx_shapes, two_tips_in_a_row_leave_the_tube_out_and_what_was_built_stays)
{
    struct case_t {
        const char* name;
        const char* rings;   // 'o' a ring, '.' a tip, from the first to the last
        bool built;
    };
    const case_t cases[] = {
        {"spindle", ".o.", true},
        {"cone_capped", "o.", true},
        {"tips_first", "..o", false},
        {"tips_last", "o..", false},
        {"tips_between", "o..o", false},
        {"tips_alone", "..", false},
    };
    const float u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A triangle built before the tube.
        std::vector<psx::vertex_t> out(3);
        std::vector<uint16_t> idx = {0, 1, 2};
        testing::internal::CaptureStderr();
        psx_tube(rings_of(c.rings), 8, u, v, -1, 4.0f, &out, &idx);
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.built) {
            EXPECT_GT(out.size(), 3u);
            EXPECT_GT(idx.size(), 3u);
            for (size_t i = 3; i < idx.size(); ++i) EXPECT_LT(idx[i], out.size());
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(out.size(), 3u);
            EXPECT_EQ(idx, (std::vector<uint16_t>{0, 1, 2}));
            EXPECT_NE(said.find("are both tips; the tube is left out"), std::string::npos) << said;
        }
    }
}

}  // namespace
