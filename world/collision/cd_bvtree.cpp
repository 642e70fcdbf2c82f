#include "world/collision/cd_bvtree.h"

#include <cstddef>
#include <cstring>

#include "module/base/host_table.h"
#include "world/collision/cd_lanes.h"

// What the partition of a range learned of its left half: the box of the half's items and the
// sum of their centres in list order, as range_bounds would find them.
struct cd_bvhalf_t {
    vec3 lo, hi;   // box of the items on x, y, z
    vec3 sum;      // centres added in list order
};

namespace {

void* mem_alloc(size_t bytes)
{
    return host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr;
}

void mem_free(void* block)
{
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}

// The bounds and centres of an item, read four floats at a time from its record: each load stays
// within the 40 bytes, and the lane it reads beyond the field is left out of every answer.
static_assert(sizeof(cd_bvitem_t) == 40 && offsetof(cd_bvitem_t, centre) == 4 && offsetof(cd_bvitem_t, min) == 16 &&
                  offsetof(cd_bvitem_t, max) == 28,
              "the item's floats lie where the four-lane loads read them");
inline const float* item_floats(const cd_bvitem_t* it) { return reinterpret_cast<const float*>(it); }
inline cd_lanes_t load_centre(const cd_bvitem_t* it) { return cd_load4(item_floats(it) + 1); }   // c.xyz, min.x
inline cd_lanes_t load_min(const cd_bvitem_t* it) { return cd_load4(item_floats(it) + 4); }      // min.xyz, max.x
inline cd_lanes_t load_max(const cd_bvitem_t* it) { return cd_load4(item_floats(it) + 6); }      // min.z, max.xyz

// The box of the items it[0, count) into lo and hi and, when sum is given, their centres added in
// list order: lane by lane the same comparisons and sums as vec3::min, vec3::max and +=, item by
// item, so the answers are the scalar loop's to the last bit.
void range_bounds(const cd_bvitem_t* it, u32 count, vec3* lo, vec3* hi, vec3* sum)
{
    cd_lanes_t l = cd_splat(cd_empty_min), h = cd_splat(cd_empty_max);
    if (sum) {
        cd_lanes_t s = cd_splat(0.0f);
        for (u32 i = 0; i < count; ++i) {
            l = cd_min(load_min(it + i), l);
            h = cd_max(load_max(it + i), h);
            s = s + load_centre(it + i);
        }
        float f[4];
        cd_store4(f, s);
        *sum = vec3(f[0], f[1], f[2]);
    } else {
        for (u32 i = 0; i < count; ++i) {
            l = cd_min(load_min(it + i), l);
            h = cd_max(load_max(it + i), h);
        }
    }
    float f[4];
    cd_store4(f, l);
    *lo = vec3(f[0], f[1], f[2]);
    cd_store4(f, h);
    *hi = vec3(f[1], f[2], f[3]);
}

// The variance split of the items it[0, count) whose centres, added in list order, make sum.
void variance_split(const cd_bvitem_t* it, u32 count, const vec3& sum, float* value, u32* axis)
{
    vec3 mean = sum;
    mean *= 1.0f / static_cast<float>(count);
    const cd_lanes_t m = cd_lanes(mean.x, mean.y, mean.z, 0.0f);
    cd_lanes_t v = cd_splat(0.0f);
    for (u32 i = 0; i < count; ++i) {
        const cd_lanes_t d = load_centre(it + i) - m;
        v = v + d * d;
    }
    float f[4];
    cd_store4(f, v);
    vec3 var(f[0], f[1], f[2]);
    var *= 1.0f / static_cast<float>(count);
    u32 a = 0;
    if (var.x <= var.y) a = 1;
    if (var[static_cast<int>(a)] <= var.z) a = 2;
    *axis = a;
    *value = mean[static_cast<int>(a)];
}

// A box and a sum of centres grown in lanes, item by item, as range_bounds grows them.
struct lane_box_t {
    cd_lanes_t lo = cd_splat(cd_empty_min), hi = cd_splat(cd_empty_max), sum = cd_splat(0.0f);

