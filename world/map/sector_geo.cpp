#include "world/map/sector_geo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/file_bytes.h"
#include "world/collision/cd_bvtree.h"
#include "world/collision/cd_slab4.h"
#include "world/map/map_reader.h"

namespace {

double time_now() { return host->tmr_read ? host->tmr_read() : 0.0; }

// The exit fraction of a sector's box is raised by this share before it is compared with the
// entry, as the flat copies' own walks do, so rounding turns no grazing segment away.
constexpr float exit_slack = 1.0f + 1e-5f;
constexpr float no_box_min = 3.37e38f;   // an unused slot of a group: a box no segment enters
constexpr float no_box_max = -3.37e38f;

bool walk_corners(const void* owner, u32 feature, const vec3** c0, const vec3** c1, const vec3** c2)
{
    return static_cast<const sector_geo_t*>(owner)->triangle_corners(feature, c0, c1, c2);
}

// True when every triangle below n is at hand, for a copy (its corners) or else for a refit
// (its chunk loaded); else *missing is the first that is not.
bool triangles_at_hand(const sector_geo_t* geo, const cd_bvnode_t* n, bool for_copy, u32* missing)
{
    if (!n->is_leaf())
        return triangles_at_hand(geo, n->left, for_copy, missing) && triangles_at_hand(geo, n->right, for_copy, missing);
    const cd_bvleaf_t* leaf = cd_as_leaf(n);
    const vec3 *c0, *c1, *c2;
    for (u32 i = 0; i < leaf->count; ++i) {
        const u32 f = leaf->ids[i];
        if (for_copy ? !geo->triangle_corners(f, &c0, &c1, &c2) : !geo->feature_at_hand(f)) {
            *missing = f;
            return false;
        }
    }
    return true;
}

bool key_less(const sector_key_t& x, const sector_key_t& y)
{
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.c < y.c;
}

cd_bvnode_t* sector_leaf(const cd_bvbuild_node_t* leaf, void* owner, cd_bvtree_t* tree)
{
    return static_cast<sector_geo_t*>(owner)->roots[tree->leaf_items(leaf)->id];
}

u32 sector_leaf_size(const cd_bvbuild_node_t*, void*) { return 0; }

bool in_block(const cd_bvnode_t* n, const void* block, u32 size)
{
    return reinterpret_cast<const u8*>(n) >= static_cast<const u8*>(block) &&
           reinterpret_cast<const u8*>(n) < static_cast<const u8*>(block) + size;
}

// The triangles of a sector tree: what refitting it costs.
u32 features_below(const cd_bvnode_t* n)
{
    if (!n->is_leaf()) return features_below(n->left) + features_below(n->right);
    return cd_as_leaf(n)->count;
}

// Bounds of the region's own nodes from their children, leaves (sector roots) first.
void refit_own(cd_bvnode_t* n, const void* block, u32 size)
{
    if (n->is_leaf() || !in_block(n, block, size)) return;
    refit_own(n->left, block, size);
    refit_own(n->right, block, size);
    n->set_empty();
    n->extend(*n->left);
    n->extend(*n->right);
}

}  // namespace

sector_geo_t::sector_geo_t()
{
    set_name("map_e");
    bounds.set_empty();
    std::memset(roots, 0, sizeof(roots));
}

sector_geo_t::~sector_geo_t() { clear(); }

void sector_geo_t::clear()
{
    while (regions) free_region(regions);
    for (u32 s = 0; s < sector_count; ++s)
        if (sectors[s].item) {
            sectors[s].users = 1;
            drop_sector(s);
        }
    map_free(sectors);
    sectors = nullptr;
    sector_count = 0;
    index.clear();
    no_index = 1;
    single_sector = 0;
    bytes_in_use = 0;
    loaded_count = 0;
}

