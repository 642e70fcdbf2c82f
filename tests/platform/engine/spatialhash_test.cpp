#include "tolv/spatialhash.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine_guard.h"

namespace {

struct box_t {
    f32 min[3];
    f32 max[3];
};

// The boxes registered under ids 1..n (index 0 unused); an id with a dead box is not registered.
struct world_t {
    std::vector<box_t> boxes;
    std::vector<bool> alive;
};

void* ptr(size_t id) { return reinterpret_cast<void*>(id * 16); }
size_t id_of(void* p) { return reinterpret_cast<std::uintptr_t>(p) / 16; }

bool overlap(const box_t& a, const box_t& b)
{
    for (int k = 0; k < 3; ++k) {
        if (a.min[k] > b.max[k] || a.max[k] < b.min[k]) return false;
    }
    return true;
}

// The brute-force answer: every live box that overlaps q, in id order.
std::vector<size_t> brute_force(const world_t& w, const box_t& q)
{
    std::vector<size_t> ids;
    for (size_t id = 1; id < w.boxes.size(); ++id) {
        if (w.alive[id] && overlap(w.boxes[id], q)) ids.push_back(id);
    }
    return ids;
}

bool collect(void* data, void* user)
{
    static_cast<std::vector<size_t>*>(user)->push_back(id_of(data));
    return true;
}

// The hash's answer in id order; a pointer reported twice shows up as a duplicate.
std::vector<size_t> hashed(const spatialhash_t& hash, const box_t& q)
{
    std::vector<size_t> ids;
    const i32 n = hash.query(q.min, q.max, collect, &ids);
    EXPECT_EQ(static_cast<size_t>(n), ids.size());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A box of the physics world: mostly small bodies, some trees and rocks a few cells wide,
// a few large terrain pieces, centred anywhere in a 20,000-unit square with negative parts.
box_t random_box(std::mt19937& rng)
{
    std::uniform_real_distribution<f32> centre(-10000.0f, 10000.0f);
    const f32 extents[] = {0.0f, 20.0f, 150.0f, 700.0f, 3000.0f};
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    const f32 top = extents[rng() % 5];
    box_t b;
    for (int k = 0; k < 3; ++k) {
        const f32 c = centre(rng);
        const f32 half = top * unit(rng) * 0.5f;
        b.min[k] = c - half;
        b.max[k] = c + half;
    }
    return b;
}

box_t random_query(std::mt19937& rng)
{
    box_t q = random_box(rng);
    if (rng() % 10 == 0) {                     // now and then a query over most of the world
        for (int k = 0; k < 3; ++k) {
            q.min[k] = -9000.0f;
            q.max[k] = 9000.0f;
        }
    }
    return q;
}

void expect_queries_agree(const spatialhash_t& hash, const world_t& w, std::mt19937& rng, int count)
{
    for (int i = 0; i < count; ++i) {
        const box_t q = random_query(rng);
        const std::vector<size_t> expected = brute_force(w, q);
        const std::vector<size_t> got = hashed(hash, q);
        ASSERT_EQ(got, expected) << "query " << i;
    }
}

// Asks every id whether a query of its box would meet it alone, against the brute-force answer,
// and whether a box reaching a little past its own would: never. Returns how many are alone.
size_t expect_alone_agrees(const spatialhash_t& hash, const world_t& w)
{
    size_t alone = 0;
    for (size_t id = 1; id < w.boxes.size(); ++id) {
        const box_t& b = w.boxes[id];
        if (!w.alive[id]) {
            EXPECT_FALSE(hash.alone_within(ptr(id), b.min, b.max)) << "box " << id << " is not registered";
            continue;
        }
        const bool expected = brute_force(w, b) == std::vector<size_t>{id};
        EXPECT_EQ(hash.alone_within(ptr(id), b.min, b.max), expected) << "box " << id;
        box_t past = b;
        past.max[1] = std::nextafter(b.max[1], INFINITY);
        EXPECT_FALSE(hash.alone_within(ptr(id), past.min, past.max)) << "box " << id;
        alone += expected ? 1 : 0;
    }
    return alone;
}

}  // namespace

// A few hundred random boxes, then updates and removals, each phase checked by queries
// against the brute-force answer. The constructor values are the physics processor's.
TEST(spatialhash_t, answers_like_a_brute_force_scan)
{
    engine_guard_t guard;
    spatialhash_t hash(200.0f, 8.0f, 4, 3.0f);
    std::mt19937 rng(2024);
    world_t w;
    w.boxes.resize(1);
    w.alive.push_back(false);
    for (size_t id = 1; id <= 400; ++id) {
        box_t b = random_box(rng);
        if (id == 400) b = box_t{{-1e7f, -1e7f, -1e7f}, {1e7f, 1e7f, 1e7f}};   // more cells than any level takes
        w.boxes.push_back(b);
        w.alive.push_back(true);
        ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max)) << "box " << id;
    }
    EXPECT_EQ(hash.get_count(), 400u);
    {
        SCOPED_TRACE("after insertion");
        expect_queries_agree(hash, w, rng, 300);
        EXPECT_EQ(expect_alone_agrees(hash, w), 0u) << "box 400 overlaps every box";
    }
    for (size_t id = 1; id < w.boxes.size(); id += 2) {
        box_t b = w.boxes[id];
        if (id % 6 == 1) {
            b = random_box(rng);               // jumps somewhere else
        } else {
            for (int k = 0; k < 3; ++k) {      // a small step, often within its cells
                b.min[k] += 30.0f;
                b.max[k] += 30.0f;
            }
        }
        w.boxes[id] = b;
        ASSERT_TRUE(hash.update(ptr(id), b.min, b.max)) << "box " << id;
    }
    {
        SCOPED_TRACE("after updates");
        expect_queries_agree(hash, w, rng, 300);
        (void)expect_alone_agrees(hash, w);
    }
    for (size_t id = 3; id < w.boxes.size(); id += 3) {
        ASSERT_TRUE(hash.remove(ptr(id)));
        w.alive[id] = false;
    }
    {
        SCOPED_TRACE("after removals");
        expect_queries_agree(hash, w, rng, 300);
        (void)expect_alone_agrees(hash, w);
    }
    ASSERT_TRUE(hash.remove(ptr(400)));
    w.alive[400] = false;
    {
        SCOPED_TRACE("without the box over everything");
        EXPECT_GT(expect_alone_agrees(hash, w), 0u);
    }
    EXPECT_FALSE(hash.contains(ptr(3)));
    EXPECT_TRUE(hash.contains(ptr(2)));
}