    void add(const cd_bvitem_t* it)
    {
        lo = cd_min(load_min(it), lo);
        hi = cd_max(load_max(it), hi);
        sum = sum + load_centre(it);
    }
    void store(cd_bvhalf_t* h) const
    {
        float f[4];
        cd_store4(f, lo);
        h->lo = vec3(f[0], f[1], f[2]);
        cd_store4(f, hi);
        h->hi = vec3(f[1], f[2], f[3]);
        cd_store4(f, sum);
        h->sum = vec3(f[0], f[1], f[2]);
    }
};

// Partitions it[0, count) in place, swapping from both ends, so that the items whose centre on
// the axis is at most value come first; answers their number. No scratch copy of the items is
// made. The axis is a template argument so the scan reads its field without choosing per item.
// The left half's places settle in list order, each once, so its box and the sum of its centres
// are taken as they settle, in the order its own split would take them.
template <float vec3::*axis>
u32 partition(cd_bvitem_t* it, u32 count, float value, cd_bvhalf_t* left)
{
    lane_box_t l;
    u32 i = 0, j = count;
    for (;;) {
        while (i < j && it[i].centre.*axis <= value) l.add(it + i++);
        while (i < j && !(it[j - 1].centre.*axis <= value)) --j;
        if (i >= j) break;
        const cd_bvitem_t t = it[i];
        it[i] = it[j - 1];
        l.add(it + i++);
        it[--j] = t;
    }
    l.store(left);
    return i;
}

}  // namespace

bool cd_bvtree_variance_split(float* value, u32* axis, u32 count, const vec3*, const vec3*, void*,
                              cd_bvtree_t* tree)
{
    const cd_bvitem_t* it = tree->range;
    vec3 lo, hi, sum;
    range_bounds(it, count, &lo, &hi, &sum);
    variance_split(it, count, sum, value, axis);
    return true;
}

cd_bvtree_t::cd_bvtree_t(u32 item_blk, u32 node_blk)
    : item_block(item_blk ? item_blk : 1), node_block(node_blk ? node_blk : 1)
{
}

cd_bvtree_t::~cd_bvtree_t()
{
    clear();
}

void cd_bvtree_t::clear()
{
    mem_free(items);
    mem_free(nodes);
    items = nullptr;
    nodes = nullptr;
    item_count = item_capacity = node_count = 0;
    range = nullptr;
    range_count = 0;
}

void cd_bvtree_t::set_build(void* own, float size, u16 limit, cd_bvleaf_fn leaf, cd_bvsize_fn sz,
                            cd_bvsplit_fn split_cb)
{
    owner = own;
    min_size = size > 0.0f ? size : 0.0f;
    leaf_limit = limit ? limit : 1;
    leaf_fn = leaf;
    size_fn = sz;
    split_fn = split_cb;
    state = 2;
}

bool cd_bvtree_t::reserve(u32 count)
{
    if (count <= item_capacity) return true;
    auto* grown = static_cast<cd_bvitem_t*>(mem_alloc(sizeof(cd_bvitem_t) * count));
    if (!grown) return false;
    if (items) std::memcpy(grown, items, sizeof(cd_bvitem_t) * item_count);
    mem_free(items);
    items = grown;
    item_capacity = count;
    return true;
}

cd_bvitem_t* cd_bvtree_t::grow_and_add()
{
    // The list at least doubles when it grows, so filling it copies each item a bounded
    // number of times whatever the count.
    const u32 step = item_capacity > item_block ? item_capacity : item_block;
    if (item_capacity > 0xFFFFFFFFu - step || !reserve(item_capacity + step)) return nullptr;
    cd_bvitem_t* it = &items[item_count++];
    *it = cd_bvitem_t{};
    return it;
}

cd_bvnode_t* cd_bvtree_t::alloc_record(u32 bytes)
{
    bytes = (bytes + 7u) & ~7u;
    if (!cursor || static_cast<size_t>(block_end - cursor) < bytes) return nullptr;
    cd_bvnode_t* rec = reinterpret_cast<cd_bvnode_t*>(cursor);
    cursor += bytes;
    return rec;
}

u32 cd_bvtree_t::split(u32 first, u32 count, u32 depth, const cd_bvhalf_t* known)
{
    const u32 index = node_count++;
    nodes[index] = cd_bvbuild_node_t{count, first};
    cd_bvitem_t* it = items + first;
    // The variance split's sum of the centres is taken in the same pass over the items as
    // their bounds, in the same order as the split would take it; a left range has both from
    // its parent's partition, which settles its items in that order.
    const bool by_variance = !split_fn || split_fn == cd_bvtree_variance_split;
    vec3 lo, hi, sum;
    if (known) {
        lo = known->lo;
        hi = known->hi;
        sum = known->sum;
    } else {
        range_bounds(it, count, &lo, &hi, by_variance ? &sum : nullptr);
    }
    const vec3 ext = hi - lo;
    if (count <= 1 || count <= leaf_limit ||
        (ext.x <= min_size && ext.y <= min_size && ext.z <= min_size))
        return index;

    u32 left = 0;
    cd_bvhalf_t left_half;
    bool left_known = false;
    if (depth < cd_bvtree_balance_depth) {
        float value = 0.0f;
        u32 axis = 0;
        range = it;
        range_count = count;
        if (by_variance) variance_split(it, count, sum, &value, &axis);
        else if (!split_fn(&value, &axis, count, &lo, &hi, owner, this)) return index;   // forced leaf
        if (axis > 2) axis = 2;
        left = axis == 0 ? partition<&vec3::x>(it, count, value, &left_half)
               : axis == 1 ? partition<&vec3::y>(it, count, value, &left_half)
                           : partition<&vec3::z>(it, count, value, &left_half);
        left_known = true;
        if (left == 0 || left == count) {   // all on one side: split by count
            left = count / 2;
            left_known = false;
        }
    } else {
        left = count / 2;
    }
    // The right half first, so that it follows its parent (the records are written in this
    // order too); both halves are partitioned already, so the order changes no item's place.
    (void)split(first + left, count - left, depth + 1, nullptr);
    const u32 l = split(first, left, depth + 1, left_known ? &left_half : nullptr);
    nodes[index] = cd_bvbuild_node_t{0, l};
    return index;
}

