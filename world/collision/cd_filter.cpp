/*
 * Decides whether a physics query skips, notes or stops at a candidate geom, from type tests on
 * the entity that owns it. The probe and mode filters reach the owner through a scope that keeps
 * its resource item locked during the tests, and a candidate without a usable owner is solid. The
 * ignore list is checked first, by pointer alone, before the decision falls to the mode.
 */
#include "world/collision/cd_filter.h"

#include "module/base/cache_item.h"
#include "tolv/entity_base.h"
#include "world/collision/cd_geo.h"

namespace {

constexpr u32 parent_placed = 256;   // parent type bit of the placed, collidable entities
constexpr u32 parent_actor = 2;      // parent type bit skipped by modes 11 and 13

u32 mode_verdict(u32 mode, const entity_base_t* e)
{
    auto match = [e](u32 mask, i32 how) { return e->match_type_user(mask, how); };
    switch (mode) {
    case 0:
    case 8:
        if (!e->parent_type(parent_placed)) return cd_skip;
        return match(64, match_only) ? cd_solid : cd_skip;
    case 1: return match(64, match_only) ? cd_solid : cd_skip;
    case 2: return match(65, match_only) ? cd_solid : cd_skip;
    case 3: return match(193, match_only) ? cd_solid : cd_skip;
    case 4:
        // The 64 test comes first, so a placed entity that passes it is only touched, not solid.
        if (match(64, match_any)) return cd_touch;
        return e->parent_type(parent_placed) ? cd_solid : cd_skip;
    case 5:
        // The order is the reverse of mode 4: solid is decided first, and touch is left for owners
        // that fail the 641 test.
        if (match(641, match_only)) return cd_solid;
        return match(64, match_any) ? cd_touch : cd_skip;
    case 6: return match(705, match_only) ? cd_solid : cd_skip;
    case 7: return match(1, match_only) ? cd_solid : cd_skip;
    case 9: return match(1, match_any) ? cd_solid : cd_skip;
    case 10: return match(321, match_only) ? cd_solid : cd_skip;
    case 11:
        if (e->parent_type(parent_actor)) return cd_skip;
        return match(321, match_only) ? cd_solid : cd_skip;
    case 12: return match(81, match_only) ? cd_solid : cd_skip;
    case 13:
        if (e->parent_type(parent_actor)) return cd_skip;
        return match(337, match_only) ? cd_solid : cd_skip;
    default: return cd_solid;
    }
}

// The owner entity of a candidate for the span of one test, its item locked meanwhile. A
// candidate whose owner item does not load counts as having no owner.
class owner_scope_t {
public:
    const entity_base_t* entity = nullptr;   // borrowed
    c_item_t* item = nullptr;                // locked while the scope lasts

    explicit owner_scope_t(const cd_geo_t* g)
    {
        if (!g || !g->owner_entity) return;
        if (g->owner_item) {
            // On failure both fields stay null, so the destructor unlocks nothing and the filters
            // see no owner.
            if (!cache_item_lock(g->owner_item)) return;
            item = g->owner_item;
        }
        entity = static_cast<const entity_base_t*>(g->owner_entity);
    }
    ~owner_scope_t()
    {
        if (item) cache_item_unlock(item);
    }
    // A copy would unlock the same item a second time.
    owner_scope_t(const owner_scope_t&) = delete;
    owner_scope_t& operator=(const owner_scope_t&) = delete;
};

}  // namespace

const cd_filter_t cd_probe_filter = {&cd_filter_probe, 0};

u32 phys_default_filter(uintptr_t, const cd_geo_t*, const cd_geo_t*)
{
    return cd_solid;
}

u32 cd_filter_probe(uintptr_t, const cd_geo_t*, const cd_geo_t* candidate)
{
    owner_scope_t owner(candidate);
    if (!owner.entity) return cd_solid;
    if (owner.entity->parent_type(parent_placed) && owner.entity->match_type_user(64, match_any)) return cd_skip;
    return cd_solid;
}

u32 cd_filter_by_mode(uintptr_t mode, const cd_geo_t*, const cd_geo_t* candidate)
{
    // Compared at full width before the cast, so a large argument cannot be cut down to a valid
    // mode; no item is locked for it.
    if (mode >= cd_filter_mode_count) return cd_solid;
    owner_scope_t owner(candidate);
    if (!owner.entity) return cd_solid;
    return mode_verdict(static_cast<u32>(mode), owner.entity);
}

u32 cd_filter_by_mode_ignore(uintptr_t record, const cd_geo_t* moving, const cd_geo_t* candidate)
{
    const cd_filter_ignore_t* r = reinterpret_cast<const cd_filter_ignore_t*>(record);
    if (!r) return cd_solid;
    // Only addresses are compared, so the owner's item need not be locked here.
    if (candidate && candidate->owner_entity && r->owners)
        for (u32 i = 0; i < r->count; ++i)
            if (r->owners[i] == candidate->owner_entity) return cd_skip;
    return cd_filter_by_mode(r->mode, moving, candidate);
}