// Fifty small boxes in one cell, so that the cell's boxes fill its record and several overflow
// blocks: removed one by one in random order (each removal moves the cell's last box into the
// hole) and moved within the cell, every state checked by box queries over the whole cell and
// parts of it; a second filling reuses the blocks the first one freed.
TEST(spatialhash_t, a_crowded_cell_keeps_every_box_through_removals)
{
    engine_guard_t guard;
    spatialhash_t hash(200.0f, 8.0f, 4, 3.0f);
    std::mt19937 rng(77);
    std::uniform_real_distribution<f32> at(10.0f, 180.0f);
    world_t w;
    w.boxes.resize(1);
    w.alive.push_back(false);
    auto fill = [&] {
        for (size_t id = 1; id <= 50; ++id) {
            const f32 x = at(rng), y = at(rng), z = at(rng);
            const box_t b{{x, y, z}, {x + 5.0f, y + 5.0f, z + 5.0f}};
            if (w.boxes.size() <= id) {
                w.boxes.push_back(b);
                w.alive.push_back(true);
            }
            w.boxes[id] = b;
            w.alive[id] = true;
            ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max));
        }
    };
    const box_t queries[] = {{{0, 0, 0}, {199, 199, 199}}, {{0, 0, 0}, {100, 100, 100}}, {{90, 0, 0}, {199, 199, 120}}};
    auto check = [&](const char* when) {
        for (const box_t& q : queries) ASSERT_EQ(hashed(hash, q), brute_force(w, q)) << when;
    };
    fill();
    check("filled");
    const u32 blocks = hash.pool_blocks();
    std::vector<size_t> order(50);
    for (size_t i = 0; i < order.size(); ++i) order[i] = i + 1;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i = 0; i < order.size(); ++i) {
        const size_t id = order[i];
        if (i % 3 == 0) {   // a move within the cell rewrites the box in place
            box_t b = w.boxes[id];
            for (int k = 0; k < 3; ++k) {
                b.min[k] += 4.0f;
                b.max[k] += 4.0f;
            }
            w.boxes[id] = b;
            ASSERT_TRUE(hash.update(ptr(id), b.min, b.max));
            check("moved");
        }
        ASSERT_TRUE(hash.remove(ptr(id)));
        w.alive[id] = false;
        check("removed");
    }
    EXPECT_EQ(hash.get_count(), 0u);
    fill();
    check("filled again");
    EXPECT_EQ(hash.pool_blocks(), blocks);
}

