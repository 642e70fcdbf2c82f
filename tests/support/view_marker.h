// A marker for tests of what the scene's camera sees: a spatial entity that, while its sphere
// passes the engine's visibility test, queues a square of side 2 x marker_half in the plane
// x = its position's x (its front towards +x, so a camera looking along -x sees it face on)
// through the world it runs in, with the material and the shader instance the test gives it.
// As a decal it is drawn the way the impact bits lay theirs: two triangles of corners in order,
// without indices. Each draw that passes counts.
#pragma once

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/object_e.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tolv/gfx_types.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

constexpr f32 marker_half = 20.0f;   // world units: half the square's side

class view_marker_t : public object_e {
public:
    void draw() override
    {
        const f32 centre[3] = {position.x, position.y, position.z};
        if (!gfx_sphere_visible(centre, marker_half * 1.5f)) return;
        game_world_t* world = game_world_of(proc);
        if (!world) return;
        const f32 h = marker_half;
        // Clockwise seen from the +x side (where the tests' cameras stand), as the map's triangles
        // are seen from outside.
        const f32 corners[12] = {position.x, position.y - h, position.z + h, position.x, position.y + h, position.z + h,
                                 position.x, position.y + h, position.z - h, position.x, position.y - h, position.z - h};
        const f32 uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        const u16 indices[6] = {0, 1, 2, 0, 2, 3};
        f32 listed[6][3];   // the corners of the index list, in its order
        f32 listed_uvs[6][2];
        for (i32 i = 0; i < 6; ++i) {
            for (i32 k = 0; k < 3; ++k) listed[i][k] = corners[3 * indices[i] + k];
            for (i32 k = 0; k < 2; ++k) listed_uvs[i][k] = uvs[2 * indices[i] + k];
        }
        gfx_draw_desc_t desc{};
        desc.material = material;
        desc.inst = gfx_shader_inst_find(instance);
        if (as_decal) {
            desc.vertex_count = 6;
            desc.positions = &listed[0][0];
            desc.uvs = &listed_uvs[0][0];
        } else {
            desc.vertex_count = 4;
            desc.positions = corners;
            desc.uvs = uvs;
            desc.indices = indices;
            desc.index_count = 6;
        }
        r_proto_t* proto = host->gfx_cache_data(&desc);
        if (!proto) return;
        (void)world->queue_proto(proto);
        (void)host->gfx_free_proto(proto);
        ++drawn;
    }

    static inline c_item_t* material = nullptr;   // borrowed from the test, or null
    static inline const char* instance = "plain";  // the shader instance it is queued under
    static inline bool as_decal = false;           // corners in order, without indices
    i32 drawn = 0;                                 // draws that passed the visibility test
};
constexpr entity_reg_t view_marker_class = {"test.view_marker", 0, 0, nullptr, nullptr, sizeof(view_marker_t),
                                            &test_create<view_marker_t>, &test_destroy};
