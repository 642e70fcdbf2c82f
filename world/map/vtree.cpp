/*
 * Loads a "vtree.bsp" file into one block in two passes over the same bytes, then moves and
 * searches the result. vtree_measure does the checking and sums the block's size; vtree_lay_out
 * writes without checks, so it needs a file that was accepted and a block of the measured size.
 * Both passes must advance by the same amount for each record, or the layout overruns the sum. The
 * pointers inside are absolute, so the block can't be copied elsewhere without vtree_move.
 */
#include "world/map/vtree.h"

#include <cstring>

#include "world/map/map_reader.h"

namespace {

// The values start at byte 34 with 8-byte pointers, so a leaf of 3 takes 34 + 6 = 40 bytes before
// alignment.
u64 leaf_bytes(u32 count) { return map_align(offsetof(vtree_node_t, values) + 2ull * count); }

// Measures one subtree; false when it is damaged (message left to the caller).
bool measure_node(map_reader_t* in, u32 depth, bool area, u32 limit, u64* total)
{
    // A root has depth 1. The limit also bounds the recursion of write_node and shift_node, which
    // don't test depth, and world_map_e::draw_area sizes its stack by it.
    if (depth > map_tree_depth_limit) return false;
    const u8 kind = in->read_u8();
    if (area)
        for (int k = 0; k < 4; ++k) (void)in->read_finite();
    if (!in->ok) return false;
    if (kind == 0) {
        const u16 count = in->read_u16();
        // A limit of 0 refuses any value, so in a file without areas the location leaf must be
        // empty.
        for (u32 i = 0; i < count; ++i)
            if (in->read_u16() >= limit) return false;
        *total += leaf_bytes(count);
        return in->ok;
    }
    if (!area)
        for (int k = 0; k < 4; ++k) (void)in->read_finite();
    *total += map_align(sizeof(vtree_node_t));
    return measure_node(in, depth + 1, area, limit, total) && measure_node(in, depth + 1, area, limit, total);
}

vtree_node_t* write_node(map_reader_t* in, bool area, u8** cursor)
{
    auto* node = reinterpret_cast<vtree_node_t*>(*cursor);
    *node = vtree_node_t{};
    const u8 kind = in->read_u8();
    if (area)
        for (float& f : node->v) f = in->read_f32();
    if (kind == 0) {
        node->count = in->read_u16();
        for (u32 i = 0; i < node->count; ++i) node->values[i] = in->read_u16();
        *cursor += leaf_bytes(node->count);
    } else {
        if (!area)
            for (float& f : node->v) f = in->read_f32();
        *cursor += map_align(sizeof(vtree_node_t));
        // The cursor is already past this node, so the first subtree follows it directly and the
        // second starts where the first ended.
        node->first = write_node(in, area, cursor);
        node->second = write_node(in, area, cursor);
    }
    node->v[2] = -node->v[2];   // sphere centre z, or plane normal z: the file's frame is mirrored
    return node;
}

void shift_node(vtree_node_t** link, std::ptrdiff_t d)
{
    vtree_node_t* node = *link;
    if (!node->is_leaf()) {
        // Children go first, while the links still hold old addresses that can be read.
        shift_node(&node->first, d);
        shift_node(&node->second, d);
    }
    *link = reinterpret_cast<vtree_node_t*>(reinterpret_cast<u8*>(node) + d);
}

}  // namespace

bool vtree_measure(const void* file, size_t size, const char* name, u32 ref_count, u64* bytes)
{
    *bytes = 0;
    map_reader_t in(file, size);
    const u32 n = in.read_u32();
    // One kind byte, four floats and a count make 19: with 40 bytes left, 2 areas pass and 3 are
    // refused. This bounds the loop and the pointer array before either relies on n.
    if (!in.ok || n > in.left() / 19) {   // an area leaf takes at least 19 bytes
        host->error("[vtree] %s: %u areas do not fit in %zu bytes", name, n, size);
        return false;
    }
    u64 total = map_align(sizeof(vtree_t)) + map_align(8ull * n);
    for (u32 a = 0; a < n; ++a) {
        total += map_align(sizeof(vtree_area_t));
        if (!measure_node(&in, 1, true, ref_count, &total)) {
            host->error("[vtree] %s: area tree %u is damaged (truncated, too deep or a mesh reference "
                        "beyond %u)", name, a, ref_count);
            return false;
        }
    }
    if (!measure_node(&in, 1, false, n, &total)) {
        host->error("[vtree] %s: the location tree is damaged (truncated, too deep or an area beyond %u)", name, n);
        return false;
    }
    if (in.left() != 0) {
        host->error("[vtree] %s: %zu bytes after the location tree", name, in.left());
        return false;
    }
    if (total > map_block_limit) {
        host->error("[vtree] %s is too large to load", name);
        return false;
    }
    *bytes = total;
    return true;
}

vtree_t* vtree_lay_out(void* block, const void* file, size_t size, void* pool)
{
    map_reader_t in(file, size);
    auto* tree = static_cast<vtree_t*>(block);
    u8* cursor = static_cast<u8*>(block) + map_align(sizeof(vtree_t));
    tree->count = in.read_u32();
    tree->areas = reinterpret_cast<vtree_area_t**>(cursor);
    cursor += map_align(8ull * tree->count);
    for (u32 a = 0; a < tree->count; ++a) {
        auto* area = reinterpret_cast<vtree_area_t*>(cursor);
        *area = vtree_area_t{};
        area->pool = pool;
        cursor += map_align(sizeof(vtree_area_t));
        area->root = write_node(&in, true, &cursor);
        tree->areas[a] = area;
    }
    tree->location = write_node(&in, false, &cursor);
    return tree;
}

void vtree_move(vtree_t* tree, void* new_place, size_t size)
{
    const std::ptrdiff_t d = static_cast<u8*>(new_place) - reinterpret_cast<u8*>(tree);
    for (u32 a = 0; a < tree->count; ++a) {
        // The root is reached through the area's old address, so the area's own pointer is shifted
        // after it.
        shift_node(&tree->areas[a]->root, d);
        tree->areas[a] = reinterpret_cast<vtree_area_t*>(reinterpret_cast<u8*>(tree->areas[a]) + d);
    }
    tree->areas = reinterpret_cast<vtree_area_t**>(reinterpret_cast<u8*>(tree->areas) + d);
    shift_node(&tree->location, d);
    // Copying comes last: the shifts above work in the old place, whose links now point into the
    // new one.
    std::memmove(new_place, tree, size);
}

const vtree_node_t* vtree_locate(const vtree_t* tree, const vec3& p)
{
    const vtree_node_t* node = tree->location;
    // A point exactly on the plane gives 0 and takes the first child.
    while (!node->is_leaf())
        node = (node->v[0] * p.x + node->v[1] * p.y + node->v[2] * p.z - node->v[3] > 0.0f) ? node->second
                                                                                              : node->first;
    return node;
}