// A cell's boxes come out of a query in the order the cell holds them: the order they came in,
// where each removal moves the cell's last box into the hole. The physics sweeps meet their
// candidates in this order, and a contact met first may decide a slide, so the order is kept
// however the query passes the boxes that lie elsewhere. 120 small boxes in one cell, so that
// most sit in overflow blocks, queried by small and large boxes before and after removals.
TEST(spatialhash_t, a_crowded_cell_reports_its_boxes_in_the_order_it_holds_them)
{
    engine_guard_t guard;
    spatialhash_t hash(200.0f, 8.0f, 4, 3.0f);
    std::mt19937 rng(5);
    std::uniform_real_distribution<f32> at(5.0f, 190.0f);
    std::vector<box_t> boxes(121);
    std::vector<size_t> held;   // the cell's order
    for (size_t id = 1; id <= 120; ++id) {
        const f32 x = at(rng), y = at(rng), z = at(rng);
        boxes[id] = box_t{{x, y, z}, {x + 4.0f, y + 4.0f, z + 4.0f}};
        ASSERT_TRUE(hash.insert(ptr(id), boxes[id].min, boxes[id].max));
        held.push_back(id);
    }
    auto check = [&](const char* when) {
        std::mt19937 qrng(9);
        std::uniform_real_distribution<f32> corner(0.0f, 199.0f), size(1.0f, 60.0f);
        for (int i = 0; i < 60; ++i) {
            box_t q;
            for (int k = 0; k < 3; ++k) {
                q.min[k] = corner(qrng);
                q.max[k] = std::min(199.0f, q.min[k] + size(qrng));
            }
            if (i == 0) q = box_t{{0, 0, 0}, {199, 199, 199}};
            std::vector<size_t> want;
            for (size_t id : held)
                if (overlap(boxes[id], q)) want.push_back(id);
            std::vector<size_t> got;
            (void)hash.query(q.min, q.max, collect, &got);
            ASSERT_EQ(got, want) << when << ", query " << i;
        }
    };
    check("filled");
    for (int i = 0; i < 70; ++i) {
        const size_t pick = rng() % held.size();
        ASSERT_TRUE(hash.remove(ptr(held[pick])));
        held[pick] = held.back();
        held.pop_back();
    }
    check("after removals");
    for (size_t id : held) {   // moved within the cell: rewritten in place
        for (int k = 0; k < 3; ++k) {
            boxes[id].min[k] -= 3.0f;
            boxes[id].max[k] -= 3.0f;
        }
        ASSERT_TRUE(hash.update(ptr(id), boxes[id].min, boxes[id].max));
    }
    check("after moves");
}

// Bodies that drift and breathe a little every step, crowded so that cells overflow their
// records: refile keeps a grown box while the body stays inside it. Every query then finds each
// body whose true box it meets, once, and nothing that its filed box does not meet.
TEST(spatialhash_t, refiled_boxes_are_found_by_what_they_hold)
{
    engine_guard_t guard;
    spatialhash_t hash(50.0f, 8.0f, 4, 3.0f);
    std::mt19937 rng(77);
    std::uniform_real_distribution<f32> place(-120.0f, 120.0f), step(-1.5f, 1.5f), size(1.0f, 12.0f);
    constexpr f32 slack = 2.0f;
    world_t truth, filed;   // the bodies' boxes, and the boxes the hash may hold them by
    truth.boxes.resize(1);
    truth.alive.push_back(false);
    for (size_t id = 1; id <= 150; ++id) {
        box_t b;
        for (int k = 0; k < 3; ++k) {
            const f32 c = place(rng), h = size(rng) * 0.5f;
            b.min[k] = c - h;
            b.max[k] = c + h;
        }
        truth.boxes.push_back(b);
        truth.alive.push_back(true);
        ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max));
    }
    filed = truth;
    ASSERT_FALSE(hash.refile(ptr(999), truth.boxes[1].min, truth.boxes[1].max, slack)) << "not registered";
    for (int round = 0; round < 12; ++round) {
        for (size_t id = 1; id < truth.boxes.size(); ++id) {
            box_t& b = truth.boxes[id];
            const f32 grow = step(rng) * 0.2f;
            for (int k = 0; k < 3; ++k) {
                const f32 d = step(rng);
                b.min[k] += d - grow;
                b.max[k] += d + grow;
                if (b.max[k] < b.min[k]) b.max[k] = b.min[k];
            }
            ASSERT_TRUE(hash.refile(ptr(id), b.min, b.max, slack));
            box_t& f = filed.boxes[id];
            bool inside = true;
            for (int k = 0; k < 3; ++k) inside = inside && f.min[k] <= b.min[k] && f.max[k] >= b.max[k];
            if (!inside)
                for (int k = 0; k < 3; ++k) {
                    f.min[k] = b.min[k] - slack;
                    f.max[k] = b.max[k] + slack;
                }
        }
        for (int i = 0; i < 40; ++i) {
            box_t q;
            for (int k = 0; k < 3; ++k) {
                const f32 c = place(rng), h = size(rng) * 2.0f;
                q.min[k] = c - h;
                q.max[k] = c + h;
            }
            const std::vector<size_t> got = hashed(hash, q);
            ASSERT_EQ(got, brute_force(filed, q)) << "round " << round << " query " << i;
            for (const size_t id : brute_force(truth, q))
                ASSERT_TRUE(std::binary_search(got.begin(), got.end(), id)) << "body " << id << " lost";
        }
    }
}

// Level-0 cells of 10 units. Box A spans [-1, 1] on every axis, across eight cells around the
// origin; box B is the cell [10, 20) on x only.
//
//   x:  -10 ...... -1 [ A ] 1 ...... 10 [ B ] 19.5
struct small_case_t {
    const char* name;
    box_t query;
    std::vector<size_t> ids;                   // 1 = A, 2 = B
};

const small_case_t small_cases[] = {
    {"point_at_the_origin", {{0, 0, 0}, {0, 0, 0}}, {1}},
    {"touching_a_face", {{1, 1, 1}, {2, 2, 2}}, {1}},
    {"just_apart", {{1.01f, 0, 0}, {9.99f, 0, 0}}, {}},
    {"negative_corner", {{-5, -5, -5}, {-1, -1, -1}}, {1}},
    {"span_both", {{-0.5f, 0, 0}, {10, 0, 0}}, {1, 2}},
    {"inside_b_only", {{12, 0, 0}, {13, 0.5f, 0.5f}}, {2}},
    {"beside_b_on_z", {{12, 0, 1.5f}, {13, 0, 3}}, {}},
};

