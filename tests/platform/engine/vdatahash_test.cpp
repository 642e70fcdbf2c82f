/*
 * Tests a hash table that maps raw byte keys to fixed-size records. The first test applies the
 * same random operations to the table and to a std::map, marks each record with a value computed
 * from its key, and finally walks the table to compare. The others pin down what makes two keys
 * equal and what a failed allocation leaves behind. Each test creates its engine_guard_t before
 * the table, so the guard is destroyed after it.
 */
#include "tolv/vdatahash.h"

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "engine_guard.h"

namespace {

struct rec_t {
    i32 value;
    char spare[20];
};

// Counts visits per key in the map passed as user, so a key met twice shows up as 2 instead of
// going unnoticed.
bool count_and_check(const void* key, u32 key_size, void* record, void* user)
{
    auto* seen = static_cast<std::map<std::string, int>*>(user);
    (*seen)[std::string(static_cast<const char*>(key), key_size)] += 1;
    EXPECT_EQ(static_cast<rec_t*>(record)->value, static_cast<i32>(key_size) * 1000 + (key_size ? static_cast<const unsigned char*>(key)[0] : 0));
    return true;
}

// Must agree with the formula in count_and_check. The bytes 2, 0, 1 give 3 * 1000 + 2 = 3002; the
// empty key gives 0 without reading a first byte.
i32 value_for(const std::string& key)
{
    return static_cast<i32>(key.size()) * 1000 + (key.empty() ? 0 : static_cast<unsigned char>(key[0]));
}

}  // namespace

// Random inserts, look-ups and removals of byte keys (zero bytes and the empty key included)
// against std::map as the oracle; record addresses must survive the table's growth.
TEST(vdatahash_t, agrees_with_a_map_and_keeps_record_addresses)
{
    engine_guard_t guard;
    vdatahash_t table(sizeof(rec_t));
    std::map<std::string, rec_t*> model;
    std::mt19937 rng(3);
    for (int step = 0; step < 5000; ++step) {
        // Lengths 0 to 5 over three letters allow only 364 different keys, so 5000 steps often
        // insert a present key or remove an absent one.
        std::string key(rng() % 6, '\0');
        for (char& c : key) c = static_cast<char>(rng() % 3);   // few letters: many collisions of keys
        SCOPED_TRACE(testing::Message() << "step " << step << " key size " << key.size());
        auto it = model.find(key);
        switch (rng() % 3) {
        case 0: {
            auto* r = static_cast<rec_t*>(table.insert(key.data(), static_cast<u32>(key.size())));
            ASSERT_EQ(r != nullptr, it == model.end()) << "insert of a present key must fail";
            if (r) {
                EXPECT_EQ(r->value, 0);
                r->value = value_for(key);
                // Keeps the address itself, so later look-ups must return this very pointer.
                model[key] = r;
            }
            break;
        }
        case 1:
            EXPECT_EQ(table.find(key.data(), static_cast<u32>(key.size())), it == model.end() ? nullptr : it->second);
            break;
        case 2:
            EXPECT_EQ(table.remove(key.data(), static_cast<u32>(key.size())), it != model.end());
            if (it != model.end()) model.erase(it);
            break;
        }
        ASSERT_EQ(table.get_count(), model.size());
    }
    std::map<std::string, int> seen;
    table.for_each(count_and_check, &seen);
    EXPECT_EQ(seen.size(), model.size());
    for (const auto& [key, times] : seen) EXPECT_EQ(times, 1) << "visited more than once";
    for (const auto& [key, r] : model) EXPECT_EQ(table.find(key.data(), static_cast<u32>(key.size())), r);
}

TEST(vdatahash_t, a_key_is_its_bytes_and_its_length)
{
    engine_guard_t guard;
    vdatahash_t table(sizeof(rec_t));
    // The zero byte inside would end a C string after "ab"; only the explicit lengths tell the
    // three keys apart.
    const char bytes[] = "ab\0cd";
    ASSERT_NE(table.insert(bytes, 2), nullptr);          // "ab"
    ASSERT_NE(table.insert(bytes, 5), nullptr);          // "ab\0cd"
    ASSERT_NE(table.insert(bytes, 3), nullptr);          // "ab\0"
    EXPECT_EQ(table.get_count(), 3u);
    // The same two bytes at another address must find the same record.
    EXPECT_EQ(table.find("ab", 2), table.find(bytes, 2));
    EXPECT_EQ(table.find("abc", 3), nullptr);
    EXPECT_TRUE(table.remove(bytes, 3));
    EXPECT_NE(table.find(bytes, 2), nullptr);
    EXPECT_NE(table.find(bytes, 5), nullptr);
}

TEST(vdatahash_t, failed_insert_leaves_the_table_unchanged)
{
    engine_guard_t guard;
    vdatahash_t table(sizeof(rec_t));
    ASSERT_NE(table.insert("one", 3), nullptr);          // buckets and one entry exist now
    host_memory_fail_nth(1);
    EXPECT_EQ(table.insert("two", 3), nullptr);
    EXPECT_EQ(table.get_count(), 1u);
    EXPECT_EQ(table.find("two", 3), nullptr);
    EXPECT_EQ(error_count(), 1);
    // The same insertion now succeeds, so the failure was a single one and left no trace of the
    // key.
    EXPECT_NE(table.insert("two", 3), nullptr);
}
