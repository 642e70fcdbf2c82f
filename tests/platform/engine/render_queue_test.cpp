// The queued renderer's objects: tables and queues, shader instances and their flags,
// prototypes with counts, sorting and the draws a queue makes.
#include "tolv/render_queue.h"
#include "tolv/engine.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"
#include "tests/support/counting_shader.h"

namespace {

class render_queue_t : public host_fixture_t {
protected:
    c_item_t* material = nullptr;   // what the "model" parts draw with
    gfx_fbuffer_t* fb() { return reinterpret_cast<gfx_fbuffer_t*>(this); }   // any frame buffer handle

    void TearDown() override
    {
        if (material) tw_ci_dec_refs(material);
        (void)gfx_shutdown_shaders(gfx_shader_path(), fb());
        gfx_shader_inst_clear();
        gfx_shader_clear();
        host_fixture_t::TearDown();
    }
    // The "model" instance drawn by the counting "lit" shader on path 3, and a material for its parts.
    void draw_models()
    {
        ASSERT_TRUE(gfx_shader_inst_register("model", "lit", "solid", nullptr, nullptr));
        ASSERT_TRUE(counting_shader_setup("lit", fb()));
        material = counting_material();
    }
    r_proto_t* model_part(i32 vertices, i32 indices)
    {
        r_proto_t* p = gfx_proto_alloc(gfx_shader_inst_find("model"), vertices, indices);
        gfx_proto_set_material(p, material);
        return p;
    }
};

TEST_F(render_queue_t, a_registered_queue_is_refused_freeing_until_unregistered)
{
    queue_table_t* table = gfx_table_alloc("test");
    ASSERT_NE(table, nullptr);
    r_queue_t* a = gfx_queue_alloc();
    r_queue_t* b = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, a, "solid", 0));
    EXPECT_FALSE(gfx_queue_register(table, b, "SOLID", 0));   // names compare without case
    ASSERT_TRUE(gfx_queue_register(table, b, "decal", 0));
    EXPECT_EQ(gfx_table_find("TEST"), table);
    EXPECT_EQ(gfx_queue_find(table, "decal"), b);
    EXPECT_FALSE(gfx_queue_free(a));
    EXPECT_TRUE(gfx_queue_unregister(table, a));
    EXPECT_TRUE(gfx_queue_free(a));
    EXPECT_TRUE(gfx_queue_unregister(table, b));
    EXPECT_TRUE(gfx_queue_free(b));
    gfx_table_free(table);
    EXPECT_EQ(gfx_table_find("test"), nullptr);
}

TEST_F(render_queue_t, shader_instances_name_their_queue_and_flags)
{
    EXPECT_TRUE(gfx_shader_inst_register("flare", "unlit_blob", "translucent", "blend_oneone two_sided", nullptr));
    const r_shader_inst_t* flare = gfx_shader_inst_find("FLARE");
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->flags, gfx_inst_blend_oneone | gfx_inst_two_sided);
    EXPECT_STREQ(flare->queue, "translucent");
    EXPECT_FALSE(gfx_shader_inst_register("flare", "unlit", "solid", nullptr, nullptr));
    EXPECT_FALSE(gfx_shader_inst_register("odd", "unlit", "solid", "two_sided sparkly", nullptr));
    EXPECT_EQ(log_count(msg_error, "[gfx] shader instance odd has unknown flags (two_sided sparkly)"), 1);
    EXPECT_EQ(gfx_shader_inst_count(), 1);
}

TEST_F(render_queue_t, a_queue_draws_its_prototypes_sorted_and_drops_them_at_flush)
{
    draw_models();
    queue_table_t* table = gfx_table_alloc("default");
    r_queue_t* solid = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, solid, "solid", 0));
    // Material keys 3, 1, 3, 2: the sort keeps equal keys in insertion order.
    const u32 keys[] = {3, 1, 3, 2};
    for (i32 i = 0; i < 4; ++i) {
        r_proto_t* p = model_part(10 + i, 30);
        p->sort_key = keys[i];
        r_queue_t* q = gfx_queue_peek(table, p);
        ASSERT_EQ(q, solid);
        ASSERT_TRUE(gfx_queue_insert(q, p));
        EXPECT_EQ(gfx_proto_release(p), 1);   // the queue's reference is left
    }
    solid->qsort(&gfx_plain_material_compare);
    host_gfx_clear_calls();
    EXPECT_EQ(gfx_queue_render(nullptr, solid, 0), 4);
    std::vector<std::string> draws;
    for (i32 i = 0; i < host_gfx_call_count(); ++i) draws.push_back(host_gfx_call(i));
    EXPECT_EQ(draws, (std::vector<std::string>{"gfx_draw(0, 11, 30)", "gfx_draw(0, 13, 30)", "gfx_draw(0, 10, 30)",
                                               "gfx_draw(0, 12, 30)"}));
    EXPECT_EQ(host_gfx_stat(gfx_stat_triangles), 40u);
    gfx_queue_flush(solid);
    EXPECT_EQ(gfx_live_protos(), 0);
    EXPECT_TRUE(gfx_queue_unregister(table, solid));
    EXPECT_TRUE(gfx_queue_free(solid));
    gfx_table_free(table);
}