class spatialhash_small_t : public testing::TestWithParam<small_case_t> {};

TEST_P(spatialhash_small_t, finds_each_overlapping_box_once)
{
    const small_case_t& c = GetParam();
    engine_guard_t guard;
    spatialhash_t hash(10.0f, 8.0f, 2, 3.0f);
    const box_t a{{-1, -1, -1}, {1, 1, 1}};
    const box_t b{{10, -1, -1}, {19.5f, 1, 1}};
    ASSERT_TRUE(hash.insert(ptr(1), a.min, a.max));
    ASSERT_TRUE(hash.insert(ptr(2), b.min, b.max));
    EXPECT_EQ(hashed(hash, c.query), c.ids);
}

INSTANTIATE_TEST_SUITE_P(cases, spatialhash_small_t, testing::ValuesIn(small_cases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct nested_t {
    const spatialhash_t* hash;
    const world_t* world;
    int inner_queries;
};

// Queries again around every box the outer query reports, as an owner callback may.
bool query_inside(void* data, void* user)
{
    auto* n = static_cast<nested_t*>(user);
    const box_t& b = n->world->boxes[id_of(data)];
    EXPECT_EQ(hashed(*n->hash, b), brute_force(*n->world, b));
    ++n->inner_queries;
    return true;
}

bool stop_after_three(void*, void* user)
{
    return ++*static_cast<int*>(user) < 3;
}

}  // namespace

TEST(spatialhash_t, queries_nest_stop_early_and_fill_a_short_buffer)
{
    engine_guard_t guard;
    spatialhash_t hash;
    world_t w;
    w.boxes.resize(1);
    w.alive.push_back(false);
    std::mt19937 rng(5);
    for (size_t id = 1; id <= 200; ++id) {
        const box_t b = random_box(rng);
        w.boxes.push_back(b);
        w.alive.push_back(true);
        ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max));
    }
    const box_t all{{-20000, -20000, -20000}, {20000, 20000, 20000}};
    nested_t nested{&hash, &w, 0};
    EXPECT_EQ(hash.query(all.min, all.max, query_inside, &nested), 200);
    EXPECT_EQ(nested.inner_queries, 200);

    int calls = 0;
    EXPECT_EQ(hash.query(all.min, all.max, stop_after_three, &calls), 3);
    EXPECT_EQ(calls, 3);

    void* buffer[8] = {};
    EXPECT_EQ(hash.query(all.min, all.max, buffer, 8), 200);   // more than fits
    for (void* p : buffer) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(w.alive[id_of(p)]);
    }
}

TEST(spatialhash_t, queries_after_warm_up_take_no_memory)
{
    engine_guard_t guard;
    spatialhash_t hash;
    std::mt19937 rng(9);
    world_t w;
    w.boxes.resize(1);
    w.alive.push_back(false);
    for (size_t id = 1; id <= 300; ++id) {
        const box_t b = random_box(rng);
        w.boxes.push_back(b);
        w.alive.push_back(true);
        ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max));
    }
    std::vector<box_t> queries;
    for (int i = 0; i < 200; ++i) queries.push_back(random_query(rng));
    void* buffer[64];
    for (const box_t& q : queries) (void)hash.query(q.min, q.max, buffer, 64);   // warm-up

    const u32 blocks = hash.pool_blocks();
    const i64 live = host_memory_live_blocks();
    host_memory_fail_nth(1);                   // the first host allocation from here on fails
    i32 total = 0;
    for (const box_t& q : queries) total += hash.query(q.min, q.max, buffer, 64);
    // Moving a box within its cells does not touch the pools either.
    const box_t& first = w.boxes[1];
    EXPECT_TRUE(hash.update(ptr(1), first.min, first.max));
    EXPECT_EQ(tw_mem_sys_alloc(8), nullptr) << "a query took memory from the host";
    host_memory_fail_nth(0);
    EXPECT_GT(total, 0);
    EXPECT_EQ(hash.pool_blocks(), blocks);
    EXPECT_EQ(host_memory_live_blocks(), live);
}

// Names the test's pointers as their owner would: "box <id>".
struct box_namer_t final : spatialhash_namer_t {
    void describe(const void* data, char* out, u32 size) const override
    {
        std::snprintf(out, size, "box %zu", id_of(const_cast<void*>(data)));
    }
};

