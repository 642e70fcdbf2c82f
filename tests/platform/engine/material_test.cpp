// Materials and texture object files: what a good file gives, each kind of bad value refused with
// its message, and the cache item that precaches the textures and gives them back.
#include <cstring>
#include <string>

#include "engine_guard.h"
#include "testkit/testkit.h"
#include "tolv/c_item.h"
#include "tolv/def_pool.h"
#include "tolv/material.h"
#include "tolv/matter_db.h"
#include "tolv/tobj_file.h"

namespace {

class material_test_t : public host_fixture_t {};

// Parses the text into a pool and fills the material from it. The pool is gone on return, so the
// strings that the tests check afterwards have to be the material's own copies. Text that does not
// parse returns false before material_read has touched the material.
bool read_material(const std::string& text, material_t* m)
{
    def_pool_t pool;
    if (!pool.read_from(text.c_str(), static_cast<i32>(text.size()), "t.mat")) return false;
    return material_read(&pool, "t.mat", m);
}

TEST_F(material_test_t, a_full_material_reads_every_key)
{
    // Written before the request, so that the database finds its names. The default matter is 0
    // and the names count from 1, which makes grass 1 and wood 2.
    write_file("/materials/matters.txt", "grass\nwood\n");
    (void)matter_db_request();
    material_t m;
    const bool read = read_material(R"(material {
        shader = "lit"  shader_flags = "0x81"
        texture0 = "/t/a.tobj"  texture9 = "/t/b.tobj"
        ambient = [0.25, 0.5, 0.75, 1]  emissive = "1 2 3 4"  shininess = 32
        alpha_ref = 0.25  constants = [64, 32, 0, -1]  matter = "WOOD" })", &m);
    (void)matter_db_release();
    // Checked only after the matter database is given back: a failing ASSERT leaves the test at
    // once and would skip the release.
    ASSERT_TRUE(read);
    EXPECT_STREQ(m.shader, "lit");
    EXPECT_EQ(m.shader_flags, 0x81u);
    EXPECT_STREQ(m.texture_names[0], "/t/a.tobj");
    EXPECT_STREQ(m.texture_names[1], "");
    EXPECT_STREQ(m.texture_names[9], "/t/b.tobj");
    EXPECT_EQ(m.colors.ambient[1], 0.5f);
    EXPECT_EQ(m.colors.diffuse[0], 1.0f);          // default white
    // Four numbers may come as a string with blanks, as here, or as an array, as for ambient.
    EXPECT_EQ(m.colors.emissive[3], 4.0f);
    EXPECT_EQ(m.colors.shininess, 32.0f);
    EXPECT_EQ(m.alpha_ref, 0.25f);
    EXPECT_EQ(m.constants[3], -1.0f);
    // "WOOD" finds the entry "wood", so the case of the letters does not matter.
    EXPECT_EQ(m.matter, 2);
    // Reading only notes the texture names. The pointers are filled when the material is loaded as
    // a cache item, as a later test shows.
    EXPECT_EQ(m.textures[0], nullptr);
}

// Used for materials and for texture object files; the message is the error expected from that one
// text.
struct bad_case_t { const char* name; const char* text; const char* message; };

