// The list of dynamic textures: a fixed table, filled at module start and emptied at shutdown.
#include "render/dyn_texture.h"

#include "module/base/host_table.h"

namespace {

dyn_texture_t* textures[dyn_texture_max];   // borrowed; owners remove them before destruction
// Entries below texture_count are non-null and lie without gaps, so the loops below can call
// through them without a null test.
i32 texture_count = 0;

}  // namespace

bool dyn_texture_add(dyn_texture_t* texture)
{
    if (!texture) {
        host->error("[dyn_texture] cannot add a null texture");
        return false;
    }
    if (texture_count >= dyn_texture_max) {
        host->error("[dyn_texture] list full (%d textures): texture refused", dyn_texture_max);
        return false;
    }
    // Duplicates are accepted: a texture added twice is updated twice per pass and takes two
    // removals to leave.
    textures[texture_count++] = texture;
    return true;
}

void dyn_texture_remove(dyn_texture_t* texture)
{
    for (i32 i = 0; i < texture_count; ++i) {
        if (textures[i] == texture) {
            // Removing A from A, B, C leaves C, B, so list order is not kept; removing the last
            // entry just clears its slot.
            textures[i] = textures[--texture_count];
            textures[texture_count] = nullptr;
            return;
        }
    }
}

void dyn_texture_update_all(f32 time)
{
    for (i32 i = 0; i < texture_count; ++i) textures[i]->update(time);
}

void dyn_texture_drawing(const c_item_t* texture_object)
{
    if (!texture_object) return;
    for (i32 i = 0; i < texture_count; ++i) textures[i]->drawing(texture_object);
}

i32 dyn_texture_count()
{
    return texture_count;
}