// The plain material order and any other comparison give the stable order of the keys, whatever
// their number and pattern: few keys interleaved, more keys than the sort deals to lists of their
// own (the rest sorted with what was dealt), keys already in order, one part, none different.
TEST_F(render_queue_t, a_queue_sorts_stably_by_any_number_of_keys)
{
    struct sort_case_t {
        const char* name;
        i32 count;
        u32 (*key)(i32 i);
    };
    const sort_case_t cases[] = {
        {"few keys interleaved", 400, [](i32 i) { return static_cast<u32>(i * 7 % 5); }},
        {"32 keys falling", 200, [](i32 i) { return static_cast<u32>(31 - i % 32); }},
        {"33 keys falling", 200, [](i32 i) { return static_cast<u32>(32 - i % 33); }},
        {"few keys, then many", 300, [](i32 i) { return static_cast<u32>(i < 100 ? i % 3 * 50 : 299 - i); }},
        {"keys in order", 100, [](i32 i) { return static_cast<u32>(i / 10); }},
        {"one part", 1, [](i32) { return 7u; }},
        {"one key", 50, [](i32) { return 0xFFFFFFFFu; }},
    };
    i32 (*const other_compare)(const r_proto_t*, const r_proto_t*) = [](const r_proto_t* a, const r_proto_t* b) {
        return gfx_plain_material_compare(a, b);
    };
    for (const sort_case_t& c : cases) {
        for (const auto compare : {&gfx_plain_material_compare, other_compare}) {
            SCOPED_TRACE(std::string(c.name) + (compare == other_compare ? ", other comparison" : ""));
            r_queue_t* queue = gfx_queue_alloc();
            std::vector<std::pair<u32, i32>> expected;   // key, then the part's number (its vertex count)
            for (i32 i = 0; i < c.count; ++i) {
                r_proto_t* p = gfx_proto_alloc(nullptr, i + 1, 0);
                p->sort_key = c.key(i);
                expected.emplace_back(p->sort_key, i + 1);
                ASSERT_TRUE(gfx_queue_insert(queue, p));
                (void)gfx_proto_release(p);
            }
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            queue->qsort(compare);
            r_proto_t* extra = gfx_proto_alloc(nullptr, 0, 0);   // appended after the sort: the tail holds
            ASSERT_TRUE(gfx_queue_insert(queue, extra));
            (void)gfx_proto_release(extra);
            std::vector<std::pair<u32, i32>> sorted;
            for (const r_proto_t* p = queue->head; p && p != extra; p = p->next) sorted.emplace_back(p->sort_key, p->vertices);
            EXPECT_EQ(sorted, expected);
            EXPECT_EQ(queue->tail, extra);
            EXPECT_EQ(extra->next, nullptr);
            EXPECT_TRUE(gfx_queue_free(queue));
        }
    }
    EXPECT_EQ(gfx_live_protos(), 0);
}

// A mesh that grows between frames, read through packet accessors: the owner is the mesh.
struct grown_mesh_t {
    u32 vertices;
    u32 indices;
};
u32 mesh_vertices(const r_packet_t* p) { return static_cast<const grown_mesh_t*>(p->owner)->vertices; }
u32 mesh_indices(const r_packet_t* p) { return static_cast<const grown_mesh_t*>(p->owner)->indices; }
const r_packet_desc_t mesh_vpd = {"test_vpd", {{0x01000306u, nullptr}}, &mesh_vertices, nullptr};
const r_packet_desc_t mesh_ipd = {"test_ipd", {{0x01000103u, nullptr}}, &mesh_indices, nullptr};