// Several cases sit right at a limit: the long shader name has 32 bytes where 31 are allowed, and
// 0x100000000 is 4294967296, one more than the flags can hold. Too few numbers are reported with
// the count found, too many with the text itself.
const bad_case_t bad_materials[] = {
    {"no_object", "other { shader = \"lit\" }", "[material_t] t.mat: no object \"material\""},
    {"no_shader", "material { shader_flags = 1 }", "[material_t] t.mat: no shader named"},
    {"shader_too_long", "material { shader = \"abcdefghijabcdefghijabcdefghij12\" }",
     "[material_t] t.mat: shader is longer than 31 bytes"},
    {"three_colours", "material { shader = \"lit\" ambient = (1, 1, 1) }", "[material_t] t.mat: ambient needs 4 numbers, found 3"},
    {"five_colours", "material { shader = \"lit\" diffuse = \"1 1 1 1 1\" }",
     "[material_t] t.mat: diffuse needs 4 numbers in [0, 16] (\"1 1 1 1 1\")"},
    {"not_a_number", "material { shader = \"lit\" alpha_ref = \"abc\" }", "[material_t] t.mat: alpha_ref needs 1 number in [0, 1] (\"abc\")"},
    {"infinite", "material { shader = \"lit\" shininess = \"1e99\" }", "[material_t] t.mat: shininess needs 1 number in [0, 128] (\"1e99\")"},
    {"negative_flags", "material { shader = \"lit\" shader_flags = \"-1\" }",
     "[material_t] t.mat: shader_flags needs 1 whole number in [0, 4294967295] (\"-1\")"},
    {"flags_overflow", "material { shader = \"lit\" shader_flags = \"0x100000000\" }",
     "[material_t] t.mat: shader_flags needs 1 whole number in [0, 4294967295] (\"0x100000000\")"},
    {"texture_path_too_long",
     "material { shader = \"lit\" texture3 = \"/0123456789012345678901234567890123456789012345678901234567890123\" }",
     "[material_t] t.mat: texture3 is longer than 63 bytes"},
};

TEST_F(material_test_t, bad_values_refuse_the_material_with_their_message)
{
    for (const bad_case_t& c : bad_materials) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        material_t m;
        // Filled with a non-zero pattern, so the zeros checked below can only come from
        // material_read.
        std::memset(&m, 0x5a, sizeof m);
        EXPECT_FALSE(read_material(c.text, &m));
        EXPECT_EQ(log_count(msg_error, c.message), 1);
        // Most cases name a valid shader and fail on another key, yet the name is empty
        // afterwards: a refused material keeps nothing of what was read before the fault.
        EXPECT_EQ(m.shader[0], 0);                 // left zeroed
        EXPECT_EQ(m.shader_flags, 0u);
    }
}

TEST_F(material_test_t, an_unknown_matter_warns_and_gives_default)
{
    write_file("/materials/matters.txt", "grass\n");
    (void)matter_db_request();
    material_t m;
    // Unlike the bad values above, an unknown matter does not refuse the material; it costs a
    // warning and gives matter 0.
    EXPECT_TRUE(read_material("material { shader = \"lit\" matter = \"lava\" }", &m));
    (void)matter_db_release();
    EXPECT_EQ(m.matter, 0);
    EXPECT_EQ(log_count(msg_warning, "[material_t] t.mat: unknown matter 'lava', using default"), 1);
}

TEST_F(material_test_t, the_cache_item_precaches_its_textures_and_gives_them_back)
{
    // The material refers to this file by its path, so it has to exist before the material is
    // mapped. Words 6 and 7 give a size of 1 x 1, which passes the check for powers of two.
    write_file("/t/a.tobj", "texture { descriptor = \"0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
    write_file("/m/x.mat", "material { shader = \"unlit\" texture0 = \"/t/a.tobj\" }");
    const host_api_t* host = tolv_host();
    c_item_t* item = host->mm_map("/m/x.mat", 0);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->data, nullptr);
    const auto* m = static_cast<const material_t*>(item->data);
    EXPECT_STREQ(m->shader, "unlit");
    ASSERT_NE(m->textures[0], nullptr);
    EXPECT_EQ(m->textures[1], nullptr);
    // Kept apart from the material, whose data must not be read any more once its item is
    // released.
    c_item_t* texture = m->textures[0];
    EXPECT_EQ(texture->refs, 1);
    // This second reference keeps the texture alive past the release of the material, so its count
    // can still be read. The count goes from 1 to 2 here and back to 1 when the material gives up
    // its own.
    c_item_t* again = host->mm_precache("/t/a.tobj");   // the same item, one more reference
    EXPECT_EQ(again, texture);
    (void)host->ci_dec_refs(item);                        // frees the material's reference
    EXPECT_EQ(texture->refs, 1);
    (void)host->ci_dec_refs(again);
    EXPECT_EQ(error_count(), 0);
}

