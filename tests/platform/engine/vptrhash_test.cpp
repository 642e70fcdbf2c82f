#include "tolv/vptrhash.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_guard.h"

namespace {

// Keys as the game builds them: texts without terminator, a name plus a tag byte, and packed
// integers of 4 and 8 bytes whose first 4 bytes coincide.
struct key_case_t {
    const char* name;
    std::string key;
};

std::string packed(std::vector<i32> values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(i32));
}

const std::vector<key_case_t>& key_cases()
{
    static const std::vector<key_case_t> cases = {
        {"block_key", "3|/scripts/blocks/tree.esc"},
        {"block_key_other_world", "4|/scripts/blocks/tree.esc"},
        {"feature_tag", std::string("walk") + 'f'},
        {"attribute_tag", std::string("walk") + 'a'},
        {"state_with_feature_index", std::string("idle") + char(2)},
        {"behaviour_code", packed({7})},
        {"transition_code", packed({7, 9})},
        {"transition_reversed", packed({9, 7})},
    };
    return cases;
}

void* value_of(size_t i) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1) * 8); }

bool collect(const void*, u32, void* value, void* user)
{
    static_cast<std::vector<void*>*>(user)->push_back(value);
    return true;
}

bool stop_at_once(const void*, u32, void*, void* user)
{
    ++*static_cast<int*>(user);
    return false;
}

}  // namespace

TEST(vptrhash_t, keeps_keys_that_differ_only_by_length_or_tag_apart)
{
    engine_guard_t guard;
    vptrhash_t hash;
    const auto& cases = key_cases();
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(hash.insert(cases[i].key.data(), static_cast<u32>(cases[i].key.size()), value_of(i)));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(hash.find(cases[i].key.data(), static_cast<u32>(cases[i].key.size())), value_of(i));
        EXPECT_FALSE(hash.insert(cases[i].key.data(), static_cast<u32>(cases[i].key.size()), value_of(99)));
    }
    EXPECT_EQ(error_count(), 0);               // a present key is the caller's business
    const std::string gone = packed({7});
    ASSERT_TRUE(hash.remove(gone.data(), 4));
    EXPECT_EQ(hash.find(gone.data(), 4), nullptr);
    const std::string longer = packed({7, 9});
    EXPECT_NE(hash.find(longer.data(), 8), nullptr);
}

TEST(vptrhash_t, for_each_reaches_every_value_once_and_stops_on_request)
{
    engine_guard_t guard;
    vptrhash_t hash;
    for (int i = 0; i < 100; ++i) {
        const std::string key = std::to_string(i) + "|item";
        ASSERT_TRUE(hash.insert(key.data(), static_cast<u32>(key.size()), value_of(static_cast<size_t>(i))));
    }
    std::vector<void*> seen;
    hash.for_each(collect, &seen);
    std::sort(seen.begin(), seen.end());
    std::vector<void*> expected;
    for (size_t i = 0; i < 100; ++i) expected.push_back(value_of(i));
    EXPECT_EQ(seen, expected);
    int calls = 0;
    hash.for_each(stop_at_once, &calls);
    EXPECT_EQ(calls, 1);
    hash.remove_all();
    EXPECT_EQ(hash.get_count(), 0u);
    EXPECT_EQ(hash.find("5|item", 6), nullptr);
}