bool sector_geo_t::load_index(const char* folder)
{
    clear();
    bounds.set_empty();
    bounds.extend_box(vec3(0, 0, 0), vec3(0, 0, 0));
    bsphere.centre = vec3(0, 0, 0);
    bsphere.radius = 1.0f;
    char path[256];
    std::snprintf(path, sizeof(path), "%s/aabb.dat", folder);
    file_bytes_t file;
    const file_read_t got = file_bytes_read(path, static_cast<u32>(map_block_limit), &file);
    if (got == file_read_t::missing) return true;   // a map without collision
    if (got != file_read_t::ok) {
        log_error("cannot read %s (%s)", path, file.reason);
        return false;
    }
    const bool ok = index.read(file.data, file.size, path);
    file_bytes_free(&file);
    if (!ok) return false;
    auto* table = static_cast<sector_rec_t*>(index.count ? map_alloc(sizeof(sector_rec_t) * u64{index.count}) : nullptr);
    if (index.count && !table) {
        log_error("cannot allocate %u sector records", index.count);
        index.clear();
        return false;
    }
    for (u32 i = 0; i < index.count; ++i) {
        // Insertion by key keeps the table sorted for the look-up; a repeated key names one sector.
        const sector_key_t key = index.keys[i];
        u32 at = sector_count;
        while (at > 0 && key_less(key, table[at - 1].key)) --at;
        if (at > 0 && !key_less(table[at - 1].key, key)) continue;
        std::memmove(table + at + 1, table + at, sizeof(sector_rec_t) * (sector_count - at));
        sector_rec_t& rec = table[at];
        rec = sector_rec_t{};
        rec.key = key;
        std::snprintf(rec.name, sizeof(rec.name), "%s/aabb%04x%04x%04x.btr", folder, key.a, key.b, key.c);
        ++sector_count;
    }
    sectors = table;
    no_index = 0;
    bounds.set_empty();
    bounds.extend_box(index.min, index.max);
    bsphere.centre = (index.min + index.max) * 0.5f;
    const vec3 half = index.max - bsphere.centre;
    bsphere.radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) + 1.0f;
    single_sector = sector_count == 1;
    if (single_sector && !take_sector(nullptr, 0)) single_sector = 0;
    return true;
}

sector_rec_t* sector_geo_t::find_sector(i32 a, i32 b, i32 c) const
{
    if (a < 0 || b < 0 || c < 0 || a > 0xFFFF || b > 0xFFFF || c > 0xFFFF) return nullptr;
    const sector_key_t key{static_cast<u16>(a), static_cast<u16>(b), static_cast<u16>(c)};
    u32 lo = 0, hi = sector_count;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (key_less(sectors[mid].key, key)) lo = mid + 1;
        else hi = mid;
    }
    return lo < sector_count && !key_less(key, sectors[lo].key) ? &sectors[lo] : nullptr;
}

cd_bvnode_t* sector_geo_t::get_tree(void** ctx) const
{
    if (ctx) *ctx = nullptr;
    return nullptr;
}

cd_bvnode_t* sector_geo_t::get_tree_in_box(void** ctx, const vec3* min, const vec3* max) const
{
    *ctx = nullptr;
    // A box with a coordinate that is not a finite number holds no part of the map.
    if (no_index || !cd_finite(*min) || !cd_finite(*max)) return nullptr;
    const vec3& bmin = index.min;
    const vec3& bmax = index.max;
    if (max->x < bmin.x || min->x > bmax.x || max->y < bmin.y || min->y > bmax.y || max->z < bmin.z ||
        min->z > bmax.z)
        return nullptr;
    // The cells of the clipped box, taken in the files' frame (z mirrored).
    const vec3 lo(std::fmax(min->x, bmin.x), std::fmax(min->y, bmin.y), -std::fmin(max->z, bmax.z));
    const vec3 hi(std::fmin(max->x, bmax.x), std::fmin(max->y, bmax.y), -std::fmax(min->z, bmin.z));
    i32 low[3], high[3];
    index.grid.cell_of(lo, low);
    index.grid.cell_of(hi, high);
    for (int k = 0; k < 3; ++k) {
        low[k] = low[k] - 1 < 0 ? 0 : low[k] - 1;
        high[k] += 1;
    }
    // The region list is the geom's private memory of earlier queries, not part of its shape.
    auto* self = const_cast<sector_geo_t*>(this);
    for (sector_region_t* r = self->regions; r; r = r->next) {
        bool covers = true;
        for (int k = 0; k < 3; ++k) covers = covers && r->low[k] <= low[k] && r->high[k] >= high[k];
        if (!covers) continue;
        ++r->users;
        r->last_use = time_now();
        *ctx = r;
        return r->root;
    }
    sector_region_t* r = self->build_region(low, high);
    if (!r) return nullptr;
    *ctx = r;
    return r->root;
}

void sector_geo_t::release_tree(void** ctx) const
{
    auto* r = static_cast<sector_region_t*>(*ctx);
    if (r && !no_index && r->users > 0) --r->users;
    *ctx = nullptr;
}

void sector_geo_t::set_transform(const quat_t*) { log_warning("WARNING: map_e collision data rotation not supported"); }

