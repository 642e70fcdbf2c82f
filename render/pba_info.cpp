/*
 * Name lookups over the description's tables: each finder passes its entry count and a name
 * accessor to one shared linear scan, which returns the first match.
 */
#include "render/pba_info.h"

#include <strings.h>

namespace {

template <typename F>
i32 find_in(u32 count, const char* name, F name_of)
{
    if (!name) return -2;
    for (u32 i = 0; i < count; ++i)
        if (strcasecmp(name_of(i), name) == 0) return static_cast<i32>(i);
    // Not -1, because pba_inst_t takes behaviour index -1 as its custom record.
    return -2;
}

}  // namespace

i32 pba_feature_t::find_value(const char* state) const
{
    return find_in(state_count, state, [this](u32 i) { return state_name(i); });
}

i32 pba_info_t::find_feature(const char* name) const
{
    return find_in(feature_count, name, [this](u32 i) { return feature(i)->name(); });
}

i32 pba_info_t::find_animation(const char* name) const
{
    return find_in(animation_count, name, [this](u32 i) { return animation(i)->name(); });
}

i32 pba_info_t::find_behavior(const char* name) const
{
    return find_in(behavior_count, name, [this](u32 i) { return behavior(i)->name(); });
}