// A prototype with packets draws the counts its packets answer at the draw, not the ones it was
// allocated with, and nothing once they answer none; it holds a count on each packet, and the
// last holder's drop frees it.
TEST_F(render_queue_t, a_prototype_draws_the_counts_its_packets_answer_and_frees_them_last)
{
    draw_models();
    queue_table_t* table = gfx_table_alloc("default");
    r_queue_t* solid = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, solid, "solid", 0));
    const i64 blocks = host_memory_live_blocks();
    grown_mesh_t mesh{4, 6};
    r_packet_t* vp = tolv_host()->gfx_alloc_packet(&mesh_vpd, &mesh);
    r_packet_t* ip = tolv_host()->gfx_alloc_packet(&mesh_ipd, &mesh);
    ASSERT_NE(vp, nullptr);
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(vp->refs, 1);
    r_proto_t* p = model_part(0, 0);
    ASSERT_TRUE(p->set_vpacket(0, vp));
    p->set_ipacket(ip);
    EXPECT_FALSE(p->set_vpacket(gfx_proto_streams, vp));
    EXPECT_EQ(log_count(msg_error, "[gfx] no vertex stream 4 (0-3)"), 1);
    EXPECT_EQ(vp->refs, 2);
    EXPECT_EQ(p->vertices, 4);
    // The creator drops its own counts: the prototype keeps the packets alive.
    --vp->refs;
    --ip->refs;
    ASSERT_TRUE(gfx_queue_insert(solid, p));
    EXPECT_EQ(gfx_proto_release(p), 1);
    mesh = {9, 21};   // the mesh grew after it was queued
    host_gfx_clear_calls();
    EXPECT_EQ(gfx_queue_render(nullptr, solid, 0), 1);
    ASSERT_EQ(host_gfx_call_count(), 1);
    EXPECT_STREQ(host_gfx_call(0), "gfx_draw(0, 9, 21)");
    // Emptied before the next render (its owner let it go): nothing is drawn or counted.
    mesh = {0, 0};
    host_gfx_clear_calls();
    EXPECT_EQ(gfx_queue_render(nullptr, solid, 0), 0);
    EXPECT_EQ(host_gfx_call_count(), 0);
    EXPECT_EQ(host_memory_live_blocks(), blocks + 3);   // two packets, the prototype
    gfx_queue_flush(solid);
    EXPECT_EQ(host_memory_live_blocks(), blocks + 1);   // the prototype's block, kept for the next
    gfx_proto_trim();
    EXPECT_EQ(host_memory_live_blocks(), blocks);
    EXPECT_TRUE(gfx_queue_unregister(table, solid));
    EXPECT_TRUE(gfx_queue_free(solid));
    gfx_table_free(table);
}

// A frame of as many prototypes as a herd of 200 animals and the valley's plants queue (some
// 1,700) takes the next frame's from those the last one let go: the host is asked for none.
TEST_F(render_queue_t, a_large_frame_of_prototypes_asks_the_host_for_none_the_next_frame)
{
    draw_models();
    queue_table_t* table = gfx_table_alloc("default");
    r_queue_t* solid = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, solid, "solid", 0));
    constexpr i32 frame_protos = 2000;
    i64 second_frame = -1;
    for (int frame = 0; frame < 2; ++frame) {
        const i64 before = host_memory_allocations();
        for (i32 i = 0; i < frame_protos; ++i) {
            r_proto_t* p = model_part(3, 3);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(gfx_queue_insert(solid, p));
            EXPECT_EQ(gfx_proto_release(p), 1);
        }
        gfx_queue_flush(solid);
        second_frame = host_memory_allocations() - before;
    }
    EXPECT_EQ(second_frame, 0);
    EXPECT_EQ(gfx_live_protos(), 0);
    EXPECT_TRUE(gfx_queue_unregister(table, solid));
    EXPECT_TRUE(gfx_queue_free(solid));
    gfx_table_free(table);
}

// A state driver that switches texture-coordinate generation on for unit 1, s and t.
void texgen_on_unit_1(gfx_fbuffer_t* context, const r_proto_t*)
{
    tolv_host()->gfx_texgen(context, 1, 0, 0);
    tolv_host()->gfx_texgen(context, 1, 1, 0);
}
const r_state_drv_t texgen_drv = {"test_state_drv", &texgen_on_unit_1};
const r_state_drv_t empty_drv = {"empty_state_drv", nullptr};