bool sector_geo_t::take_sector(sector_region_t* region, u32 s)
{
    sector_rec_t& rec = sectors[s];
    if (rec.users == 0) {
        c_item_t* item = host->mm_precache ? host->mm_precache(rec.name) : nullptr;
        if (!item || !cache_item_lock(item)) {
            log_error("cannot load sector %s", rec.name);
            if (item) host->ci_dec_refs(item);
            return false;
        }
        rec.item = item;
        bytes_in_use += static_cast<u32>(item->size);
        ++loaded_count;
        reserve_sector_walk(&rec);
    }
    ++rec.users;
    if (region) region->sectors[region->count++] = s;
    return true;
}

void sector_geo_t::drop_sector(u32 s)
{
    sector_rec_t& rec = sectors[s];
    if (rec.users == 0 || --rec.users > 0) return;
    bytes_in_use -= static_cast<u32>(rec.item->size);
    --loaded_count;
    cache_item_unlock(rec.item);
    host->ci_dec_refs(rec.item);
    rec.item = nullptr;
    rec.refitted = 0;
    bytes_in_use -= rec.walk_bytes;
    host_delete(rec.walk);
    host_delete(rec.walk_shell);
    map_free(rec.walk_room);
    rec.walk = rec.walk_shell = nullptr;
    rec.walk_room = nullptr;
    rec.walk_bytes = 0;
    rec.walk_tried = 0;
    rec.walk_waits = cd_no_feature;
}

bool sector_geo_t::covers_whole_map(const i32 low[3], const i32 high[3]) const
{
    // The map's own cells, in the files' frame (z mirrored) as the sector keys are.
    const vec3 bottom(index.min.x, index.min.y, -index.max.z), top(index.max.x, index.max.y, -index.min.z);
    i32 first[3], last[3];
    index.grid.cell_of(bottom, first);
    index.grid.cell_of(top, last);
    for (int k = 0; k < 3; ++k)
        if (low[k] > first[k] || high[k] < last[k]) return false;
    return true;
}

sector_region_t* sector_geo_t::build_region(const i32 low[3], const i32 high[3])
{
    auto* r = static_cast<sector_region_t*>(map_alloc(sizeof(sector_region_t)));
    if (!r) {
        log_error("cannot allocate a region");
        return nullptr;
    }
    *r = sector_region_t{};
    for (int k = 0; k < 3; ++k) {
        r->low[k] = low[k];
        r->high[k] = high[k];
    }
    // Sectors in the cell range, in table order. A range naming more sectors than a region holds
    // keeps the first sector_region_limit and says so.
    bool capped = false;
    for (u32 s = 0; s < sector_count; ++s) {
        const sector_key_t& k = sectors[s].key;
        if (k.a < low[0] || k.a > high[0] || k.b < low[1] || k.b > high[1] || k.c < low[2] || k.c > high[2])
            continue;
        if (r->count == sector_region_limit) {
            capped = true;
            break;
        }
        (void)take_sector(r, s);
    }
    if (capped && covers_whole_map(low, high))
        log_error("building whole tree & maximum number[%d] of sectors reached", static_cast<int>(sector_region_limit));
    else if (capped)
        log_error("building region & maximum number[%d] of sectors reached", static_cast<int>(sector_region_limit));
    cd_bvtree_t builder(512, 128);
    builder.set_build(this, 0.0f, 1, &sector_leaf, &sector_leaf_size, nullptr);
    bool items_ok = true;
    for (u32 i = 0; i < r->count; ++i) {
        cd_bvnode_t* root = static_cast<cd_bvnode_t*>(sectors[r->sectors[i]].item->data);
        roots[i] = root;
        cd_bvitem_t* item = builder.add_leaf();
        if (!item) {
            items_ok = false;
            break;
        }
        item->id = i;
        item->min = vec3(root->min[0], root->min[1], root->min[2]);
        item->max = vec3(root->max[0], root->max[1], root->max[2]);
        item->centre = (item->min + item->max) * 0.5f;
    }
    r->root = items_ok ? builder.build(&r->tree_size, &r->block) : nullptr;
    if (!r->root) {
        if (!items_ok || r->count) log_error("cannot build the tree of a region (%u sectors)", r->count);
        for (u32 i = 0; i < r->count; ++i) drop_sector(r->sectors[i]);
        map_free(r->block);
        map_free(r);
        return nullptr;
    }
    bytes_in_use += r->tree_size;
    // The boxes of the sectors' flat copies, room for every sector: gathered again as copies are
    // made, always in this block.
    constexpr size_t line = alignof(cd_bvwalk_node_t);
    const size_t list_bytes = sizeof(u32) * (r->count + 1u);
    const u32 bytes = static_cast<u32>(list_bytes + line - 1 + sizeof(cd_bvwalk_node_t) * ((r->count + 3u) / 4u));
    auto* block = static_cast<u8*>(map_alloc(bytes));
    if (block) {
        const uintptr_t misfit = reinterpret_cast<uintptr_t>(block + list_bytes) % line;
        r->unwalked = reinterpret_cast<u32*>(block);
        r->groups = reinterpret_cast<cd_bvwalk_node_t*>(block + list_bytes + (misfit ? line - misfit : 0));
        r->walk_block_bytes = bytes;
        bytes_in_use += bytes;
    } else {
        log_error("cannot allocate the boxes of a region (%u sectors); its traces walk the tree", r->count);
    }
    r->users = 1;
    r->last_use = time_now();
    sector_region_t** tail = &regions;
    while (*tail) tail = &(*tail)->next;
    *tail = r;
    if (settle_on_build) settle_region(r);
    return r;
}

