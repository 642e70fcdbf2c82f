// Texture objects: the descriptor kept in a cache item that goes with its last reference.
#include "tolv/texobj.h"

#include "testkit/testkit.h"
#include "tolv/c_item.h"

namespace {

class texobj_t : public host_fixture_t {};

TEST_F(texobj_t, keeps_a_copy_of_its_descriptor_until_the_last_reference)
{
    u32 words[texobj_words] = {0, 1, 2, 2, 2, 0, 64, 64, 64};
    c_item_t* item = r_texobj_create("/procedural/cube.tobj", words);
    ASSERT_NE(item, nullptr);
    words[6] = 0;   // the item holds its own copy
    const r_texobj_t* t = r_texobj_of(item);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->words[texobj_kind_word], 1u);
    EXPECT_EQ(t->words[texobj_width_word], 64u);
    EXPECT_STREQ(tw_ci_get_name(item), "/procedural/cube.tobj");
    EXPECT_EQ(tw_ci_dec_refs(item), 0);
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);
}

TEST_F(texobj_t, a_descriptor_without_a_size_is_refused)
{
    const u32 words[texobj_words] = {0, 1};
    EXPECT_EQ(r_texobj_create("/procedural/none.tobj", words), nullptr);
    EXPECT_EQ(log_count(msg_error, "[texobj] /procedural/none.tobj has no size"), 1);
    EXPECT_EQ(r_texobj_create("/procedural/none.tobj", nullptr), nullptr);
    EXPECT_EQ(r_texobj_of(nullptr), nullptr);
}

// A texture object holds its image until its last reference goes.
TEST_F(texobj_t, holds_its_image_until_the_last_reference)
{
    const u32 words[texobj_words] = {0, 0, 0, 0, 0, 0, 8, 8};
    c_item_t* texture = r_texobj_create("/procedural/water.tobj", words);
    c_item_t* image = r_texobj_create("/procedural/water.image", words);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(r_texobj_set_image(texture, image));
    EXPECT_FALSE(r_texobj_set_image(nullptr, image));
    EXPECT_EQ(tw_ci_dec_refs(image), 1);   // the texture's is left
    EXPECT_EQ(r_texobj_image(texture), image);
    EXPECT_EQ(tw_ci_dec_refs(texture), 0);
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);
}

}  // namespace