// A refusal names the pointer through the hash's namer, with the box it was given, and never
// its address; a hash without a namer says the pointer has no name.
TEST(spatialhash_t, refusals_keep_the_hash_as_it_was)
{
    engine_guard_t guard;
    const box_namer_t names;
    spatialhash_t hash;
    hash.set_namer(&names);
    const box_t b{{0, 0, 0}, {10, 10, 10}};
    const box_t far{{5000, 0, 0}, {5010, 10, 10}};
    ASSERT_TRUE(hash.insert(ptr(1), b.min, b.max));

    EXPECT_FALSE(hash.insert(ptr(1), far.min, far.max));
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] box 1 is already inserted"), 1);

    const box_t inverted{{0, 0, 0}, {-1, 10, 10}};
    const box_t with_nan{{0, std::nanf(""), 0}, {1, 1, 1}};
    EXPECT_FALSE(hash.insert(ptr(2), inverted.min, inverted.max));
    EXPECT_FALSE(hash.insert(ptr(2), with_nan.min, with_nan.max));
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] bad box for box 2: (0, 0, 0) to (-1, 10, 10)"), 1);
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] bad box for box 2: (0, nan, 0) to (1, 1, 1)"), 1);
    EXPECT_FALSE(hash.update(ptr(1), with_nan.min, with_nan.max));
    EXPECT_FALSE(hash.update(ptr(1), b.min, b.max, inverted.min, inverted.max));   // the held box is the bad one
    EXPECT_FALSE(hash.hold(ptr(1), inverted.min, inverted.max, 0.0f));
    EXPECT_FALSE(hash.refile(ptr(1), with_nan.min, with_nan.max, 0.0f));
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] bad box for box 1: (0, nan, 0) to (1, 1, 1)"), 2);
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] bad box for box 1: (0, 0, 0) to (-1, 10, 10)"), 2);
    EXPECT_EQ(hashed(hash, with_nan), std::vector<size_t>{});
    char address[32];
    std::snprintf(address, sizeof address, "%p", ptr(1));
    EXPECT_EQ(log_count_containing(msg_error, address), 0);

    // A box with an infinity is filed nowhere and finds nothing: an infinite corner has no cell.
    const f32 inf = INFINITY;
    const box_t infinite_corner{{0, 0, 0}, {inf, 10, 10}}, everything{{-inf, -inf, -inf}, {inf, inf, inf}};
    EXPECT_FALSE(hash.insert(ptr(4), infinite_corner.min, infinite_corner.max));
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] bad box for box 4: (0, 0, 0) to (inf, 10, 10)"), 1);
    EXPECT_FALSE(hash.update(ptr(1), everything.min, everything.max));
    EXPECT_EQ(hashed(hash, everything), std::vector<size_t>{});
    EXPECT_EQ(hashed(hash, b), std::vector<size_t>{1}) << "box 1 keeps the box it had";

    spatialhash_t unnamed;
    EXPECT_FALSE(unnamed.insert(ptr(3), inverted.min, inverted.max));
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] bad box for an unnamed pointer: (0, 0, 0) to (-1, 10, 10)"), 1);

    const int errors = error_count();
    EXPECT_FALSE(hash.remove(ptr(7)));         // the caller reports its own misses
    EXPECT_FALSE(hash.update(ptr(7), far.min, far.max));
    EXPECT_EQ(error_count(), errors);

    EXPECT_EQ(hashed(hash, b), std::vector<size_t>{1});
    EXPECT_EQ(hashed(hash, far), std::vector<size_t>{});
    EXPECT_EQ(hash.get_count(), 1u);
}

TEST(spatialhash_t, failed_insert_registers_nothing)
{
    engine_guard_t guard;
    spatialhash_t hash;
    const box_t b{{0, 0, 0}, {10, 10, 10}};
    for (int nth = 1; nth <= 4; ++nth) {       // entry block, buckets, node block, look-up entry
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        host_memory_fail_nth(nth);
        const bool ok = hash.insert(ptr(1), b.min, b.max);
        host_memory_fail_nth(0);
        EXPECT_EQ(hash.contains(ptr(1)), ok);
        EXPECT_EQ(hashed(hash, b), ok ? std::vector<size_t>{1} : std::vector<size_t>{});
        if (ok) { ASSERT_TRUE(hash.remove(ptr(1))); }
    }
}

TEST(spatialhash_t, bad_parameters_fall_back_to_the_defaults)
{
    engine_guard_t guard;
    spatialhash_t hash(0.0f, 1.0f, 0, std::nanf(""));
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] cell size 0 out of range, using 200"), 1);
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] level ratio 1 out of range, using 8"), 1);
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] 0 levels out of range, using 4"), 1);
    EXPECT_EQ(log_count(msg_error, "[spatialhash_t] span nan out of range, using 3"), 1);
    const box_t b{{-50, -50, -50}, {50, 50, 50}};
    ASSERT_TRUE(hash.insert(ptr(1), b.min, b.max));
    EXPECT_EQ(hashed(hash, b), std::vector<size_t>{1});
}

