/*
 * Turns a stored bounding-volume tree into one contiguous block of collision nodes, in two passes
 * over the same bytes. btr_measure checks the data and gives the block size; btr_lay_out then
 * writes without checks, so it needs data that btr_measure accepted and a block of that size.
 * Child pointers are absolute, so a finished block is moved with btr_move, not by a plain copy.
 */
#include "world/map/btr_tree.h"

#include <cstring>

#include "world/collision/aabb_index.h"
#include "world/map/map_reader.h"

namespace {

u64 inner_bytes() { return map_align(sizeof(cd_bvnode_t)); }

bool measure_node(map_reader_t* in, u32 depth, u64* total)
{
    // Checked before reading, to bound the recursion; the root is depth 1.
    if (depth > map_tree_depth_limit) return false;
    const u8 kind = in->read_u8();
    if (!in->ok) return false;
    if (kind != 0) {
        *total += inner_bytes();
        return measure_node(in, depth + 1, total) && measure_node(in, depth + 1, total);
    }
    // A leaf is six floats, a 16-bit count and 32-bit ids: with 3 ids, 1 + 24 + 2 + 12 = 39 bytes,
    // kind byte included. The sizes added to total must match the cursor steps in write_node.
    for (int k = 0; k < 6; ++k) (void)in->read_finite();
    const u16 n = in->read_u16();
    in->bytes(4ull * n);
    *total += cd_leaf_bytes(n);
    return in->ok;
}

cd_bvnode_t* write_node(map_reader_t* in, u8** cursor)
{
    auto* node = reinterpret_cast<cd_bvnode_t*>(*cursor);
    *node = cd_bvnode_t{};
    node->set_empty();
    if (in->read_u8() != 0) {
        *cursor += inner_bytes();
        // The right subtree comes first in the file. Inner nodes have no stored box; theirs is the
        // union of the children's, so both must be written before extend.
        node->right = write_node(in, cursor);
        node->left = write_node(in, cursor);
        node->extend(*node->left);
        node->extend(*node->right);
        return node;
    }
    float a[3], b[3];
    for (float& f : a) f = in->read_f32();
    for (float& f : b) f = in->read_f32();
    vec3 lo, hi;
    map_mirror_box(a, b, &lo, &hi);
    node->extend_box(lo, hi);
    cd_bvleaf_t* leaf = cd_as_leaf(node);
    leaf->count = in->read_u16();
    leaf->spare = 0;
    for (u32 i = 0; i < leaf->count; ++i) leaf->ids[i] = in->read_u32();
    *cursor += cd_leaf_bytes(leaf->count);
    return node;
}

void shift_children(cd_bvnode_t* node, std::ptrdiff_t d)
{
    if (node->is_leaf()) return;
    // Descends before changing the pointers: once shifted, they lead to the new place, where
    // nothing has been copied yet.
    shift_children(node->left, d);
    shift_children(node->right, d);
    node->left = reinterpret_cast<cd_bvnode_t*>(reinterpret_cast<u8*>(node->left) + d);
    node->right = reinterpret_cast<cd_bvnode_t*>(reinterpret_cast<u8*>(node->right) + d);
}

}  // namespace

bool btr_measure(const void* file, size_t size, const char* name, u64* bytes)
{
    *bytes = 0;
    map_reader_t in(file, size);
    u64 total = 0;
    if (!measure_node(&in, 1, &total)) {
        host->error("[btr_tree] %s is damaged (truncated, too deep or not finite; %zu bytes)", name, size);
        return false;
    }
    if (in.left() != 0 || total > map_block_limit) {
        host->error("[btr_tree] %s: %zu bytes after the tree", name, in.left());
        return false;
    }
    *bytes = total;
    return true;
}

cd_bvnode_t* btr_lay_out(void* block, const void* file, size_t size)
{
    map_reader_t in(file, size);
    u8* cursor = static_cast<u8*>(block);
    return write_node(&in, &cursor);
}

void btr_move(cd_bvnode_t* root, void* new_place, size_t size)
{
    // Shifted in the old place, then copied; memmove allows the two places to overlap. The root is
    // the block's first node, so its address serves as the block's start.
    shift_children(root, static_cast<u8*>(new_place) - reinterpret_cast<u8*>(root));
    std::memmove(new_place, root, size);
}
