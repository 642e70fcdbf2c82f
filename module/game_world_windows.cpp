// The 3D windows of a frame as the scene draws them: the quads that ui_wdraw3d placed in the
// world are copied into prototypes of the "ui.3d" shader instance, which the translucent queue
// renders with the scene's depth after the solid things.
#include "module/base/host_table.h"
#include "module/game_world_proc.h"
#include "tolv/render_queue.h"

namespace {

constexpr const char* window_instance = "ui.3d";
constexpr i32 quads_per_proto = 64;   // quads copied into one prototype (4 vertices, 6 indices each)

// The streams of one prototype, filled quad by quad.
struct window_batch_t {
    f32 positions[quads_per_proto * 4 * 3];
    f32 uvs[quads_per_proto * 4 * 2];
    u32 colours[quads_per_proto * 4];
    u16 indices[quads_per_proto * 6];
    i32 quads = 0;

    // Texture coordinates as the 2D frame draws them: an image without coordinates of its own
    // spreads its texture over the whole quad.
    void add(const ui_world_quad_t& q)
    {
        const pml_quad_t& quad = q.item.quad;
        const bool uv = quad.uv[0] != quad.uv[2] || quad.uv[1] != quad.uv[3];
        const f32 s[4] = {uv ? quad.uv[0] : 0.0f, uv ? quad.uv[2] : 1.0f, uv ? quad.uv[2] : 1.0f, uv ? quad.uv[0] : 0.0f};
        const f32 t[4] = {uv ? quad.uv[1] : 0.0f, uv ? quad.uv[1] : 0.0f, uv ? quad.uv[3] : 1.0f, uv ? quad.uv[3] : 1.0f};
        const i32 first = quads * 4;
        for (i32 k = 0; k < 4; ++k) {
            const i32 v = first + k;
            positions[v * 3 + 0] = q.corners[k].x;
            positions[v * 3 + 1] = q.corners[k].y;
            positions[v * 3 + 2] = q.corners[k].z;
            uvs[v * 2 + 0] = s[k];
            uvs[v * 2 + 1] = t[k];
            colours[v] = quad.color;
        }
        const u16 corner = static_cast<u16>(first);
        const u16 two_triangles[6] = {0, 1, 2, 0, 2, 3};
        for (i32 k = 0; k < 6; ++k) indices[quads * 6 + k] = static_cast<u16>(corner + two_triangles[k]);
        ++quads;
    }
};

}  // namespace

i32 game_world_proc::queue_windows_3d()
{
    if (windows_3d.count == 0) return 0;
    const r_shader_inst_t* inst = gfx_shader_inst_find(window_instance);
    if (!inst) return 0;
    window_batch_t batch;
    i32 queued = 0;
    auto flush = [&]() {
        if (batch.quads == 0) return;
        gfx_draw_desc_t desc{};
        desc.inst = inst;
        desc.vertex_count = batch.quads * 4;
        desc.positions = batch.positions;
        desc.uvs = batch.uvs;
        desc.colours = batch.colours;
        desc.indices = batch.indices;
        desc.index_count = batch.quads * 6;
        batch.quads = 0;
        r_proto_t* proto = host->gfx_cache_data(&desc);
        if (!proto) return;   // refused and reported by the host
        queued += queue_proto(proto) ? 1 : 0;
        (void)host->gfx_free_proto(proto);
    };
    for (u32 i = 0; i < windows_3d.count; ++i) {
        batch.add(windows_3d.quads[i]);
        if (batch.quads == quads_per_proto) flush();
    }
    flush();
    return queued;
}