namespace {

// Fraction at which the segment from + t (to - from), t in [0, 1], enters the box grown by pad
// on every side (0 when it starts inside), in double precision; false when it misses.
bool segment_enters(const f32* from, const f32* to, const box_t& b, double pad, double* entry)
{
    double a = 0.0, c = 1.0;
    for (int k = 0; k < 3; ++k) {
        const double o = from[k], d = double(to[k]) - from[k];
        const double lo = b.min[k] - pad, hi = b.max[k] + pad;
        if (d == 0.0) {
            if (o < lo || o > hi) return false;
            continue;
        }
        double u = (lo - o) / d, v = (hi - o) / d;
        if (u > v) std::swap(u, v);
        a = std::max(a, u);
        c = std::min(c, v);
    }
    *entry = a;
    return a <= c;
}

bool segment_meets(const f32* from, const f32* to, const box_t& b, double pad)
{
    double entry;
    return segment_enters(from, to, b, pad, &entry);
}

// The tolerance the hash may apply to a box: a thousandth of the edge of the level it sits on
// (the finest whose cells hold it within three edges), or of one unit when it has no level.
double box_tolerance(const box_t& b)
{
    const double extent = std::max({b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]});
    double edge = 200.0;
    for (int level = 0; level < 3 && extent / edge > 3.0; ++level) edge *= 8.0;
    return 1e-3 * edge;
}

}  // namespace

// Segment queries on the processor's parameters: every box the segment meets, each once, and
// none farther from it than the tolerance; short and world-long segments, boxes of every level.
TEST(spatialhash_t, segment_queries_find_each_box_the_segment_meets_once)
{
    engine_guard_t guard;
    spatialhash_t hash(200.0f, 8.0f, 4, 3.0f);
    std::mt19937 rng(77);
    std::vector<box_t> boxes(1);
    for (size_t id = 1; id <= 600; ++id) {
        box_t b = random_box(rng);
        if (id == 600) b = box_t{{-1e7f, -5.0f, -1e7f}, {1e7f, 5.0f, 1e7f}};   // no level holds it
        boxes.push_back(b);
        ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max)) << "box " << id;
    }
    std::uniform_real_distribution<f32> pos(-11000.0f, 11000.0f), len(0.0f, 1.0f);
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        f32 from[3], to[3];
        const f32 reach = i % 3 == 0 ? 20000.0f : i % 3 == 1 ? 2000.0f : 50.0f;
        for (int k = 0; k < 3; ++k) {
            from[k] = pos(rng);
            to[k] = from[k] + (len(rng) * 2.0f - 1.0f) * reach;
        }
        if (i % 10 == 0) to[1] = from[1];   // level segments, parallel to the y slabs
        std::vector<size_t> got;
        const i32 n = hash.query_segment(from, to, collect, &got);
        EXPECT_EQ(static_cast<size_t>(n), got.size());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "a box reported twice";
        for (size_t id = 1; id < boxes.size(); ++id) {
            const bool reported = std::binary_search(got.begin(), got.end(), id);
            if (segment_meets(from, to, boxes[id], 0.0)) {
                EXPECT_TRUE(reported) << "box " << id << " missed";
            } else if (reported) {
                EXPECT_TRUE(segment_meets(from, to, boxes[id], box_tolerance(boxes[id]))) << "box " << id;
            }
        }
    }
}

// More boxes on one segment than a query keeps track of on its own: still each once; and a
// visitor that answers false ends the query.
TEST(spatialhash_t, segment_queries_through_crowds_and_stopped_early)
{
    engine_guard_t guard;
    spatialhash_t hash(200.0f, 8.0f, 4, 3.0f);
    constexpr size_t count = 700;
    for (size_t id = 1; id <= count; ++id) {
        const f32 x = static_cast<f32>(id) * 3.0f;
        const box_t b{{x, -1.0f, -1.0f}, {x + 1.0f, 1.0f, 1.0f}};
        ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max));
    }
    const f32 from[3] = {0.0f, 0.0f, 0.0f}, to[3] = {3000.0f, 0.5f, 0.0f};
    std::vector<size_t> got;
    EXPECT_EQ(hash.query_segment(from, to, collect, &got), static_cast<i32>(count));
    std::sort(got.begin(), got.end());
    std::vector<size_t> all(count);
    for (size_t i = 0; i < count; ++i) all[i] = i + 1;
    EXPECT_EQ(got, all);

    int calls = 0;
    auto stop_at_third = [](void*, void* user) { return ++*static_cast<int*>(user) < 3; };
    EXPECT_EQ(hash.query_segment(from, to, stop_at_third, &calls), 3);
    EXPECT_EQ(calls, 3);
    const f32 nan_end[3] = {std::nanf(""), 0.0f, 0.0f};
    EXPECT_EQ(hash.query_segment(from, nan_end, collect, &got), 0);
}

namespace {

// A nearest-entry search over the walk: each box visited lowers the reach to the nearest
// entry fraction seen so far.
struct nearest_entry_t {
    const std::vector<box_t>* boxes;
    const f32* from;
    const f32* to;
    f32 reach = 1.0f;            // what the walk reads
    double nearest = 2.0;        // nearest entry fraction seen; 2 for none
    std::vector<size_t> seen;    // ids visited
};

bool visit_nearest(void* data, void* user)
{
    auto* n = static_cast<nearest_entry_t*>(user);
    const size_t id = id_of(data);
    n->seen.push_back(id);
    double entry;
    if (segment_enters(n->from, n->to, (*n->boxes)[id], 0.0, &entry) && entry < n->nearest) {
        n->nearest = entry;
        n->reach = std::nextafter(static_cast<f32>(entry), 2.0f);
    }
    return true;
}

}  // namespace

