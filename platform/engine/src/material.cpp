// Materials from ".mat" definition texts, and their cache loader.
#include "tolv/material.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "def_fields.h"
#include "tolv/c_item.h"
#include "tolv/def_loader.h"
#include "tolv/def_pool.h"
#include "tolv/engine.h"
#include "tolv/matter_db.h"

namespace {

constexpr f32 colour_max = 16.0f;   // colours above 1 serve as weights; beyond this is a typo

// Expects m zeroed by material_read, because only the defaults that differ from zero are set here.
// They are stored before the reads that may replace them. Any refused field ends the read with
// false, leaving m half filled for the caller to clear.
bool read_fields(const def_obj_t* obj, const char* path, material_t* m)
{
    const def_fields_t f{obj, "material_t", path};
    if (!f.text("shader", m->shader, sizeof m->shader)) return false;
    if (!m->shader[0]) {
        engine_error("[material_t] %s: no shader named", path);
        return false;
    }
    if (!f.words("shader_flags", &m->shader_flags, 1, 0, 0xFFFFFFFFull)) return false;
    for (i32 i = 0; i < material_texture_slots; ++i) {
        // "texture" takes 7 bytes, which leaves 8 for the slot number and the closing zero.
        char key[16];
        std::snprintf(key, sizeof key, "texture%d", i);
        if (!f.text(key, m->texture_names[i], sizeof m->texture_names[i])) return false;
    }
    const f32 opaque_white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::memcpy(m->colors.ambient, opaque_white, sizeof opaque_white);
    std::memcpy(m->colors.diffuse, opaque_white, sizeof opaque_white);
    // Only the fourth component is set; the other three keep the zeros of the memset, so emissive
    // and specular start as 0, 0, 0, 1.
    m->colors.emissive[3] = 1.0f;
    m->colors.specular[3] = 1.0f;
    if (!f.reals("ambient", m->colors.ambient, 4, 0.0f, colour_max)) return false;
    if (!f.reals("diffuse", m->colors.diffuse, 4, 0.0f, colour_max)) return false;
    if (!f.reals("specular", m->colors.specular, 4, 0.0f, colour_max)) return false;
    if (!f.reals("emissive", m->colors.emissive, 4, 0.0f, colour_max)) return false;
    if (!f.reals("shininess", &m->colors.shininess, 1, 0.0f, 128.0f)) return false;
    m->alpha_ref = 0.5f;
    if (!f.reals("alpha_ref", &m->alpha_ref, 1, 0.0f, 1.0f)) return false;
    if (!f.reals("constants", m->constants, 4, -1e9f, 1e9f)) return false;
    if (!f.text("matter", m->matter_name, sizeof m->matter_name)) return false;
    m->matter = 0;
    // The count is 0 while nobody holds the matter database, so the lookup is then skipped without
    // a warning and matter stays 0, the index of "default". matter_name keeps its text either way,
    // and an unknown name costs a warning, not the material.
    if (m->matter_name[0] && matter_db_count() > 0) {
        const i32 index = matter_name2idx(m->matter_name);
        if (index < 0)
            engine_warning("[material_t] %s: unknown matter '%s', using default", path, m->matter_name);
        else
            m->matter = index;
    }
    return true;
}

}  // namespace

// On any failure after the null check, out is left all zero, never partly filled. A null pool is
// reported like a text without a "material" object.
bool material_read(const def_pool_t* pool, const char* path, material_t* out)
{
    if (!out) return false;
    // Also nulls the texture pointers, on which release_textures relies for slots that were never
    // filled.
    std::memset(out, 0, sizeof *out);
    if (!path) path = "?";
    const def_obj_t* obj = pool ? pool->find("material", -1) : nullptr;
    if (!obj) {
        engine_error("[material_t] %s: no object \"material\"", path);
        return false;
    }
    if (!read_fields(obj, path, out)) {
        std::memset(out, 0, sizeof *out);
        return false;
    }
    return true;
}

// --- cache loader ---

