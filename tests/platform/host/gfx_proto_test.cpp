// The host's cached draws: gfx_cache_data copies a draw record's streams into packets of a new
// counted prototype, and gfx_free_proto gives every byte back with the last reference.
#include <cmath>
#include <cstring>

#include "testkit/testkit.h"
#include "tolv/c_item.h"
#include "tolv/render_queue.h"

namespace {

// Each test fills a gfx_draw_desc_t on the stack, hands it to tw_gfx_cache_data and checks the
// r_proto_t that comes back, or the null for a refused record. Streams are read through the
// packet's descriptor, whose slots hold positions at 0, colours at 3 and texture coordinates at 8.
// A prototype must be given back with tw_gfx_free_proto once per reference, and not read after the
// call that returns 0.
class gfx_cache_data_t : public host_fixture_t {};

// Reads slot n of a vertex packet as floats.
const float* slot_floats(const r_packet_t* packet, int slot)
{
    // A slot's data is a function called with the packet; it is null for a stream the draw did not
    // have, so ask only for slots that are filled.
    return static_cast<const float*>(packet->desc->slots[slot].data(packet));
}

TEST_F(gfx_cache_data_t, copies_the_streams_into_a_counted_prototype_that_frees_them_at_its_last_reference)
{
    // The count is compared with this starting value, so prototypes alive before the test do not
    // matter.
    const int protos_before = gfx_live_protos();
    float positions[] = {0, 0, 0, 4, 0, 0, 0, 2, 0};
    const float uvs[] = {0, 0, 1, 0, 0, 1};
    const u32 colours[] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u};
    const u16 indices[] = {0, 1, 2};
    c_item_t material{};
    // The test's own reference: the prototype takes the count to 2 and back to 1, so it never
    // reaches zero on this stack object.
    material.refs = 1;
    material.flags = ci_resident | ci_held;
    const gfx_draw_desc_t desc{0x409, &material, nullptr, 3, positions, uvs, colours, indices, 3, nullptr};

    r_proto_t* proto = tw_gfx_cache_data(&desc);
    ASSERT_NE(proto, nullptr);
    positions[0] = 99.0f;   // the prototype keeps its own copy
    EXPECT_EQ(proto->refs, 1);
    EXPECT_EQ(proto->vertices, 3);
    EXPECT_EQ(proto->indices, 3);
    EXPECT_EQ(proto->sort_key, 0x409u);
    EXPECT_EQ(proto->material, &material);
    EXPECT_EQ(material.refs, 2);
    const r_packet_t* v = proto->vpackets[0];
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->refs, 1);   // the prototype's count only
    EXPECT_EQ(v->count(), 3u);
    // This would read 99 if the packet pointed at the caller's array.
    EXPECT_EQ(slot_floats(v, 0)[0], 0.0f);
    EXPECT_EQ(slot_floats(v, 0)[3], 4.0f);
    // Two floats a vertex: element 5 is the second coordinate of the third vertex.
    EXPECT_EQ(slot_floats(v, 8)[5], 1.0f);
    EXPECT_EQ(static_cast<const u32*>(v->desc->slots[3].data(v))[2], 0xffff0000u);
    vec3 centre;
    float radius = 0.0f;
    v->desc->bounds(v, &centre, &radius);
    // The corners span 0 to 4 in x and 0 to 2 in y, so the middle is (2, 1, 0) and each corner
    // lies sqrt(4 + 1) from it.
    EXPECT_EQ(centre, vec3(2, 1, 0));
    EXPECT_NEAR(radius, std::sqrt(5.0f), 1e-5f);
    ASSERT_NE(proto->ipacket, nullptr);
    EXPECT_EQ(proto->ipacket->count(), 3u);
    EXPECT_EQ(static_cast<const u16*>(proto->ipacket->desc->slots[0].data(proto->ipacket))[2], 2);

    gfx_proto_add_ref(proto);   // a queue's count
    // The return value is the number of references left: 2 - 1 = 1, then 0.
    EXPECT_EQ(tw_gfx_free_proto(proto), 1);
    EXPECT_EQ(tw_gfx_free_proto(proto), 0);
    EXPECT_EQ(material.refs, 1);
    EXPECT_EQ(gfx_live_protos(), protos_before);
}

TEST_F(gfx_cache_data_t, a_draw_without_colours_uvs_or_indices_has_only_its_positions)
{
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const gfx_draw_desc_t desc{269, nullptr, nullptr, 4, positions, nullptr, nullptr, nullptr, 0, nullptr};
    r_proto_t* proto = tw_gfx_cache_data(&desc);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->indices, 4) << "the draw list is the vertices in order";
    EXPECT_EQ(proto->ipacket, nullptr);
    EXPECT_EQ(proto->material, nullptr);
    EXPECT_EQ(proto->vpackets[0]->desc->slots[3].data, nullptr);
    EXPECT_EQ(proto->vpackets[0]->desc->slots[8].data, nullptr);
    EXPECT_EQ(tw_gfx_free_proto(proto), 0);
}

TEST_F(gfx_cache_data_t, a_record_without_vertices_is_refused_with_a_message)
{
    const float positions[] = {0, 0, 0};
    const gfx_draw_desc_t no_vertices{0, nullptr, nullptr, 0, positions, nullptr, nullptr, nullptr, 0, nullptr};
    const gfx_draw_desc_t no_positions{0, nullptr, nullptr, 1, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
    const u16* no_indices = nullptr;
    // Null indices are refused here because the index count is 3; with a count of 0 they mean a
    // draw without indices.
    const gfx_draw_desc_t missing_indices{0, nullptr, nullptr, 1, positions, nullptr, nullptr, no_indices, 3, nullptr};
    for (const gfx_draw_desc_t* d : {&no_vertices, &no_positions, &missing_indices}) EXPECT_EQ(tw_gfx_cache_data(d), nullptr);
    EXPECT_EQ(tw_gfx_cache_data(nullptr), nullptr);
    // One message for each of the three records and one for the null pointer.
    EXPECT_EQ(log_count(msg_error, "[gfx] draw refused (no vertices, positions or indices)"), 4);
}

}  // namespace