// The driver runs before its own prototype's draw and not for the others; a prototype with
// nothing to draw runs no driver; a driver without a function sets nothing.
TEST_F(render_queue_t, a_state_driver_sets_its_state_right_before_its_prototype_is_drawn)
{
    draw_models();
    queue_table_t* table = gfx_table_alloc("default");
    r_queue_t* solid = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, solid, "solid", 0));
    const r_state_drv_t* drivers[] = {nullptr, &texgen_drv, &empty_drv, &texgen_drv};
    const i32 vertices[] = {3, 6, 9, 0};
    for (i32 i = 0; i < 4; ++i) {
        r_proto_t* p = model_part(vertices[i], 3);
        p->set_state_drv(drivers[i]);
        ASSERT_TRUE(gfx_queue_insert(solid, p));
        EXPECT_EQ(gfx_proto_release(p), 1);
    }
    host_gfx_clear_calls();
    EXPECT_EQ(gfx_queue_render(nullptr, solid, 0), 3);
    std::vector<std::string> calls;
    for (i32 i = 0; i < host_gfx_call_count(); ++i) calls.push_back(host_gfx_call(i));
    EXPECT_EQ(calls, (std::vector<std::string>{"gfx_draw(0, 3, 3)", "gfx_texgen(0, 1, 0, 0)",
                                               "gfx_texgen(0, 1, 1, 0)", "gfx_draw(0, 6, 3)",
                                               "gfx_draw(0, 9, 3)"}));
    gfx_queue_flush(solid);
    EXPECT_EQ(gfx_live_protos(), 0);
    EXPECT_TRUE(gfx_queue_unregister(table, solid));
    EXPECT_TRUE(gfx_queue_free(solid));
    gfx_table_free(table);
}

TEST_F(render_queue_t, a_packet_without_a_descriptor_is_refused)
{
    EXPECT_EQ(tolv_host()->gfx_alloc_packet(nullptr, this), nullptr);
    EXPECT_EQ(log_count(msg_error, "[gfx] packet refused (no descriptor)"), 1);
}

TEST_F(render_queue_t, one_path_of_shaders_at_a_time)
{
    gfx_fbuffer_t* fb = this->fb();
    EXPECT_TRUE(gfx_init_shaders(3, fb));
    EXPECT_FALSE(gfx_init_shaders(5, fb));
    EXPECT_FALSE(gfx_shutdown_shaders(5, fb));
    EXPECT_EQ(gfx_shader_path(), 3);
    EXPECT_TRUE(gfx_shutdown_shaders(3, fb));
    EXPECT_EQ(gfx_shader_path(), 0);
}

// A shader that records what the registry asks of it.
std::vector<std::string> shader_calls;
void record_init(i32 path, void*) { shader_calls.push_back("init " + std::to_string(path)); }
void record_shutdown(i32 path) { shader_calls.push_back("shutdown " + std::to_string(path)); }
bool record_dispatch(i32 path, void*, void* proto, u32 extra)
{
    shader_calls.push_back("dispatch " + std::to_string(path) + " " +
                           std::to_string(static_cast<r_proto_t*>(proto)->vertices) + " " + std::to_string(extra));
    return true;
}
const r_shader_t recorder = {"recorder", "records", nullptr, &record_init, &record_shutdown, &record_dispatch};
const r_shader_t late = {"late", "registered while a path is set up", nullptr, &record_init, &record_shutdown, nullptr};