TEST_F(material_test_t, a_bad_material_file_gives_no_item_data)
{
    // An empty shader name counts as none at all and gives the same message as a missing key.
    write_file("/m/bad.mat", "material { shader = \"\" }");
    c_item_t* item = tolv_host()->mm_map("/m/bad.mat", 0);
    // Both outcomes are accepted, no item or an item without data. An item that did come back
    // holds a reference and has to be released.
    if (item) {
        EXPECT_EQ(item->data, nullptr);
        (void)tolv_host()->ci_dec_refs(item);
    }
    EXPECT_EQ(log_count(msg_error, "[material_t] /m/bad.mat: no shader named"), 1);
}

class tobj_file_test_t : public host_fixture_t {};

TEST_F(tobj_file_test_t, reads_the_image_and_25_words)
{
    // The last word is written in hexadecimal, so both notations may stand in one descriptor; 0x2
    // is read as 2.
    write_file("/t/w.tobj", "texture { image = \"/i/w.png\" descriptor = \"0 1 2 2 2 0 128 128 128 0 0 0 0 0 0 0 0 0 0 0 5 2 1 1 0x2\" }");
    tobj_file_t t;
    ASSERT_TRUE(tobj_file_load("/t/w.tobj", &t));
    EXPECT_STREQ(t.image, "/i/w.png");
    const u32 want[25] = {0, 1, 2, 2, 2, 0, 128, 128, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 1, 1, 2};
    EXPECT_EQ(std::memcmp(t.descriptor, want, sizeof want), 0);
}

TEST_F(tobj_file_test_t, bad_files_are_refused_with_their_message)
{
    const std::string zeros24 = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    // 24 words are reported by their count, while 26 words or a word such as "64x" quote the text,
    // cut to its first 40 characters. The size is taken from words 6 to 8: 100 is no power of two,
    // and 8192 is one but lies above 4096. A zero in word 8 is accepted, as the texture of the
    // cache test shows.
    const bad_case_t cases[] = {
        {"no_object", "tex { }", "[tobj_file_t] /t/b.tobj: no object \"texture\""},
        {"no_descriptor", "texture { image = \"a\" }", "[tobj_file_t] /t/b.tobj: no descriptor"},
        {"24_words", "texture { descriptor = \"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }",
         "[tobj_file_t] /t/b.tobj: descriptor needs 25 whole numbers, found 24"},
        {"26_words", "texture { descriptor = \"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }",
         "[tobj_file_t] /t/b.tobj: descriptor needs 25 whole numbers in [0, 4294967295] (\"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \")"},
        {"not_power_of_two", "texture { descriptor = \"0 0 0 0 0 0 100 64 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }",
         "[tobj_file_t] /t/b.tobj: size 100 x 64 x 0 is not made of powers of two up to 4096"},
        {"too_large", "texture { descriptor = \"0 0 0 0 0 0 8192 64 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }",
         "[tobj_file_t] /t/b.tobj: size 8192 x 64 x 0 is not made of powers of two up to 4096"},
        {"word_with_text", "texture { descriptor = \"0 0 0 0 0 0 64x 64 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }",
         "[tobj_file_t] /t/b.tobj: descriptor needs 25 whole numbers in [0, 4294967295] (\"0 0 0 0 0 0 64x 64 0 0 0 0 0 0 0 0 0 0 0\")"},
    };
    for (const bad_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        // Each case overwrites the same path, so the load has to read the file anew every time.
        write_file("/t/b.tobj", c.text);
        tobj_file_t t;
        EXPECT_FALSE(tobj_file_load("/t/b.tobj", &t));
        EXPECT_EQ(log_count(msg_error, c.message), 1);
        // The structure starts uninitialised, so the load has to clear it even when it fails
        // early. In the size cases this word was 100 or 8192 in the file and must not be left
        // behind.
        EXPECT_EQ(t.descriptor[6], 0u);
    }
}

}  // namespace
