#include "editor/emainhdl.h"

#include "editor/mission_file.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr u32 def_flags = 0xa00;   // resource flags of a definition file

// The path of the edited mission, or null (reported under the caller's name) when none is set.
const char* edited_path(const char* caller)
{
    const def_obj_t* context = game_get_context();
    const char* path = context ? context->get_value("edit_params") : nullptr;
    if (!path || !*path) {
        host->error("[%s] no mission is being edited", caller);
        return nullptr;
    }
    return path;
}

}  // namespace

emainhdl_t::emainhdl_t() = default;

emainhdl_t::~emainhdl_t()
{
    close_mission();
}

bool emainhdl_t::add_sections(def_pool_t* pool)
{
    return mission_add_sections(pool);
}

bool emainhdl_t::open_mission()
{
    if (mission) return true;
    const char* path = edited_path("emainhdl_t::open_mission");
    if (!path) return false;
    c_item_t* item = host->mm_map(path, def_flags);
    void* data = item ? cache_item_lock(item) : nullptr;
    if (!data) {
        if (item) host->ci_dec_refs(item);
        host->error("[emainhdl_t::open_mission] cannot read mission %s", path);
        return false;
    }
    mission_item = item;
    mission = static_cast<def_pool_t*>(data);
    // A mission that lacks sections gets them silently; one that cannot is reported by the pool.
    (void)add_sections(mission);
    return true;
}

void emainhdl_t::close_mission()
{
    if (!mission_item) return;
    if (mission) cache_item_unlock(mission_item);
    mission = nullptr;
    item_ref_reset(&mission_item);
}

def_obj_t* emainhdl_t::new_record(i32 kind, const f32* position)
{
    if (!mission) {
        host->error("[emainhdl_t::new_record] no mission is open");
        return nullptr;
    }
    return mission_new_record(mission, kind, position);
}

bool emainhdl_t::save()
{
    const char* path = edited_path("emainhdl_t::save");
    if (!path) return false;
    if (mission) return mission_save(path, mission);
    res_lock_t file(path, def_flags);
    if (!file.data) {
        host->error("[emainhdl_t::save] cannot read mission %s", path);
        return false;
    }
    return mission_save(path, file.get<def_pool_t>());
}
