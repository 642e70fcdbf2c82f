// Model parts queued without a world: through a behaviour instance into the table's queues, each
// part with its queue's own copy of the world matrix, drawn with the part's real counts.
#include "module/model_parts.h"

#include <cstdio>
#include <string>
#include <vector>

#include "module/render_queues.h"
#include "platform/host/gfx_devices.h"
#include "tests/render/pba_fixture.h"
#include "tests/support/counting_shader.h"
#include "tests/support/gfx_target.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

namespace {

class model_parts_t : public pba_fixture_t {
protected:
    c_item_t* inst_item = nullptr;   // one reference
    queue_table_t* table = nullptr;  // "default", the module's

    void SetUp() override
    {
        pba_fixture_t::SetUp();
        ASSERT_TRUE(render_queues_init());
        ASSERT_EQ(shader_instances_init(), 33);
        table = gfx_table_find("default");
        ASSERT_TRUE(counting_shader_setup("lit", fb()));   // the shader of the "model" instance
        // The demo model's own material paths name no materials: its parts draw with the fallback.
        write_file("/materials/builtin/notfound.mat", "material { shader = \"model\" }");
        write_file("/models/deer.pba", pba_text("features { \"posture\" { \"stand\" } }",
                                                "behaviors { \"stand\" { channels { \"c\" { 0 anim { anim : \"wave\" } } } } }"));
        inst_item = pba_inst_create("/models/deer.pba", 0, nullptr, nullptr, 1);
        ASSERT_NE(inst_item, nullptr);
    }
    void TearDown() override
    {
        if (inst_item) host->ci_dec_refs(inst_item);
        render_queues_free();
        (void)gfx_shutdown_shaders(3, fb());
        gfx_shader_clear();
        gfx_shader_inst_clear();
        gfx_camera_reset();
        pba_fixture_t::TearDown();
    }
    gfx_fbuffer_t* fb() { return reinterpret_cast<gfx_fbuffer_t*>(this); }   // any frame buffer handle
    psm_t* model() const { return static_cast<pba_inst_t*>(inst_item->data)->psm(); }
};

const f32 placed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};

TEST_F(model_parts_t, an_instances_visible_parts_reach_their_queue_with_the_world_matrix_and_real_counts)
{
    // The fallback material the instance maps at its first draw is held here, so that the
    // blocks counted below are the queues' and the parts'.
    c_item_t* fallback = host->mm_map("/materials/builtin/notfound.mat", 0);
    const i64 blocks = host_memory_live_blocks();
    gfx_world_load(placed);
    struct row_t { const char* name; i32 hidden; i32 queued; };
    const row_t rows[] = {{"both_parts", -1, 2}, {"arm_hidden", 1, 1}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.hidden >= 0) host->psm_part_set_visible(model(), r.hidden, 0);
        EXPECT_EQ(queue_instance_model_in_table(table, inst_item), r.queued);
        r_queue_t* solid = gfx_queue_find(table, "solid");
        ASSERT_EQ(solid->count, r.queued);
        for (const r_proto_t* p = solid->head; p; p = p->next) {
            ASSERT_NE(p->world, nullptr);
            EXPECT_EQ(p->world[12], 7.0f);
            EXPECT_EQ(p->world[14], 9.0f);
        }
        if (r.queued == 2) {
            EXPECT_NE(solid->head->world, solid->tail->world);   // the queue's own copies
        }
        // Each part is drawn at its own copy of the instance's placement.
        std::vector<std::string> expected;
        for (const r_proto_t* p = solid->head; p; p = p->next) {
            char line[96];
            std::snprintf(line, sizeof line, "gfx_matrix_load(0, 1, %.1f %.1f %.1f)", p->world[12], p->world[13],
                          p->world[14]);
            expected.emplace_back(line);
            expected.emplace_back("gfx_draw(0, 8, 36)");
        }
        host_gfx_clear_calls();
        EXPECT_EQ(gfx_queue_render(nullptr, solid, 0), r.queued);
        EXPECT_EQ(calls_starting(), expected);
        gfx_queue_flush(solid);
        EXPECT_EQ(gfx_live_protos(), 0);
    }
    // The matrix block stays with the queue for the next frame, the parts' packets and parked
    // prototypes with the instance (two parts, two packets and a prototype each), the other
    // prototypes' blocks for the next frame's parts while the table lives; the rest is gone.
    gfx_proto_trim();
    EXPECT_EQ(host_memory_live_blocks(), blocks + 1 + 4 + 2);
    if (fallback) host->ci_dec_refs(fallback);
}

TEST_F(model_parts_t, nothing_is_queued_without_a_resident_model_or_a_queue_that_takes_the_part)
{
    queue_table_t* preview = gfx_table_alloc("preview");   // no "solid" queue
    r_queue_t* translucent = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(preview, translucent, "translucent", 0));
    c_item_t* missing = host->mm_map("/models/missing.psx", 0);
    struct row_t { const char* name; queue_table_t* table; c_item_t* instance; c_item_t* model; };
    const row_t rows[] = {
        {"no_instance", table, nullptr, nullptr},
        {"model_not_resident", table, nullptr, missing},
        {"no_solid_queue", preview, inst_item, nullptr},
        {"no_table", nullptr, inst_item, nullptr},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const i32 queued = r.model ? queue_model_parts_in_table(r.table, r.model)
                                   : queue_instance_model_in_table(r.table, r.instance);
        EXPECT_EQ(queued, 0);
        EXPECT_EQ(gfx_live_protos(), 0);
    }
    EXPECT_EQ(translucent->count, 0);
    if (missing) host->ci_dec_refs(missing);
    EXPECT_TRUE(gfx_queue_unregister(preview, translucent));
    EXPECT_TRUE(gfx_queue_free(translucent));
    gfx_table_free(preview);
}

}  // namespace