// The walk that ends at the reach finds the nearest box entry a brute force finds, on a dense
// field where boxes span several cells, lie on cell borders or fill a level of their own, for
// segments of every length, along cell borders and from cell corners; and it visits fewer
// boxes than the whole walk.
TEST(spatialhash_t, segment_walk_to_a_reach_finds_the_nearest_box)
{
    engine_guard_t guard;
    spatialhash_t hash(200.0f, 8.0f, 4, 3.0f);
    std::mt19937 rng(5);
    std::uniform_real_distribution<f32> centre(-2000.0f, 2000.0f), height(-300.0f, 300.0f), unit(0.0f, 1.0f);
    const f32 sizes[] = {0.0f, 30.0f, 180.0f, 560.0f, 2500.0f};   // up to three cells, then level 1
    std::vector<box_t> boxes(1);
    for (size_t id = 1; id <= 1500; ++id) {
        box_t b;
        const f32 top = sizes[rng() % 5];
        for (int k = 0; k < 3; ++k) {
            const f32 c = k == 1 ? height(rng) : centre(rng);
            const f32 size = top * unit(rng);
            b.min[k] = c - 0.5f * size;
            b.max[k] = c + 0.5f * size;
            // Every fourth box has a face on a cell border.
            if (id % 4 == 0 && k == static_cast<int>(id / 4 % 3)) {
                b.min[k] = std::round(b.min[k] / 200.0f) * 200.0f;
                b.max[k] = std::max(b.max[k], b.min[k]);
            }
        }
        if (id == 1500) b = box_t{{-1e7f, -400.0f, -1e7f}, {1e7f, -390.0f, 1e7f}};   // no level holds it
        boxes.push_back(b);
        ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max)) << "box " << id;
    }
    size_t walked_to_reach = 0, walked_whole = 0;
    std::uniform_real_distribution<f32> len(0.0f, 1.0f);
    for (int i = 0; i < 800; ++i) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        f32 from[3], to[3];
        const f32 most = i % 4 == 0 ? 6000.0f : i % 4 == 1 ? 2000.0f : i % 4 == 2 ? 600.0f : 100.0f;
        for (int k = 0; k < 3; ++k) {
            from[k] = k == 1 ? height(rng) : centre(rng);
            to[k] = from[k] + (len(rng) * 2.0f - 1.0f) * most;
        }
        if (i % 5 == 0) {   // along a cell border: two coordinates on border planes, held
            const int along = i / 5 % 3;
            for (int k = 0; k < 3; ++k)
                if (k != along) from[k] = to[k] = std::round(from[k] / 200.0f) * 200.0f;
        } else if (i % 5 == 1) {   // from a cell corner
            for (int k = 0; k < 3; ++k) from[k] = std::round(from[k] / 200.0f) * 200.0f;
        }
        double expected = 2.0;
        for (size_t id = 1; id < boxes.size(); ++id) {
            double entry;
            if (segment_enters(from, to, boxes[id], 0.0, &entry)) expected = std::min(expected, entry);
        }
        nearest_entry_t n{&boxes, from, to, 1.0f, 2.0, {}};
        const i32 visited = hash.query_segment(from, to, visit_nearest, &n, &n.reach);
        EXPECT_EQ(static_cast<size_t>(visited), n.seen.size());
        EXPECT_EQ(n.nearest, expected);
        std::sort(n.seen.begin(), n.seen.end());
        EXPECT_EQ(std::adjacent_find(n.seen.begin(), n.seen.end()), n.seen.end()) << "a box reported twice";
        walked_to_reach += n.seen.size();
        std::vector<size_t> all;
        walked_whole += static_cast<size_t>(hash.query_segment(from, to, collect, &all));
    }
    EXPECT_LT(4 * walked_to_reach, 3 * walked_whole);
}