u32 cd_bvtree_t::tree_bytes(u32 index) const
{
    const cd_bvbuild_node_t* n = &nodes[index];
    if (n->count == 0)
        return static_cast<u32>(sizeof(cd_bvnode_t)) + tree_bytes(index + 1) + tree_bytes(n->first);
    const u32 bytes = size_fn ? size_fn(n, owner) : cd_leaf_bytes(n->count);
    // Room for at least an empty leaf, so a callback that answers 0 never leaves a hole.
    const u32 floor = cd_leaf_bytes(0);
    return ((bytes > floor ? bytes : floor) + 7u) & ~7u;
}

cd_bvnode_t* cd_bvtree_t::write(u32 index)
{
    const cd_bvbuild_node_t* n = &nodes[index];
    if (n->count == 0) {
        cd_bvnode_t* rec = alloc_record(sizeof(cd_bvnode_t));
        cd_bvnode_t* r = write(index + 1);
        cd_bvnode_t* l = write(n->first);
        rec->left = l;
        rec->right = r;
        rec->set_empty();
        rec->extend(*l);
        rec->extend(*r);
        return rec;
    }
    range = items + n->first;
    range_count = n->count;
    cd_bvnode_t* rec = leaf_fn ? leaf_fn(n, owner, this) : nullptr;
    if (rec) return rec;
    // The standard leaf, also written in place of a callback that made nothing, so an inner
    // node never has a null child.
    const u32 count = leaf_fn ? 0u : n->count;
    cd_bvleaf_t* leaf = cd_as_leaf(alloc_record(cd_leaf_bytes(count)));
    leaf->node.left = leaf->node.right = nullptr;
    leaf->node.set_empty();
    leaf->count = static_cast<u16>(count);
    leaf->spare = 0;
    for (u32 i = 0; i < count; ++i) {
        const cd_bvitem_t& it = items[n->first + i];
        leaf->ids[i] = it.id;
        leaf->node.extend_box(it.min, it.max);
    }
    if (count) leaf->node.widen(cd_leaf_margin);
    return &leaf->node;
}

cd_bvnode_t* cd_bvtree_t::build(u32* size_out, void** block_out)
{
    *size_out = 0;
    *block_out = nullptr;
    if (item_count == 0) {
        state = 1;
        return nullptr;
    }
    state = 3;
    // The nodes go behind the items when the list's block has the room (a caller that reserves
    // more than it adds), so they touch no memory of their own.
    const size_t node_bytes = sizeof(cd_bvbuild_node_t) * (2u * static_cast<size_t>(item_count));
    const bool behind_items = sizeof(cd_bvitem_t) * static_cast<size_t>(item_capacity - item_count) >= node_bytes;
    static_assert(sizeof(cd_bvitem_t) % alignof(cd_bvbuild_node_t) == 0, "nodes behind the items stay aligned");
    nodes = behind_items ? reinterpret_cast<cd_bvbuild_node_t*>(items + item_count)
                         : static_cast<cd_bvbuild_node_t*>(mem_alloc(node_bytes));
    cd_bvnode_t* root = nullptr;
    if (nodes) {
        node_count = 0;
        const u32 top = split(0, item_count, 0, nullptr);
        const u32 bytes = tree_bytes(top);
        block = static_cast<u8*>(mem_alloc(bytes));
        if (block) {
            state = 4;
            cursor = block;
            block_end = block + bytes;
            root = write(top);
            *size_out = bytes;
            *block_out = block;
        }
    }
    block = cursor = block_end = nullptr;
    if (!behind_items) mem_free(nodes);
    nodes = nullptr;
    node_count = 0;
    range = nullptr;
    range_count = 0;
    if (!keep_items) clear();
    state = 1;
    return root;
}

void* cd_bvtree_t::take_items(size_t* bytes)
{
    void* list = items;
    *bytes = items ? sizeof(cd_bvitem_t) * item_capacity : 0;
    items = nullptr;
    item_count = item_capacity = 0;
    return list;
}
