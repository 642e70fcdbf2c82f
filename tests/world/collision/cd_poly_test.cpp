// The render packets of a plant generator's polygon buffer: they read the buffer as it is when
// drawn, and a prototype drawing them keeps them alive past the buffer's own release.
#include <string>

#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"
#include "tests/support/counting_shader.h"
#include "tests/support/module_host.h"
#include "tolv/render_queue.h"
#include "world/collision/cd_poly.h"
#include "world/world.h"

namespace {

class cd_poly_packets_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    gfx_fbuffer_t* fb() { return reinterpret_cast<gfx_fbuffer_t*>(this); }   // any frame buffer handle
    void TearDown() override
    {
        (void)gfx_shutdown_shaders(3, fb());
        gfx_shader_inst_clear();
        gfx_shader_clear();
        host_fixture_t::TearDown();
    }
};

TEST_F(cd_poly_packets_t, a_prototype_draws_what_the_buffer_holds_and_outlives_its_release)
{
    ASSERT_TRUE(gfx_shader_inst_register("decal", "unlit_blob", "decal", "depth_offset", nullptr));
    ASSERT_TRUE(counting_shader_setup("unlit_blob", fb()));
    c_item_t* material = counting_material();
    queue_table_t* table = gfx_table_alloc("poly");
    r_queue_t* decal = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, decal, "decal", 0));
    const i64 blocks = host_memory_live_blocks();
    static cd_poly_buffer_t buf;
    buf = cd_poly_buffer_t{};
    ASSERT_TRUE(cd_poly_packets_alloc(&buf));
    EXPECT_STREQ(buf.vpacket->desc->name, "cd_poly_vpd");
    EXPECT_EQ(buf.vpacket->desc->slots[0].data(buf.vpacket), buf.positions);
    EXPECT_EQ(buf.vpacket->desc->slots[3].data(buf.vpacket), buf.colours);
    EXPECT_EQ(buf.vpacket->desc->slots[8].data(buf.vpacket), buf.uvs);
    EXPECT_EQ(buf.ipacket->desc->slots[0].data(buf.ipacket), buf.indices);

    r_proto_t* proto = gfx_proto_alloc(gfx_shader_inst_find("decal"), 0, 0);
    gfx_proto_set_material(proto, material);
    ASSERT_TRUE(proto->set_vpacket(0, buf.vpacket));
    proto->set_ipacket(buf.ipacket);
    // A triangle cut by the cell into a pentagon is emitted after the prototype was made.
    axial_t frame;
    const vec3 h(1, 1, 1);
    const vec3 tri[3] = {{-3, -0.5f, 0}, {3, -0.5f, 0}, {0, 3, 0}};
    ASSERT_TRUE(cd_clip_polygon_to_cell(&frame, &h, tri, &buf, 0.25f));
    ASSERT_TRUE(gfx_queue_insert(gfx_queue_peek(table, proto), proto));
    (void)gfx_proto_release(proto);
    cd_poly_packets_free(&buf);
    EXPECT_EQ(buf.vpacket, nullptr);
    host_gfx_clear_calls();
    EXPECT_EQ(gfx_queue_render(nullptr, decal, 0), 1);
    ASSERT_EQ(host_gfx_call_count(), 1);
    const std::string expected =
        "gfx_draw(0, " + std::to_string(buf.vertex_count) + ", " + std::to_string(3 * buf.vertex_count - 6) + ")";
    EXPECT_EQ(host_gfx_call(0), expected);
    gfx_queue_flush(decal);
    gfx_proto_trim();   // the prototype's block waits for reuse while the table lives
    EXPECT_EQ(host_memory_live_blocks(), blocks);
    EXPECT_TRUE(gfx_queue_unregister(table, decal));
    EXPECT_TRUE(gfx_queue_free(decal));
    gfx_table_free(table);
    (void)tolv_host()->ci_dec_refs(material);
}

// Either packet failing leaves the buffer with none and nothing held.
TEST_F(cd_poly_packets_t, a_failed_packet_leaves_the_buffer_without_packets)
{
    static cd_poly_buffer_t buf;
    for (i32 nth : {1, 2}) {
        SCOPED_TRACE(nth);
        buf = cd_poly_buffer_t{};
        const i64 blocks = host_memory_live_blocks();
        host_memory_fail_nth(nth);
        EXPECT_FALSE(cd_poly_packets_alloc(&buf));
        host_memory_fail_nth(0);
        EXPECT_EQ(buf.vpacket, nullptr);
        EXPECT_EQ(buf.ipacket, nullptr);
        EXPECT_EQ(host_memory_live_blocks(), blocks);
        EXPECT_EQ(log_count(msg_error, nth == 1 ? "[gfx] cannot allocate a render packet (cd_poly_vpd)"
                                                : "[gfx] cannot allocate a render packet (cd_poly_ipd)"),
                  1);
    }
}

}  // namespace
