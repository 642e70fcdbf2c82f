/*
 * Sets up where and how the module's materials are drawn: a table of named render queues, and
 * named shader instances that each pair a shader with a queue name. One array of names drives the
 * allocation, and the table and queue pointers kept here are shared by setup, teardown and the
 * accessor. Three instances carry a draw function of their own, which turns a queued prototype
 * into scroll offsets or vertex streams. An instance_list_t resolves its name once, when it is
 * built, so the instances have to be registered before it.
 */
#include "module/render_queues.h"

#include <cmath>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/sky_drawer.h"
#include "module/game_world_proc.h"
#include "render/render.h"
#include "tolv/render_queue.h"

// The index ties a name to queues[i], and the instance rows below refer to queues by these
// strings, so a queue renamed here has to be renamed there too.
const char* const render_queue_names[render_queue_count] = {
    "solid", "water", "decal", "transparent", "translucent", "detail.vegetation", "1st_person", "skybox",
    "skybox.2nd_pass"};

instance_list_t::instance_list_t(const char* instance)
{
    const r_shader_inst_t* inst = gfx_shader_inst_find(instance);
    for (const r_shader_inst_t*& entry : insts) entry = inst;
}

namespace {

queue_table_t* table = nullptr;                    // owned
r_queue_t* queues[render_queue_count] = {};        // owned; registered in table

// The clouds scroll by the offsets the sky of the world that queued them wrote at its last
// draw; without a sky they keep their texture where the material puts it.
bool draw_clouds(gfx_fbuffer_t* context, r_proto_t* proto)
{
    f32 scroll[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The cast is unchecked, so whatever is queued with this draw function must have a
    // game_world_proc or null as its owner.
    const auto* world = proto ? static_cast<const game_world_proc*>(proto->owner) : nullptr;
    if (const sky_drawer_t* sky = world && world->bridge ? sky_drawer_of(world->bridge->get(slot_environment)) : nullptr)
        sky->cloud_offsets(scroll);
    return slider_draw_proto(context, proto, scroll, 0);
}

// Flowing water scrolls its texture along the second coordinate by one repeat per second.
bool draw_water_flow(gfx_fbuffer_t* context, r_proto_t* proto)
{
    // Only the fraction of the time counts: at 12.25 s the offset is -0.25. The wrap from nearly
    // -1 to 0 is one whole repeat, so it does not show on a repeating texture.
    const f32 scroll[4] = {0.0f, -static_cast<f32>(std::fmod(host->gfx_get_time(), 1.0)), 0.0f, 0.0f};
    return slider_draw_proto(context, proto, scroll, slider_two_sided);
}

// The slot of a prototype's vertex packet that holds a fibre code, with its packet; null when
// none does.
const gfx_packet_slot_t* fibre_slot(const r_proto_t* proto, i32 code, const r_packet_t** packet)
{
    // The first packet with data for the code wins. The code indexes slots directly, so it must be
    // a valid slot number.
    for (const r_packet_t* p : proto->vpackets) {
        if (!p || !p->desc || !p->desc->slots[code].data) continue;
        *packet = p;
        return &p->desc->slots[code];
    }
    return nullptr;
}

// The 3D windows' quads as the world process copied them (positions, colours and texture
// coordinates, a triangle list): drawn where they stand, read against the scene's depth without
// writing it, so that overlapping labels all show.
bool draw_world_windows(gfx_fbuffer_t* context, r_proto_t* proto)
{
    if (!proto || proto->vertices <= 0 || proto->indices <= 0 || !proto->ipacket || !proto->ipacket->desc) return false;
    // Word 0 is the vertex count, word 1 a bit mask of the fibres filled in below.
    uintptr_t stream[gfx_vertex_stream_words] = {};
    stream[0] = static_cast<uintptr_t>(proto->vertices);
    struct fibre_t {
        i32 code;
        uintptr_t format;
        uintptr_t stride;
    };
    // Strides are the bytes of tightly packed elements: three 4-byte floats make 12, two make 8,
    // and a packed colour takes 4.
    const fibre_t fibres[] = {{gfx_fibre_position, gfx_format_float3, 12},
                              {gfx_fibre_colour, gfx_format_colour, 4},
                              {gfx_fibre_texcoord0, gfx_format_float2, 8}};
    for (const fibre_t& f : fibres) {
        const r_packet_t* packet = nullptr;
        const gfx_packet_slot_t* slot = fibre_slot(proto, f.code, &packet);
        if (!slot) continue;
        // A fibre's place follows from its code, not from its order in the list: code 2 would
        // start at gfx_stream_header_words + 2 * gfx_fibre_words.
        uintptr_t* words = stream + gfx_stream_header_words + f.code * gfx_fibre_words;
        words[0] = static_cast<uintptr_t>(f.code);
        words[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(slot->data(packet));
        words[gfx_fibre_stride_word] = f.stride;
        words[gfx_fibre_format_word] = f.format;
        stream[1] |= 1u << f.code;
    }
    // Colour and texture coordinates may be absent, but nothing can be drawn without positions.
    if (!(stream[1] & (1u << gfx_fibre_position))) return false;
    uintptr_t indices[gfx_index_stream_words] = {};
    indices[0] = static_cast<uintptr_t>(proto->indices);
    const gfx_packet_slot_t& index_slot = proto->ipacket->desc->slots[0];
    if (!index_slot.data) return false;
    indices[gfx_index_data_word] = reinterpret_cast<uintptr_t>(index_slot.data(proto->ipacket));
    // The copied positions are already in world space, so a world matrix left by an earlier draw
    // would move them.
    host->gfx_matrix_identity(context, gfx_matrix_world);
    // The early returns all lie above this line, so depth writing is not left off for the draws
    // that follow.
    host->gfx_depth_mask(context, false);
    host->gfx_vertex_stream(context, stream);
    host->gfx_index_stream(context, indices);
    host->gfx_draw(context, proto->vertices, proto->indices);
    host->gfx_depth_mask(context, true);
    return true;
}

struct inst_row_t {
    const char* instance;
    const char* shader;
    const char* queue;
    const char* flags;
    gfx_build_fn build;
};
// weapon_instance and first_person_instance name rows of this table; renaming a row without them
// would leave instance_list_t with null entries.
const inst_row_t instances[] = {
    {"ui", "ui", "ui", nullptr, nullptr},
    {"plain", "unlit", "solid", nullptr, nullptr},
    {"zfill", "unlit", "solid", nullptr, nullptr},
    {"invisible", "invisible", "solid", nullptr, nullptr},
    {"surface", "lit_offset_map", "solid", nullptr, nullptr},
    {"surface.offsetmap", "lit_offset_map", "solid", nullptr, nullptr},
    {"surface.nooffsetmap", "lit", "solid", nullptr, nullptr},
    {"surface.transition", "lit_transition_offset_map", "solid", nullptr, nullptr},
    {"surface.transition_offsetmap", "lit_transition_offset_map", "solid", nullptr, nullptr},
    {"surface.transition_nooffsetmap", "lit_transition", "solid", nullptr, nullptr},
    {"skybox.solid", "unlit", "skybox", nullptr, nullptr},
    {"skybox.alpha", "unlit_translucent", "skybox", nullptr, nullptr},
    {"skybox.clouds", "unlit_translucent_slider", "skybox.2nd_pass", nullptr, &draw_clouds},
    {"water", "water_reflective", "transparent", nullptr, nullptr},
    {"water.flow", "unlit_translucent_slider", "decal", "two_sided", &draw_water_flow},
    {"plant.transparent", "unlit_translucent_two_pass", "transparent", nullptr, nullptr},
    {"plant.trunk", "lit", "solid", nullptr, nullptr},
    {"decal", "unlit_blob", "decal", "depth_offset", nullptr},
    {"decal.shadow", "unlit_blob", "decal", "shadow depth_offset", nullptr},
    {"flare", "unlit_blob", "translucent", "blend_oneone two_sided", nullptr},
    {"particle", "unlit_blob", "translucent", nullptr, nullptr},
    {"particle.1st_person", "unlit_blob", "1st_person", nullptr, nullptr},
    {"particle.skybox", "unlit_blob", "skybox", nullptr, nullptr},
    {"model", "lit", "solid", nullptr, nullptr},
    {"model.gloss", "lit_shiny_gloss_alpha", "solid", nullptr, nullptr},
    {"model.translucent", "lit_translucent", "translucent", "two_sided", nullptr},
    {"model.translucent.one_sided", "lit_translucent", "translucent", nullptr, nullptr},
    {"model.1st_person", "lit", "1st_person", nullptr, nullptr},
    {"model.translucent.1st_person", "lit_translucent", "1st_person", "two_sided", nullptr},
    {"vegetation", "lit_translucent_attenuated", "translucent", nullptr, nullptr},
    {"detail.vegetation", "lit_translucent_attenuated", "detail.vegetation", nullptr, nullptr},
    {"weapon", "lit_shiny_gloss_alpha", "1st_person", nullptr, nullptr},
    {"ui.3d", "unlit_translucent", "translucent", "two_sided", &draw_world_windows},
};

}  // namespace

bool render_queues_init()
{
    // The failure path below frees whatever this array holds, so no old pointer may remain in it.
    for (r_queue_t*& q : queues) q = nullptr;
    table = gfx_table_alloc("default");
    if (!table) return false;
    for (i32 i = 0; i < render_queue_count; ++i) {
        queues[i] = gfx_queue_alloc();
        // The queue is stored before it is registered, so render_queues_free finds it even when
        // the registration fails. If the fourth allocation fails, three queues are freed and the
        // null entries skipped.
        if (!queues[i] || !gfx_queue_register(table, queues[i], render_queue_names[i], 0)) {
            host->error("[game] cannot set up the render queue %s", render_queue_names[i]);
            render_queues_free();
            return false;
        }
    }
    return true;
}

// Queues leave the table before they are freed, and the table goes last because unregistering
// needs it.
void render_queues_free()
{
    for (r_queue_t*& q : queues) {
        if (!q) continue;
        (void)gfx_queue_unregister(table, q);
        (void)gfx_queue_free(q);
        q = nullptr;
    }
    gfx_table_free(table);
    table = nullptr;
}

// Null before a successful render_queues_init and after render_queues_free; the caller does not
// own it.
queue_table_t* render_queue_table()
{
    return table;
}

i32 shader_instances_init()
{
    i32 n = 0;
    // A row that fails to register does not stop the others; a result below the number of rows
    // tells that some are missing.
    for (const inst_row_t& r : instances)
        n += gfx_shader_inst_register(r.instance, r.shader, r.queue, r.flags, r.build) ? 1 : 0;
    return n;
}
