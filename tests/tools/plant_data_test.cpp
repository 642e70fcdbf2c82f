// The plant data converter: "plants.pos" lines into "plant_server.data" bytes, kinds numbered by
// their first line and the lines' order kept within a kind; a bad line refuses the whole text.
#include "tools/plant_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts small texts in memory and checks the result at fixed byte offsets, so a change of the
// layout shows up as a wrong value at a known place. The two readers copy four bytes out in the
// host's own byte order and check no bounds, so the size has to be asserted before they are
// called. Refusals are compared by their whole message, line number included.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

float f32_at(const std::vector<uint8_t>& b, size_t at)
{
    float v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST(plant_data, kinds_follow_their_first_line_and_keep_their_lines_order)
{
    const std::string text = "# a comment\n"
                             "/defs/b.def 1 2 3 4 5 6 7 8 9\n"
                             "\n"
                             "/defs/a.def 10 0 0 0 0 0 1 1 1\n"
                             "/defs/b.def 20 0 0 0 0 0 1 1 1\r\n";
    std::vector<uint8_t> b;
    std::string why;
    ASSERT_TRUE(plant_pos_convert(text, &b, &why)) << why;
    // Eight bytes of counts, then for each kind its path (11 characters and the NUL make 12), a
    // count of 4 and 36 for each placement: 148 in all.
    ASSERT_EQ(b.size(), 8u + (12 + 4 + 72) + (12 + 4 + 36));
    EXPECT_EQ(u32_at(b, 0), 3u);
    EXPECT_EQ(u32_at(b, 4), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[8]), "/defs/b.def");
    EXPECT_EQ(u32_at(b, 20), 2u);
    const float first[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};   // position, rotation, scale
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f32_at(b, 24 + 4 * i), first[i]) << i;
    // The second b.def placement follows the first at 24 + 36, although a.def stands between them
    // in the text.
    EXPECT_EQ(f32_at(b, 60), 20.0f);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[96]), "/defs/a.def");
    EXPECT_EQ(u32_at(b, 108), 1u);
    EXPECT_EQ(f32_at(b, 112), 10.0f);
}

TEST(plant_data, an_empty_text_gives_an_empty_file)
{
    std::vector<uint8_t> b;
    std::string why;
    ASSERT_TRUE(plant_pos_convert("", &b, &why));
    EXPECT_EQ(b, std::vector<uint8_t>(8, 0));
}

struct refusal_t {
    const char* name;
    std::string text;
    const char* why;
};

std::string kinds(int n)
{
    std::string t;
    for (int i = 0; i < n; ++i) t += "/defs/k" + std::to_string(i) + ".def 0 0 0 0 0 0 1 1 1\n";
    return t;
}

TEST(plant_data, a_bad_line_refuses_the_text_naming_the_line)
{
    const refusal_t cases[] = {
        {"nine_fields", "/defs/a.def 0 0 0 0 0 0 1 1 1\n/defs/a.def 1 2 3 4 5 6 7 8\n", "line 2: 9 fields, not 10"},
        {"not_a_number", "/defs/a.def 0 0 x 0 0 0 1 1 1\n", "line 1: \"x\" is not a usable number"},
        {"infinite", "/defs/a.def 0 0 inf 0 0 0 1 1 1\n", "line 1: \"inf\" is not a usable number"},
        {"long_path", "/" + std::string(63, 'p') + " 0 0 0 0 0 0 1 1 1\n", "line 1: a definition path of more than 63 characters"},
        {"kind_257", kinds(257), "line 257: more than 256 plant kinds"},
    };
    for (const refusal_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = {1, 2, 3};
        std::string why;
        EXPECT_FALSE(plant_pos_convert(c.text, &b, &why));
        EXPECT_EQ(why, c.why);
    }
    // Exactly 256 kinds still pass, which pins the limit from both sides.
    std::vector<uint8_t> b;
    std::string why;
    EXPECT_TRUE(plant_pos_convert(kinds(256), &b, &why)) << why;
}

}  // namespace
