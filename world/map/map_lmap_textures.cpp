#include "world/map/map_lmap_textures.h"

#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/c_item.h"
#include "tolv/texobj.h"
#include "world/map/gdt_chunk.h"
#include "world/map/lmap_block.h"
#include "world/map/map_reader.h"

namespace {

// Descriptor words the light maps set besides their size: filtered in both directions (20, 21),
// coordinates clamped to the edge (22, 23), as the procedural textures are made.
constexpr i32 filter_words[] = {20, 21};
constexpr i32 clamp_words[] = {22, 23};
constexpr u32 linear_filter = 2;
constexpr u32 clamp_to_edge = 1;

// The light-map group a mesh is drawn with, or null when it has none.
const lmap_rec_t* group_of(const gdt_mesh_t* mesh)
{
    if (!(mesh->flags & gdt_mesh_lightmapped) || !mesh->lmap) return nullptr;
    return static_cast<const lmap_rec_t*>(mesh->lmap->data);
}

// The texture object of one group, its image the group's child item; null when it cannot be made.
c_item_t* make_texture(c_item_t* group_item, const lmap_rec_t* group, const char* name)
{
    u32 descriptor[texobj_words] = {};
    descriptor[texobj_width_word] = group->group_width;
    descriptor[texobj_height_word] = group->group_height;
    for (const i32 w : filter_words) descriptor[w] = linear_filter;
    for (const i32 w : clamp_words) descriptor[w] = clamp_to_edge;
    c_item_t* texture = r_texobj_create(name, descriptor);
    if (texture && !r_texobj_set_image(texture, group_item)) item_ref_reset(&texture);
    return texture;
}

}  // namespace

void map_lmap_textures_make(c_item_t* geometry, const char* lmap_path, u32 chunk, map_lmap_textures_t* out)
{
    *out = map_lmap_textures_t{};
    const auto* data = geometry && (geometry->flags & ci_resident) ? static_cast<const gdt_chunk_t*>(geometry->data)
                                                                   : nullptr;
    u32 wanted = 0;
    for (u32 m = 0; data && m < data->count; ++m) wanted += group_of(data->meshes[m]) != nullptr;
    if (wanted == 0) return;
    out->textures = static_cast<c_item_t**>(map_alloc(sizeof(c_item_t*) * u64{data->count}));
    if (!out->textures) {
        host->error("[map_chunks_t] no light-map textures for chunk %u; its %u light-mapped meshes are drawn without",
                    chunk, wanted);
        return;
    }
    out->count = data->count;
    for (u32 m = 0; m < data->count; ++m) {
        out->textures[m] = nullptr;
        const gdt_mesh_t* mesh = data->meshes[m];
        const lmap_rec_t* group = group_of(mesh);
        if (!group) continue;
        char name[128];
        std::snprintf(name, sizeof(name), "%s#%u", lmap_path, m);
        out->textures[m] = make_texture(mesh->lmap, group, name);
        if (!out->textures[m])
            host->error("[map_chunks_t] no light-map texture for mesh %u of chunk %u; it is drawn without", m, chunk);
    }
}

void map_lmap_textures_free(map_lmap_textures_t* textures)
{
    for (u32 m = 0; m < textures->count; ++m) {
        if (!textures->textures[m]) continue;
        (void)r_texobj_set_image(textures->textures[m], nullptr);   // the group goes with the chunk
        item_ref_reset(&textures->textures[m]);
    }
    map_free(textures->textures);
    *textures = map_lmap_textures_t{};
}