void sector_geo_t::free_region(sector_region_t* region)
{
    for (u32 i = 0; i < region->count; ++i) drop_sector(region->sectors[i]);
    for (sector_region_t** link = &regions; *link; link = &(*link)->next)
        if (*link == region) {
            *link = region->next;
            break;
        }
    bytes_in_use -= region->tree_size + region->walk_block_bytes;
    map_free(region->block);
    map_free(region->unwalked);   // the head of the groups' block
    map_free(region);
}

void sector_geo_t::reserve_sector_walk(sector_rec_t* rec)
{
    const size_t bytes = cd_bvwalk_t::room_for(static_cast<const cd_bvnode_t*>(rec->item->data));
    if (bytes == 0) return;   // a tree no copy can take: its traces walk the tree
    rec->walk_shell = host_new<cd_bvwalk_t>();
    rec->walk_room = rec->walk_shell ? map_alloc(bytes) : nullptr;
    if (!rec->walk_room) {
        host_delete(rec->walk_shell);
        rec->walk_shell = nullptr;
        log_error("cannot reserve the flat copy of %s; its traces walk the tree", rec->name);
        return;
    }
    rec->walk_bytes = static_cast<u32>(bytes);
    bytes_in_use += rec->walk_bytes;
}

u32 sector_geo_t::make_sector_walk(sector_rec_t* rec, u32 epoch)
{
    if (rec->walk || !rec->walk_shell || (rec->walk_tried && rec->walk_epoch == epoch)) return 0;
    rec->walk_tried = 1;
    rec->walk_epoch = epoch;
    // A sector whose chunks have not all come waits for them: its traces walk the tree meanwhile.
    // The triangle found missing last time is looked at first: while it is still missing, the
    // sector's other triangles need not be.
    const vec3 *c0, *c1, *c2;
    if (rec->walk_waits != cd_no_feature && !triangle_corners(rec->walk_waits, &c0, &c1, &c2)) return 0;
    const auto* root = static_cast<const cd_bvnode_t*>(rec->item->data);
    const u32 work = features_below(root);
    if (!triangles_at_hand(this, root, true, &rec->walk_waits)) return work;
    rec->walk_waits = cd_no_feature;
    // The copy fills the reserved room, which it takes over whatever the outcome.
    cd_bvwalk_t* walk = rec->walk_shell;
    void* room = rec->walk_room;
    rec->walk_shell = nullptr;
    rec->walk_room = nullptr;
    if (!walk->build(root, this, walk_corners, room, rec->walk_bytes)) {
        host_delete(walk);
        bytes_in_use -= rec->walk_bytes;
        rec->walk_bytes = 0;
        log_error("cannot make the flat copy of %s; its traces walk the tree", rec->name);
        return work;
    }
    rec->walk = walk;
    return work;
}

