#include "actors/equipment/behavior_resolve.h"

#include <strings.h>

#include "module/base/cache_item.h"
#include "render/render.h"

namespace {

constexpr i32 max_wanted = 64;   // names one call resolves

}  // namespace

// The wanted names are a set: a match takes its entry out by moving the last wanted one into
// its place, so the walk compares each behaviour only with the names still missing.
bool pba_resolve_behaviors(c_item_t* instance, const char* const* names, i32 count, i32* out)
{
    for (i32 i = 0; i < count; ++i) out[i] = -1;
    const bool within = count <= max_wanted;   // names past the limit stay -1
    if (!within) count = max_wanted;
    if (!instance) return false;
    res_lock_t inst_lock(instance);
    auto* inst = inst_lock.get<pba_inst_t>();
    if (!inst || !inst->pba_item) return false;
    res_lock_t info_lock(inst->pba_item);
    const auto* info = info_lock.get<pba_info_t>();
    if (!info) return false;
    i32 wanted[max_wanted];
    i32 left = count;
    for (i32 i = 0; i < count; ++i) wanted[i] = i;
    for (u32 b = 0; b < info->behavior_count && left > 0; ++b) {
        const char* name = info->behavior(b)->name();
        for (i32 w = 0; w < left; ++w) {
            if (strcasecmp(name, names[wanted[w]]) != 0) continue;
            out[wanted[w]] = static_cast<i32>(b);
            wanted[w] = wanted[--left];
            break;
        }
    }
    return left == 0 && within;
}

bool pba_resolve_behaviors(c_item_t* instance, const behavior_slot_t* table, i32* out)
{
    const char* names[max_wanted] = {};
    i32 found[max_wanted] = {};
    bool all = true;
    i32 count = 0;
    for (const behavior_slot_t* row = table; row->name && row->name[0]; ++row) {
        if (count < max_wanted) {
            names[count++] = row->name;
        } else {
            out[row->slot] = -1;   // past the limit: reported as missing
            all = false;
        }
    }
    all = pba_resolve_behaviors(instance, names, count, found) && all;
    for (i32 i = 0; i < count; ++i) out[table[i].slot] = found[i];
    return all;
}
