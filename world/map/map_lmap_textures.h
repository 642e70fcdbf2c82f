// The light-map textures of a loaded geometry chunk: per light-mapped mesh one texture object whose
// image is the mesh's light-map group (the child item of the chunk's light map), which the mesh's
// render prototype carries to its material's pass. Made when the chunk loads, given back when it
// unloads; a prototype still holding a texture then keeps it without image.
#pragma once

#include "tolv/types.h"

struct c_item_t;

// The texture objects of one chunk, by mesh.
struct map_lmap_textures_t {
    c_item_t** textures = nullptr;   // [count]; owned array, one reference held on each texture
                                     //   object; null for a mesh drawn without light map
    u32 count = 0;                   // meshes of the chunk; 0 when no mesh has a light map

    // The light-map texture of a mesh, or null.
    c_item_t* of(u32 mesh) const { return mesh < count ? textures[mesh] : nullptr; }
};

// Makes into out (empty before) a texture object for every mesh of the resident geometry item
// that is flagged light-mapped and points at a light-map group, named "<lmap_path>#<mesh>", its
// size the group's first light map. A texture that cannot be made is reported once, naming the
// mesh and the chunk; that mesh draws without light map and the others keep theirs.
void map_lmap_textures_make(c_item_t* geometry, const char* lmap_path, u32 chunk, map_lmap_textures_t* out);
// Takes each texture's image away and drops the chunk's reference on it; out is empty after.
void map_lmap_textures_free(map_lmap_textures_t* textures);