// Bodies of a crowd that turn in place and drift: each is filed by a loose box (its cells) and
// held by a close box inside it, as the physics files its bodies. A twin hash gets the same
// calls with the loose boxes alone. Every box query and segment walk then meets exactly the
// bodies whose held box it meets, in the order the twin meets them: the held box leaves out,
// it never reorders.
TEST(spatialhash_t, held_boxes_leave_out_what_they_do_not_hold_and_keep_the_order)
{
    engine_guard_t guard;
    spatialhash_t hash(50.0f, 8.0f, 4, 3.0f), twin(50.0f, 8.0f, 4, 3.0f);
    std::mt19937 rng(91);
    std::uniform_real_distribution<f32> place(-120.0f, 120.0f), step(-2.0f, 2.0f), unit(0.0f, 1.0f);
    world_t loose, held;   // the boxes of the cells, and the held boxes within them
    loose.boxes.resize(1);
    loose.alive.push_back(false);
    for (size_t id = 1; id <= 160; ++id) {
        box_t b;
        for (int k = 0; k < 3; ++k) {
            const f32 c = place(rng), h = 3.0f + 6.0f * unit(rng);
            b.min[k] = c - h;
            b.max[k] = c + h;
        }
        loose.boxes.push_back(b);
        loose.alive.push_back(true);
        ASSERT_TRUE(hash.insert(ptr(id), b.min, b.max));
        ASSERT_TRUE(twin.insert(ptr(id), b.min, b.max));
    }
    held = loose;
    // A held box part of its loose box, some reaching past it (the hash clips them).
    auto shrink = [&](size_t id) {
        const box_t& l = loose.boxes[id];
        box_t h;
        for (int k = 0; k < 3; ++k) {
            const f32 c = 0.5f * (l.min[k] + l.max[k]), half = 0.5f * (l.max[k] - l.min[k]);
            const f32 off = half * (unit(rng) - 0.5f), part = half * (0.2f + 0.9f * unit(rng));
            h.min[k] = c + off - part;
            h.max[k] = c + off + part;
        }
        return h;
    };
    auto clipped = [&](size_t id, const box_t& h) {
        const box_t& l = loose.boxes[id];
        box_t c;
        for (int k = 0; k < 3; ++k) {
            c.min[k] = std::clamp(h.min[k], l.min[k], l.max[k]);
            c.max[k] = std::clamp(h.max[k], c.min[k], l.max[k]);
        }
        return c;
    };
    const box_t any = loose.boxes[1];
    EXPECT_FALSE(hash.hold(ptr(999), any.min, any.max, 0.0f)) << "not registered";
    const box_t inside_out = {{1, 1, 1}, {0, 0, 0}};
    EXPECT_FALSE(hash.hold(ptr(1), inside_out.min, inside_out.max, 0.0f)) << "a bad box";
    EXPECT_FALSE(hash.update(ptr(1), any.min, any.max, inside_out.min, inside_out.max)) << "a bad held box";
    size_t alone_seen = 0;
    for (int round = 0; round < 8; ++round) {
        for (size_t id = 1; id < loose.boxes.size(); ++id) {
            const u32 what = rng() % 3;
            if (what == 0) {   // drifts: new cells and a held box
                box_t& l = loose.boxes[id];
                const f32 d[3] = {step(rng) * 8.0f, step(rng), step(rng) * 8.0f};
                for (int k = 0; k < 3; ++k) {
                    l.min[k] += d[k];
                    l.max[k] += d[k];
                }
                const box_t h = shrink(id);
                ASSERT_TRUE(hash.update(ptr(id), l.min, l.max, h.min, h.max));
                ASSERT_TRUE(twin.update(ptr(id), l.min, l.max));
                held.boxes[id] = clipped(id, h);
            } else if (what == 1) {   // turns: the same cells; the held box kept while it holds
                box_t h = shrink(id);
                const f32 slack = rng() % 2 ? 0.0f : 1.5f;
                ASSERT_TRUE(hash.hold(ptr(id), h.min, h.max, slack));
                const box_t need = clipped(id, h);
                const box_t& was = held.boxes[id];
                bool holds = true;
                for (int k = 0; k < 3; ++k) holds = holds && was.min[k] <= need.min[k] && was.max[k] >= need.max[k];
                if (!holds) {
                    for (int k = 0; k < 3; ++k) {
                        h.min[k] -= slack;
                        h.max[k] += slack;
                    }
                    held.boxes[id] = clipped(id, h);
                }
            }
        }
        for (int i = 0; i < 30; ++i) {
            box_t q;
            for (int k = 0; k < 3; ++k) {
                const f32 c = place(rng), h = 2.0f + 40.0f * unit(rng);
                q.min[k] = c - h;
                q.max[k] = c + h;
            }
            std::vector<size_t> got, order;
            (void)hash.query(q.min, q.max, collect, &got);
            (void)twin.query(q.min, q.max, collect, &order);
            std::vector<size_t> expect;   // the twin's order, less what the held boxes leave out
            for (const size_t id : order)
                if (overlap(held.boxes[id], q)) expect.push_back(id);
            ASSERT_EQ(got, expect) << "round " << round << " query " << i;
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, brute_force(held, q)) << "round " << round << " query " << i;

            const f32 from[3] = {q.min[0], q.min[1], q.max[2]}, to[3] = {q.max[0], q.max[1], q.min[2]};
            std::vector<size_t> walked, walked_twin;
            (void)hash.query_segment(from, to, collect, &walked);
            (void)twin.query_segment(from, to, collect, &walked_twin);
            std::vector<size_t> kept;   // the twin's walk, less what the held boxes leave out
            for (const size_t id : walked_twin)
                if (segment_meets(from, to, held.boxes[id], 0.0)) kept.push_back(id);
            // A box the segment passes within the walk's tolerance may come too, in its place.
            std::vector<size_t> got_exact;
            for (const size_t id : walked)
                if (segment_meets(from, to, held.boxes[id], 0.0)) got_exact.push_back(id);
            ASSERT_EQ(got_exact, kept) << "round " << round << " query " << i;
            for (const size_t id : walked)
                ASSERT_TRUE(segment_meets(from, to, held.boxes[id], 0.1)) << "body " << id << " met by its loose box only";
        }
        // Whether a box is met alone follows its held box and the others'.
        SCOPED_TRACE("round " + std::to_string(round));
        alone_seen += expect_alone_agrees(hash, held);
    }
    EXPECT_GT(alone_seen, 0u);
}