bool sector_geo_t::prepare_walks(sector_region_t* region)
{
    if (!region->groups) return false;
    region->traced = 1;
    const u32 epoch = triangle_epoch();
    if (region->walks_known && region->walk_epoch == epoch) return true;
    region->walks_known = 1;
    region->walk_epoch = epoch;
    region->group_count = region->unwalked_count = 0;
    // A segment makes at most one new copy: the others wait for the ageing pass (or a later
    // segment), so that no single trace pays for a whole region's copies; behind the loading
    // screen it makes them all. Neither allocates: a copy fills the room its sector reserved, the
    // boxes the block the region was built with.
    u32 walked = 0;
    bool made = false;
    for (u32 i = 0; i < region->count; ++i) {
        sector_rec_t& rec = sectors[region->sectors[i]];
        if ((settle_on_build || !made) && !rec.walk) {
            (void)make_sector_walk(&rec, epoch);
            made = rec.walk != nullptr;
        }
        if (rec.walk) ++walked;
    }
    // The other regions that hold the sector take its copy in at their next segment.
    if (made)
        for (sector_region_t* r = regions; r; r = r->next)
            if (r != region) r->walks_known = 0;
    const u32 count = (walked + 3u) / 4u;
    cd_bvwalk_node_t* groups = region->groups;
    region->group_count = count;
    for (u32 g = 0; g < count; ++g)
        for (int k = 0; k < 4; ++k) {
            groups[g].child[k] = groups[g].count[k] = 0;
            for (int a = 0; a < 3; ++a) {
                groups[g].box[2 * a][k] = no_box_min;
                groups[g].box[2 * a + 1][k] = no_box_max;
            }
        }
    u32 slot = 0;
    for (u32 i = 0; i < region->count; ++i) {
        const u32 s = region->sectors[i];
        if (!sectors[s].walk) {
            region->unwalked[region->unwalked_count++] = s;
            continue;
        }
        // The sector's box: its copy's root boxes together, each already grown by the copy's
        // margin.
        cd_bvwalk_node_t& out = groups[slot / 4u];
        const int k = static_cast<int>(slot % 4u);
        ++slot;
        const cd_bvwalk_node_t& root = sectors[s].walk->nodes[0];
        out.child[k] = s;
        out.count[k] = 1;   // the slot holds a sector, whose index may be 0
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 4; ++c) {
                out.box[2 * a][k] = std::fmin(out.box[2 * a][k], root.box[2 * a][c]);
                out.box[2 * a + 1][k] = std::fmax(out.box[2 * a + 1][k], root.box[2 * a + 1][c]);
            }
    }
    return true;
}

bool sector_geo_t::trace_nearest_below(const cd_bvnode_t* root, const vec3* start, const vec3* delta, u32 spare,
                                       float* t, u32* feature) const
{
    sector_region_t* region = regions;
    while (region && region->root != root) region = region->next;
    if (!region) return cd_geo_t::trace_nearest_below(root, start, delta, spare, t, feature);
    return region_nearest(region, start, delta, spare, t, feature);
}

int sector_geo_t::trace_nearest_in_box(const vec3* start, const vec3* delta, u32 spare, float* t, u32* feature) const
{
    if (delta->length_sq() <= 0.0f) return 0;
    const vec3 end = *start + *delta;
    const vec3 lo = vec3::min(*start, end), hi = vec3::max(*start, end);
    void* ctx = nullptr;
    const bool hit = get_tree_in_box(&ctx, &lo, &hi) &&
                     region_nearest(static_cast<sector_region_t*>(ctx), start, delta, spare, t, feature);
    release_tree(&ctx);
    return hit ? 1 : 0;
}

bool sector_geo_t::region_nearest(sector_region_t* region, const vec3* start, const vec3* delta, u32 spare, float* t,
                                  u32* feature) const
{
    // The copies are the geom's private memory of earlier queries, as the regions are.
    if (!const_cast<sector_geo_t*>(this)->prepare_walks(region))
        return cd_geo_t::trace_nearest_below(region->root, start, delta, spare, t, feature);
    if (delta->length_sq() <= 0.0f) return false;
    struct met_t {
        float t_enter;   // where the segment enters the sector's box
        u32 sector;
    };
    met_t met[sector_region_limit];
    u32 met_count = 0;
    // Kept in order of entry: a region has few sectors on a segment's way.
    const auto meet = [&](float t_enter, u32 s) {
        u32 j = met_count++;
        while (j > 0 && met[j - 1].t_enter > t_enter) {
            met[j] = met[j - 1];
            --j;
        }
        met[j] = {t_enter, s};
    };
    const cd_slab4_t slabs(*start, *delta);
    for (u32 g = 0; g < region->group_count; ++g) {
        const cd_bvwalk_node_t& group = region->groups[g];
        alignas(16) float enter[4];
        const int met_slots = slabs.enter(group.box, 1.0f, exit_slack, enter) & cd_slots_used(group.child, group.count);
        for (unsigned bits = static_cast<unsigned>(met_slots); bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            meet(enter[k], group.child[k]);
        }
    }
    if (region->unwalked_count) {
        cd_seg_slabs_t seg;
        seg.set(*start, *delta);
        for (u32 i = 0; i < region->unwalked_count; ++i) {
            float t0 = 0.0f;
            const u32 s = region->unwalked[i];
            if (seg.enter(*static_cast<const cd_bvnode_t*>(sectors[s].item->data), 1.0f, &t0)) meet(t0, s);
        }
    }
    float best = 1.0f;
    bool hit = false;
    for (u32 i = 0; i < met_count && met[i].t_enter <= best; ++i) {
        const sector_rec_t& rec = sectors[met[i].sector];
        float ti = best;
        u32 fi = cd_no_feature;
        const bool got = rec.walk ? rec.walk->nearest(start, delta, &ti, &fi, nullptr, best)
                                  : cd_geo_t::trace_nearest_below(static_cast<const cd_bvnode_t*>(rec.item->data),
                                                                  start, delta, spare, &ti, &fi);
        if (got && ti <= best) {
            best = ti;
            *feature = fi;
            hit = true;
        }
    }
    if (hit) *t = best;
    return hit;
}

