// The grass's light on the GL device: a grass packet drawn as the lit pass draws it (its streams
// taken from the packet's accessors by the render back end, the sun as light 0, the vertex
// colours standing for the material's) takes the sun by the packet's average ground normal and is
// tinted by its colour word, the environment's light colour.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "environment/utility/grass_packets.h"
#include "render/shader_backend.h"
#include "render/shader_gfx.h"
#include "render/shader_streams.h"
#include "tests/platform/host/gl_frame.h"
#include "tolv/c_item.h"
#include "tolv/render_queue.h"

namespace {

// One packet of a block item: a quad across the view at z = -10 (x and y from -10 to 10), whose
// blades all carry the packet's normal and colour word.
struct grass_quad_item_t {
    static constexpr u32 vertices = 4, indices = 6;
    std::vector<u8> memory = std::vector<u8>(grass_item_bytes(1, vertices, indices));
    c_item_t item{};

    grass_quad_item_t(const vec3& normal, u32 colour)
    {
        auto* head = reinterpret_cast<grass_item_head_t*>(memory.data());
        *head = grass_item_head_t{1, 0};
        const u32 positions = static_cast<u32>(grass_item_bytes(1, 0, 0));
        const u32 uvs = positions + vertices * 12, list = uvs + vertices * 8;
        *reinterpret_cast<grass_packet_t*>(memory.data() + sizeof(grass_item_head_t)) =
            grass_packet_t{nullptr, nullptr, nullptr, vertices, indices, positions, uvs, list, normal, vec3(), 15.0f, colour};
        const f32 corners[vertices][3] = {{-10, -10, -10}, {10, -10, -10}, {10, 10, -10}, {-10, 10, -10}};
        std::memcpy(memory.data() + positions, corners, sizeof corners);
        const u16 order[indices] = {0, 1, 2, 0, 2, 3};
        std::memcpy(memory.data() + list, order, sizeof order);
        item.data = memory.data();
        item.size = static_cast<u32>(memory.size());
        item.flags = ci_resident;
    }
};

// A packet's colour word as the grass sets it at each draw from the environment's light colour
// (bytes r, g, b, a).
u32 packed(u8 r, u8 g, u8 b)
{
    const u8 light[4] = {r, g, b, 255};
    return grass_light_word(light);
}

class grass_light_test_t : public gl_frame_test_t {};

// The sun shines along +z, towards the camera's side of the quad: at diffuse 0.5 and ambient 0.1
// of white on a white material, a blade facing it is lit 0.6 and one facing up 0.1 (the lit
// program counts the lit colour twice), times its colour word.
TEST_F(grass_light_test_t, a_packet_takes_the_sun_by_its_ground_normal_and_its_light_colour)
{
    open_frame(64, 48);
    c_item_t* lit = program("/shaders/arb/lit.fgl");
    const std::array<float, 17> white = grey_material(1.0f);
    struct row_t {
        const char* name;
        vec3 normal;
        u8 light[3];      // the environment's light colour
        rgb_t expected;
    };
    const row_t rows[] = {
        {"facing_the_sun_in_white_light", vec3(0, 0, 1), {255, 255, 255}, {255, 255, 255}},
        {"facing_the_sun_in_red_light", vec3(0, 0, 1), {255, 64, 64}, {255, 77, 77}},
        {"facing_up_in_white_light", vec3(0, 1, 0), {255, 255, 255}, {51, 51, 51}},
        {"facing_the_sun_in_blue_light", vec3(0, 0, 1), {64, 64, 255}, {77, 77, 255}},
    };
    const float black[3] = {0, 0, 0};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        grass_quad_item_t block(row.normal, packed(row.light[0], row.light[1], row.light[2]));
        r_packet_t vertices{1, &grass_pt1, &block.item, 0, nullptr};
        r_packet_t indices{1, &grass_ipd, &block.item, 0, nullptr};
        r_proto_t proto{};
        proto.vertices = static_cast<i32>(vertices.count());
        proto.indices = static_cast<i32>(indices.count());
        proto.vpackets[0] = &vertices;
        proto.ipacket = &indices;
        const float towards_camera[3] = {0.0f, 0.0f, 1.0f};
        const r_light_t sun = grey_sun(0.5f, 0.1f, towards_camera);
        const shader_gfx_hooks_t& g = *shader_backend();
        frame(black, [&] {
            lit_state(sun, lit, white);
            // The lit pass's streams: positions, normals and texture coordinates, and colours.
            vertex_stream_t stream{};
            uintptr_t index_stream[gfx_index_stream_words] = {};
            ASSERT_TRUE(g.build_vertex_stream(&stream, &proto, 0x105, 0x8));
            ASSERT_TRUE(g.build_index_stream(index_stream, &proto));
            tw_gfx_vertex_stream(fb, stream.header);
            tw_gfx_index_stream(fb, index_stream);
            tw_gfx_draw(fb, proto.vertices, proto.indices);
        });
        read_back();
        const rgb_t got = at(32, 24);
        EXPECT_NEAR(got.r, row.expected.r, 6);
        EXPECT_NEAR(got.g, row.expected.g, 6);
        EXPECT_NEAR(got.b, row.expected.b, 6);
    }
}

}  // namespace
