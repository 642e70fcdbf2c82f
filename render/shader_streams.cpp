// Stream building, fibre remapping and the transform helpers of the shaders.
#include "render/shader_streams.h"

#include <cstring>

#include "module/base/host_table.h"
#include "render/shader_gfx.h"
#include "render/shader_library.h"

namespace {

// Rows of the identity: the constant fibres 17, 18 and 19.
const f32 constant_rows[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Codes 1 and 5 to 7 are refused although fibre_mask_of would request them, so a table naming one
// fails in shd_build_vertex_stream.
bool engine_fibre(i32 code)
{
    return code == 0 || code == 2 || code == 3 || code == 4 || (code >= 8 && code <= 15);
}

}  // namespace

// Fills out by destination slot, reading the table up to the entry whose source is -1. Slots the
// table doesn't name stay zero, and one source may feed several slots. On false, out holds the
// entries handled before the bad one and must not be drawn with.
bool shd_build_vertex_stream(vertex_stream_t* out, const vertex_stream_t* source, const fibre_map_t* table)
{
    std::memset(out, 0, sizeof *out);
    out->header[0] = source->header[0];
    for (const fibre_map_t* p = table; p->source != -1; ++p) {
        const bool slot_ok = p->destination >= 0 && p->destination < fibre_count;
        if (slot_ok && engine_fibre(p->source)) {
            std::memcpy(out->fibres[p->destination], source->fibres[p->source], sizeof out->fibres[0]);
        } else if (slot_ok && p->source >= 17 && p->source <= 19) {
            // Source 18 with destination 5, for example, points slot 5 at the row 0, 1, 0. The
            // slot keeps the row's address, so the rows need static storage.
            uintptr_t* d = out->fibres[p->destination];
            d[0] = 0;
            d[1] = reinterpret_cast<uintptr_t>(constant_rows[p->source - 17]);
            d[2] = 0;
            d[3] = constant_fibre_format;
            d[4] = 0;
            d[5] = 0;
        } else {
            host->error("shd_build_vertex_stream: wrong fibre mapping");
            return false;
        }
    }
    return true;
}

// Sources 0, 3 and 17 give 0x9: the constant fibres have no bit because they come from
// constant_rows, not from the engine's stream.
u32 fibre_mask_of(const fibre_map_t* table)
{
    u32 mask = 0;
    for (const fibre_map_t* p = table; p->source != -1; ++p)
        if (p->source >= 0 && p->source < 16) mask |= 1u << p->source;
    return mask;
}

bool shd_set_streams(void* context, const void* proto, u32 mask, u32 second_mask)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    vertex_stream_t stream;   // filled whole by the builder
    uintptr_t index_stream[8] = {};
    if (!g.build_vertex_stream || !g.build_vertex_stream(&stream, proto, mask, second_mask)) return false;
    if (g.vertex_stream) g.vertex_stream(context, &stream);
    // The result is ignored; index_stream starts zeroed, so without a build hook the context is
    // handed zeros rather than stack contents.
    if (g.build_index_stream) (void)g.build_index_stream(index_stream, proto);
    if (g.index_stream) g.index_stream(context, index_stream);
    return true;
}

// Like shd_set_streams, but requests the fibres the table reads and moves them to the table's
// slots. Both streams are set last, so a failed build or mapping leaves the context's streams as
// they were.
bool shd_set_mapped_streams(void* context, const void* proto, const fibre_map_t* table, u32 second_mask)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    vertex_stream_t stream, mapped;   // filled whole by the builders
    uintptr_t index_stream[8] = {};
    if (!g.build_vertex_stream || !g.build_vertex_stream(&stream, proto, fibre_mask_of(table), second_mask)) return false;
    if (g.build_index_stream) (void)g.build_index_stream(index_stream, proto);
    if (!shd_build_vertex_stream(&mapped, &stream, table)) return false;
    if (g.vertex_stream) g.vertex_stream(context, &mapped);
    if (g.index_stream) g.index_stream(context, index_stream);
    return true;
}

// With a vertex program, world, camera and view are multiplied in that order into one matrix; a
// null world counts as identity. Other paths load the world matrix alone.
void shd_set_transform(i32 path, void* context, const void* proto, i32 reg)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    const mat4* world = g.proto_world ? g.proto_world(proto) : nullptr;
    if (shader_path_has_vertex_program(path)) {
        mat4 camera = mat4::identity(), view = mat4::identity(), m;
        if (g.camera_matrix) g.camera_matrix(&camera);
        if (g.view_matrix) g.view_matrix(&view);
        if (world) {
            mat4 wc;
            mult_matrix_matrix_no(world, &camera, &wc);
            mult_matrix_matrix_lo(&wc, &view, &m);
        } else {
            mult_matrix_matrix_lo(&camera, &view, &m);
        }
        // Takes four constants, reg to reg + 3, which other uploads for the same draw must not
        // overlap.
        if (g.vertex_const_block) g.vertex_const_block(context, reg, 4, &m.m[0][0]);
    } else if (world) {
        if (g.matrix_load) g.matrix_load(context, 1, world);
    } else if (g.matrix_identity) {
        // Without this, a prototype with no world matrix would be drawn with the one loaded before
        // it.
        g.matrix_identity(context, 1);
    }
}

// Uploads world times camera, leaving out the view matrix that shd_set_transform adds. It also
// fills four constants, so the two need separate ranges when a program uses both.
void shd_set_modelview(i32 path, void* context, const void* proto, i32 reg)
{
    if (!shader_path_has_vertex_program(path)) return;
    const shader_gfx_hooks_t& g = *shader_gfx;
    const mat4* world = g.proto_world ? g.proto_world(proto) : nullptr;
    mat4 camera = mat4::identity(), m;
    if (g.camera_matrix) g.camera_matrix(&camera);
    if (world)
        mult_matrix_matrix_no(world, &camera, &m);
    else
        m = camera;
    if (g.vertex_const_block) g.vertex_const_block(context, reg, 4, &m.m[0][0]);
}