namespace {

// The address of this table marks an item as a material: material_loader stores it in the item and
// material_of_item compares against it.
ci_ops_t material_ops{};
bool material_ops_ready = false;
i32 material_loader_handle = 0;

// Gives back the reference held in each filled slot. The loop variable is a reference to the
// pointer, so the slot itself is nulled and a second call would find nothing to release.
void release_textures(material_t* m)
{
    const host_api_t* host = tolv_host();
    for (c_item_t*& t : m->textures) {
        if (t && host->ci_dec_refs) (void)host->ci_dec_refs(t);
        t = nullptr;
    }
}

// Cache callback that returns 1 when loaded and 0 on failure. The item's fields are written only
// at the end, so every early return leaves them as they were, with the pool and the block already
// given back.
i32 material_item_load(c_item_t* item)
{
    const host_api_t* host = tolv_host();
    const char* path = host->ci_get_name ? host->ci_get_name(item) : item->name;
    def_pool_t* pool = def_pool_load(path);
    if (!pool) return 0;
    auto* m = static_cast<material_t*>(engine_alloc(sizeof(material_t)));
    if (!m) {
        engine_error("[material_t] %s: no memory for the material", path);
        delete pool;
        return 0;
    }
    const bool ok = material_read(pool, path, m);
    delete pool;
    if (!ok) {
        engine_free(m);
        return 0;
    }
    // Runs only after the whole text was accepted, so a refused material has no texture references
    // to give back. Slots without a name stay null.
    for (i32 i = 0; i < material_texture_slots; ++i)
        if (m->texture_names[i][0] && host->mm_precache) m->textures[i] = host->mm_precache(m->texture_names[i]);
    item->data = m;
    item->size = sizeof(material_t);
    item->data_from_cache = false;
    return 1;
}

// Textures go first, since their pointers live inside the block being freed. Clearing data makes
// material_of_item return null for the item afterwards.
void material_item_free(c_item_t* item)
{
    auto* m = static_cast<material_t*>(item->data);
    if (m) {
        release_textures(m);
        engine_free(m);
    }
    item->data = nullptr;
    item->size = 0;
}

bool has_mat_extension(const char* path)
{
    const size_t n = path ? std::strlen(path) : 0;
    // The length test keeps path + n - 4 inside the string. For "a/b.MAT", n is 7 and the
    // comparison starts at offset 3, matching whatever the case.
    return n >= 4 && strcasecmp(path + n - 4, ".mat") == 0;
}

// Only creates and names the item; the text is read later, by material_item_load. Null tells the
// caller that the path is not taken: wrong extension, a directory, a failed stat or no new item.
// If the host offers no vfs_stat, the existence check is skipped.
c_item_t* material_loader(void*, ci_manager_t*, const char* path)
{
    const host_api_t* host = tolv_host();
    if (!has_mat_extension(path) || !host->mm_sys_get_new_item || !host->ci_set_name) return nullptr;
    vfs_stat_t info{};
    if (host->vfs_stat && (host->vfs_stat(path, &info) != 0 || (info.mode & vfs_mode_dir))) return nullptr;
    c_item_t* item = host->mm_sys_get_new_item();
    if (!item) return nullptr;
    host->ci_set_name(item, path);
    item->ops = &material_ops;
    return item;
}

}  // namespace

// Null for a null item, for an item of another kind and for a material whose data is not loaded.
// The ops comparison must come before the cast, as data of other items is no material_t.
const material_t* material_of_item(const c_item_t* item)
{
    return item && item->ops == &material_ops ? static_cast<const material_t*>(item->data) : nullptr;
}

bool material_loader_register()
{
    const host_api_t* host = tolv_host();
    if (!host->mm_register_loader) return false;
    // The table is filled once and kept across unregistering, so items that still point to it keep
    // their callbacks.
    if (!material_ops_ready) {
        material_ops.mem_load = &material_item_load;
        material_ops.mem_free = &material_item_free;
        if (host->ci_makeup_ops) host->ci_makeup_ops(&material_ops);
        material_ops_ready = true;
    }
    material_loader_handle = host->mm_register_loader(nullptr, &material_loader, nullptr);
    if (material_loader_handle <= 0) {
        engine_error("[material_t] the cache refused the loader of .mat files");
        // A refused handle is reset to 0 so that material_loader_unregister does not hand it to
        // the host.
        material_loader_handle = 0;
        return false;
    }
    return true;
}

// Does nothing without a live handle, so it may be called twice or after a failed registration.
void material_loader_unregister()
{
    const host_api_t* host = tolv_host();
    if (material_loader_handle > 0 && host->mm_unregister_loader) host->mm_unregister_loader(material_loader_handle);
    material_loader_handle = 0;
}
