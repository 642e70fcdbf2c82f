// Every file the engine reads (definition files plain, enciphered and through the cache, entity
// scripts, enciphered data) and every file it writes (enciphered data, pictures), with the n-th
// host allocation failing for every n the operation makes: each run ends with a message, gives
// back every block and leaves no cache item; the sanitizers watch for the rest. None of them
// takes memory from the C++ heap.
#include <cstdio>
#include <string>

#include "testkit/testkit.h"
#include "tests/support/heap_counter.h"
#include "tolv/c_item.h"
#include "tolv/cipher.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/esc_block.h"
#include "tolv/png_compress.h"
#include "tolv/vfs.h"

namespace {

// Base objects in a file of their own, reached through @extdefs.
const char* const base_text = "weapon_base { category = \"rifle\" zero_range = 100 }\n";

// A definition text with every kind of value, a base from another file, a child object, a key
// given twice and enough keys for the reader's key table.
std::string gear_text()
{
    std::string text = "@extdefs \"/defs/base.def\"\n# the rifles\nrifle : weapon_base {\n"
                       "    caliber = 7.62\n    sight = (1, 2, 3)\n    frame = [0, 0, 64, 32]\n"
                       "    blob = <00ff10>\n    on = true\n    label = \"a \\\"long\\\" label of a rifle\"\n";
    for (int i = 0; i < 24; ++i) text += "    key_number_" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    text += "    key_number_3 = 33\n    scope { zoom = 4 }\n}\nammunition { weight = 0.01 }\n";
    return text;
}

const char* const script_text = "# a stand and its lamp\n"
                                "entity \"stand\" {\n"
                                "      name \"stand_of_the_north_meadow\"\n"
                                "      evalues {\n"
                                "            \"height\" : \"4.5\"\n"
                                "            \"label\" : \"a stand with a long \\\"label\\\"\"\n"
                                "      }\n"
                                "      // the lamp\n"
                                "      entity \"lamp\" {\n"
                                "            evalues { \"on\" : \"true\" }\n"
                                "      }\n"
                                "}\n";

// Each operation gives back what it took and says whether it succeeded.
bool read_definitions(const char* path)
{
    def_pool_t* pool = def_pool_load(path);
    if (!pool) return false;
    def_pool_t listed;   // copies with the inherited keys as their own
    const bool ok = pool->list_to(&listed) == pool->count() && listed.find("rifle") &&
                    listed.find("rifle")->get_int("zero_range") == 100;
    delete pool;
    return ok;
}

bool read_plain_definitions() { return read_definitions("/defs/gear.def"); }
bool read_enciphered_definitions() { return read_definitions("/defs/sealed.def"); }

bool map_definitions()
{
    c_item_t* item = tw_mm_map("/defs/gear.def", 0xa00);
    if (!item) return false;
    const auto* pool = static_cast<const def_pool_t*>(item->data);
    const bool ok = pool && pool->find("rifle.scope") && pool->find("rifle.scope")->get_int("zoom") == 4;
    tw_ci_dec_refs(item);
    return ok;
}

bool map_script()
{
    c_item_t* item = tw_mm_precache("/scripts/stand.esc");
    if (!item) return false;
    const esc_block_t* block = esc_block_lock(item);
    const bool ok = block && block->entity_count() == 2;
    if (block) esc_block_unlock(item);
    tw_ci_dec_refs(item);
    return ok;
}

bool decipher_data()
{
    cipher_buf_t* plain = decipher_file("/sealed.bin");
    const bool ok = plain && std::string(plain->data, plain->length) == "hunter { name = \"Ann\" }\n";
    cipher_buf_free(plain);
    return ok;
}

bool encipher_data()
{
    cipher_key_t* key = cipher_key_gen("the hunter's key");
    const bool ok = key && cipher_file("/plain.txt", key);
    cipher_key_free(key);
    return ok;
}

bool write_picture()
{
    const u8 pixels[4 * 4 * 4] = {1, 2, 3, 4, 200, 100, 50, 255};
    const i32 file = tw__vfs_open("/shot.png", vfs_wronly | vfs_creat | vfs_trunc, 0666);
    if (file < 0) return false;
    const bool ok = png_compress(file, 4, 4, pixels, png_rgba, 8);
    tw_vfs_close(file);
    return ok;
}

struct reader_case_t {
    const char* name;
    bool (*run)();
};

const reader_case_t reader_cases[] = {
    {"definitions", &read_plain_definitions},
    {"enciphered_definitions", &read_enciphered_definitions},
    {"definitions_through_the_cache", &map_definitions},
    {"script_through_the_cache", &map_script},
    {"deciphered_data", &decipher_data},
    {"enciphered_data", &encipher_data},
    {"picture", &write_picture},
};

class engine_readers_memory_t : public host_fixture_t, public testing::WithParamInterface<reader_case_t> {
protected:
    // The files every operation starts from; written again before each run, since some runs
    // change them.
    void write_files()
    {
        write_file("/defs/base.def", base_text);
        write_file("/defs/gear.def", gear_text());
        write_file("/defs/sealed.def", gear_text());
        write_file("/scripts/stand.esc", script_text);
        write_file("/sealed.bin", "hunter { name = \"Ann\" }\n");
        write_file("/plain.txt", "the plain text of a saved file\n");
        cipher_key_t* key = cipher_key_gen(cipher_default_key_number);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(cipher_file("/defs/sealed.def", key));
        ASSERT_TRUE(cipher_file("/sealed.bin", key));
        cipher_key_free(key);
    }
};

TEST_P(engine_readers_memory_t, every_failed_allocation_ends_with_a_message_and_leaks_nothing)
{
    const reader_case_t& c = GetParam();
    const i64 count = fail_each_allocation([this] { write_files(); },
                                           [&c] {
                                               const bool ok = c.run();
                                               // Whatever happened, nothing stays in the cache.
                                               EXPECT_EQ(host_cache_items(nullptr, 0), 0);
                                               return ok;
                                           });
    std::printf("%s: %lld host allocations, each failed once\n", c.name, static_cast<long long>(count));
}

TEST_P(engine_readers_memory_t, makes_no_operator_new_call_in_the_engine)
{
    const reader_case_t& c = GetParam();
    write_files();
    heap_counter::start();
    const bool ok = c.run();
    heap_counter::stop();
    EXPECT_TRUE(ok);
    EXPECT_EQ(heap_counter::engine_news.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(cases, engine_readers_memory_t, testing::ValuesIn(reader_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
