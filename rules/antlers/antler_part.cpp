/*
 * Opens a part's static model and copies bone rest matrices out of it into host memory. open()
 * hands the model's info to the virtual read_bones(), whose overrides use read_list() and
 * read_bone() for their own bones. A model that fails to open still takes this path with a null
 * info, which both readers treat as a model without bones.
 */
#include "rules/antlers/antler_part.h"

#include <cstdio>

#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/psm_types.h"

namespace {

constexpr u32 static_model_flags = 16;   // _psm_alloc's flag word for a static part model

// Whether the model plug-in's calls a part uses are bound: a host that did not find the plug-in
// has none of them.
bool model_plugin_bound()
{
    return host->_psm_alloc && host->psm_get_info && host->psm_free && host->psm_bone_find &&
           host->psm_bone_get_matrix;
}

}  // namespace

antler_part_t::~antler_part_t()
{
    if (model && host->psm_free) host->psm_free(model);
}

bool antler_part_t::open(const char* path)
{
    strncpy_term(model_name, path, sizeof model_name);
    psm_t* info = nullptr;
    if (model_plugin_bound() && model_name[0]) {
        model = host->_psm_alloc(model_name, 0, 0, static_model_flags);
        info = model ? host->psm_get_info(model) : nullptr;
    }
    // Also reached when the model opened but gave no info: its reference is given back and the
    // pointer cleared, or the destructor would release it again.
    if (!info) {
        host->error("[antler_part_t] cannot open antler part model \"%s\"", model_name);
        if (model) host->psm_free(model);
        model = nullptr;
    }
    return read_bones(info);
}

bool antler_part_t::read_list(psm_t* info, const char* prefix, antler_bone_list_t* out)
{
    free_list(out);
    if (!info) return true;
    char name[antler_bone_name_size];
    u32 found = 0;
    // Counting first gives the exact array size. A gap ends the list: with ab0, ab1 and ab3
    // present, found is 2.
    for (;; ++found) {
        std::snprintf(name, sizeof name, "%s%u", prefix, found);
        if (host->psm_bone_find(info, name) < 0) break;
    }
    if (found == 0) return true;
    out->matrices = static_cast<mat4*>(host->mem_sys_alloc(found * sizeof(mat4)));
    if (!out->matrices) {
        host->error("[antler_part_t] no memory for the %u \"%s\" bones of \"%s\"", found, prefix, info->model_name);
        return false;
    }
    for (u32 i = 0; i < found; ++i) {
        std::snprintf(name, sizeof name, "%s%u", prefix, i);
        // Stays in place if the matrix cannot be read, so each counted slot holds a valid matrix.
        out->matrices[i] = mat4::identity();
        (void)read_bone(info, name, &out->matrices[i]);
    }
    out->count = found;
    return true;
}

bool antler_part_t::read_bone(psm_t* info, const char* name, mat4* out)
{
    const i32 bone = info ? host->psm_bone_find(info, name) : -1;
    if (bone < 0) return false;
    // A local takes the result so that out keeps its value when the host call fails.
    mat4 m;
    if (!host->psm_bone_get_matrix(info, bone, &m)) return false;
    *out = m;
    return true;
}

void antler_part_t::free_list(antler_bone_list_t* list)
{
    if (list->matrices) host->mem_sys_free(list->matrices);
    list->matrices = nullptr;
    list->count = 0;
}