// Shaders are set up with each path; a queue hands a prototype with a material to its shader's
// dispatch with the instance's flags as extra bits, and skips one without a material.
TEST_F(render_queue_t, shaders_follow_the_path_and_draw_the_prototypes_with_a_material)
{
    shader_calls.clear();
    gfx_fbuffer_t* fb = this->fb();
    ASSERT_TRUE(gfx_shader_register(&recorder));
    EXPECT_FALSE(gfx_shader_register(&recorder));
    EXPECT_EQ(log_count(msg_error, "[gfx] shader recorder already registered"), 1);
    ASSERT_TRUE(gfx_init_shaders(3, fb));
    ASSERT_TRUE(gfx_shader_register(&late));   // set up at once
    EXPECT_EQ(gfx_shader_find("RECORDER")->dispatch, &record_dispatch);

    ASSERT_TRUE(gfx_shader_inst_register("flare", "recorder", "solid", "two_sided depth_offset", nullptr));
    queue_table_t* table = gfx_table_alloc("default");
    r_queue_t* solid = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, solid, "solid", 0));
    static u32 data = 0;
    c_item_t* material = tw_mm_sys_get_new_anitem(nullptr, &data);
    for (i32 vertices : {4, 5}) {
        r_proto_t* p = gfx_proto_alloc(gfx_shader_inst_find("flare"), vertices, 6);
        if (vertices == 4) gfx_proto_set_material(p, material);
        ASSERT_TRUE(gfx_queue_insert(solid, p));
        (void)gfx_proto_release(p);
    }
    EXPECT_EQ(material->refs, 2);   // the test's and the prototype's
    host_gfx_clear_calls();
    EXPECT_EQ(gfx_queue_render(fb, solid, 0), 1);
    EXPECT_EQ(host_gfx_find_call("gfx_draw(", 0), -1);   // nothing drawn without a shader
    gfx_queue_flush(solid);
    EXPECT_EQ(material->refs, 1);
    EXPECT_EQ(tw_ci_dec_refs(material), 0);

    EXPECT_TRUE(gfx_shutdown_shaders(3, fb));
    ASSERT_TRUE(gfx_init_shaders(5, fb));
    gfx_shader_clear();   // shuts down on the path set up, then forgets
    EXPECT_EQ(gfx_shader_count(), 0);
    EXPECT_TRUE(gfx_shutdown_shaders(5, fb));
    EXPECT_EQ(shader_calls, (std::vector<std::string>{"init 3", "init 3", "dispatch 3 4 65", "shutdown 3",
                                                      "shutdown 3", "init 5", "init 5", "shutdown 5", "shutdown 5"}));
    EXPECT_TRUE(gfx_queue_unregister(table, solid));
    EXPECT_TRUE(gfx_queue_free(solid));
    gfx_table_free(table);
}

}  // namespace

namespace {

// A prototype no shader can draw is skipped, not drawn with whatever streams the last draw left:
// reported once for its instance and reason however often it is queued, while the parts that
// can be drawn still are.
TEST_F(render_queue_t, a_prototype_no_shader_can_draw_is_skipped_and_reported_once)
{
    ASSERT_TRUE(gfx_shader_inst_register("odd", "nowhere", "solid", nullptr, nullptr));
    draw_models();
    queue_table_t* table = gfx_table_alloc("default");
    r_queue_t* solid = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, solid, "solid", 0));
    struct row_t { const char* name; const char* instance; bool material; const char* message; };
    const row_t rows[] = {
        {"no_instance", nullptr, true,
         "[gfx] render queue solid: prototype of no instance (shader none) skipped: it has no shader instance"},
        {"shader_not_registered", "odd", true,
         "[gfx] render queue solid: prototype of odd (shader nowhere) skipped: its shader is not registered"},
        {"no_material", "model", false,
         "[gfx] render queue solid: prototype of model (shader lit) skipped: it has no material"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        for (i32 frame = 0; frame < 2; ++frame) {
            r_proto_t* drawable = model_part(3, 3);
            r_proto_t* p = gfx_proto_alloc(r.instance ? gfx_shader_inst_find(r.instance) : nullptr, 5, 6);
            if (r.material) gfx_proto_set_material(p, material);
            for (r_proto_t* q : {p, drawable}) {
                ASSERT_TRUE(gfx_queue_insert(solid, q));
                (void)gfx_proto_release(q);
            }
            host_gfx_clear_calls();
            EXPECT_EQ(gfx_queue_render(nullptr, solid, 0), 1);
            ASSERT_EQ(host_gfx_call_count(), 1);
            EXPECT_STREQ(host_gfx_call(0), "gfx_draw(0, 3, 3)");
            gfx_queue_flush(solid);
        }
        EXPECT_EQ(log_count(msg_error, r.message), 1);
    }
    // Without a path set up nothing is drawn, and that too is told once.
    ASSERT_TRUE(gfx_shutdown_shaders(3, fb()));
    for (i32 frame = 0; frame < 2; ++frame) {
        r_proto_t* p = model_part(3, 3);
        ASSERT_TRUE(gfx_queue_insert(solid, p));
        (void)gfx_proto_release(p);
        EXPECT_EQ(gfx_queue_render(nullptr, solid, 0), 0);
        gfx_queue_flush(solid);
    }
    EXPECT_EQ(log_count(msg_error, "[gfx] render queue solid: prototype of model (shader lit) skipped: no rendering "
                                   "path has its shaders set up"),
              1);
    EXPECT_EQ(gfx_live_protos(), 0);
    EXPECT_TRUE(gfx_queue_unregister(table, solid));
    EXPECT_TRUE(gfx_queue_free(solid));
    gfx_table_free(table);
}

}  // namespace