bool sector_geo_t::finish_region(sector_region_t* region, u32* work)
{
    bool done = true;
    for (u32 i = 0; i < region->count; ++i) {
        sector_rec_t& rec = sectors[region->sectors[i]];
        if (rec.refitted) continue;
        if (pass_budget && *work >= pass_budget) {
            done = false;
            break;
        }
        auto* root = static_cast<cd_bvnode_t*>(rec.item->data);
        // A sector whose triangles are not all at hand waits for a pass of its own, which loads
        // the chunk of the first missing one and stops there; the refit follows in a later pass.
        // A chunk that cannot be loaded leaves its triangles out of the refit.
        u32 missing = cd_no_feature;
        if (!triangles_at_hand(this, root, false, &missing)) {
            if (*work > 0) {
                done = false;
                break;
            }
            cd_prim_t loaded;
            loaded.feature = missing;
            loaded.parts = cd_part_bounds;
            (void)get_primitive(&loaded, false);
            if (feature_at_hand(missing)) {
                *work += 1;
                done = false;
                break;
            }
        }
        rec.refitted = 1;
        *work += features_below(root);
        if (!refit_sector_node(root)) {
            done = false;
            break;
        }
    }
    // The region's own nodes take in its sectors as they stand, so that a query between two
    // passes meets every triangle of a sector refitted so far.
    refit_own(region->root, region->block, region->tree_size);
    return done;
}

bool sector_geo_t::copy_region(sector_region_t* region, u32* work)
{
    if (!region->traced) return true;
    const u32 epoch = triangle_epoch();
    bool made = false, done = true;
    for (u32 i = 0; i < region->count; ++i) {
        sector_rec_t& rec = sectors[region->sectors[i]];
        if (rec.walk || !rec.walk_shell || (rec.walk_tried && rec.walk_epoch == epoch)) continue;
        if (pass_budget && *work >= pass_budget) {
            done = false;
            break;
        }
        *work += make_sector_walk(&rec, epoch);
        made = made || rec.walk;
    }
    // The regions gather their copies again at their next segment.
    if (made)
        for (sector_region_t* r = regions; r; r = r->next) r->walks_known = 0;
    return done;
}

void sector_geo_t::age_sectors()
{
    const double now = time_now();
    bool busy = false;
    u32 work = 0;
    for (sector_region_t* r = regions; r;) {
        sector_region_t* next = r->next;
        if (ageing && r->users == 0 && now - r->last_use > max_age) {
            free_region(r);
        } else if (!busy) {
            if (!r->finished) r->finished = finish_region(r, &work) ? 1 : 0;
            busy = !r->finished || !copy_region(r, &work);
        }
        r = next;
    }
    pass_work = work;
}

void sector_geo_t::settle_region(sector_region_t* region)
{
    const u32 budget = pass_budget;
    pass_budget = 0;   // no bound: the loading screen takes it all at once
    // A pass ends before a sector whose chunk has to load and loads it at the next; a pass that
    // did nothing (a chunk that cannot load) leaves the rest to the ageing pass.
    u32 work = 0;
    while (!region->finished) {
        work = 0;
        region->finished = finish_region(region, &work) ? 1 : 0;
        if (work == 0) break;
    }
    // The copies too: the level's first traces come as play begins, and each copy made then
    // would fill fresh pages in a frame of play.
    region->traced = 1;
    (void)copy_region(region, &work);
    pass_budget = budget;
}
