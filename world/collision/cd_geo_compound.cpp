/*
 * Joins child geoms under one tree whose lower ends are the children's own root nodes, so a walk
 * down from the compound's root runs straight on into a child's tree. build_object takes a child
 * in and tags its leaf ids, but the tree covers it only after a later build_tree. Queries by
 * feature id go the other way: the tag picks the child, is stripped, and the child answers for its
 * own id.
 */
#include "world/collision/cd_geo_compound.h"

#include <cstring>

#include "module/base/host_table.h"
#include "world/collision/cd_bvtree.h"

namespace {

constexpr u32 child_tag_mask = 0x3Fu << 26;   // bits of a feature id that name the child

void* mem_alloc(size_t bytes)
{
    return host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr;
}

void mem_free(void* block)
{
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}

// Sets the child tag of every leaf id below root (tag 0 removes it).
void tag_tree(cd_bvnode_t* root, u32 tag)
{
    cd_bvnode_t* pending[cd_walk_limit];
    int top = 0;
    pending[top++] = root;
    while (top > 0) {
        cd_bvnode_t* n = pending[--top];
        if (n->is_leaf()) {
            cd_bvleaf_t* leaf = cd_as_leaf(n);
            // The old tag is masked out first, so tagging again replaces it: id 5 under tag 2
            // becomes 0x08000005, and tag 0 gives 5 back.
            for (u32 i = 0; i < leaf->count; ++i) leaf->ids[i] = (leaf->ids[i] & ~child_tag_mask) | tag;
            continue;
        }
        if (top + 2 > cd_walk_limit) continue;
        pending[top++] = n->left;
        pending[top++] = n->right;
    }
}

// A leaf of one child is that child's own root; a leaf of two is one inner node over both.
cd_bvnode_t* compound_leaf(const cd_bvbuild_node_t* leaf, void* owner, cd_bvtree_t* tree)
{
    const auto* geom = static_cast<const cd_geo_compound_t*>(owner);
    const cd_bvitem_t* items = tree->leaf_items(leaf);
    // No record is made here: the child's root itself becomes the node, which is why the tree must
    // go before the child's tree does.
    if (leaf->count == 1) return geom->child_roots[items[0].id];
    if (leaf->count != 2) return nullptr;
    cd_bvnode_t* rec = tree->alloc_record(sizeof(cd_bvnode_t));
    if (!rec) return nullptr;
    rec->left = geom->child_roots[items[0].id];
    rec->right = geom->child_roots[items[1].id];
    rec->set_empty();
    rec->extend(*rec->left);
    rec->extend(*rec->right);
    return rec;
}

u32 compound_leaf_size(const cd_bvbuild_node_t* leaf, void*)
{
    // An upper bound, since compound_leaf takes one node for two children and none for one.
    return leaf->count ? static_cast<u32>(sizeof(cd_bvnode_t)) : 0u;
}

}  // namespace

cd_geo_compound_t::cd_geo_compound_t(u32 cap)
{
    kind = 1;
    set_name("cd_geo_compound_t");
    bbox.set_empty();
    if (cap > cd_compound_limit) cap = cd_compound_limit;
    children = static_cast<cd_geo_t**>(mem_alloc(sizeof(cd_geo_t*) * (cap ? cap : 1)));
    child_ctx = static_cast<void**>(mem_alloc(sizeof(void*) * (cap ? cap : 1)));
    child_roots = static_cast<cd_bvnode_t**>(mem_alloc(sizeof(cd_bvnode_t*) * (cap ? cap : 1)));
    // With any array missing, capacity stays 0, so build_object finds count equal to capacity and
    // refuses every child.
    if (children && child_ctx && child_roots) {
        capacity = cap;
        std::memset(children, 0, sizeof(cd_geo_t*) * (cap ? cap : 1));
    } else {
        log_error("cannot allocate room for %u children", cap);
    }
}

cd_geo_compound_t::~cd_geo_compound_t()
{
    clear();
    mem_free(children);
    mem_free(child_ctx);
    mem_free(child_roots);
}

bool cd_geo_compound_t::build_object(cd_geo_t* child)
{
    // A compound's leaf ids already use the tag bits, so a second level of tags would overwrite
    // the first.
    if (!child || child->kind == 1) return false;
    if (count == capacity) {
        log_warning("<cd_mesh_t> build_object %p: limit (%d) overflow", static_cast<void*>(child),
                    static_cast<int>(capacity));
        return false;
    }
    for (u32 i = 0; i < count; ++i)
        if (children[i] == child) {
            log_warning("<cd_mesh_t> build_object %p: is already there", static_cast<void*>(child));
            return false;
        }
    if (child->parent) {
        log_warning("<cd_mesh_t> build_object %p: belongs to another compound", static_cast<void*>(child));
        return false;
    }
    void* ctx = nullptr;
    cd_bvnode_t* child_root = child->get_tree(&ctx);
    if (!child_root) {
        // Called even without a root, so whatever get_tree put in ctx goes back to the child.
        child->release_tree(&ctx);
        log_warning("<cd_mesh_t> build_object %p: has no collision data", static_cast<void*>(child));
        return false;
    }
    children[count] = child;
    child_ctx[count] = ctx;
    child_roots[count] = child_root;
    child->parent = this;
    ++count;
    // count is already raised, so slot 0 gets tag 1 and tag 0 stays free to mean no child.
    tag_tree(child_root, count << 26);
    return true;
}

void cd_geo_compound_t::set_bsphere()
{
    // Centre of the box, with half its diagonal as radius: bounds (0,0,0) to (2,4,4) give centre
    // (1,2,2) and radius 3 plus the margin.
    bsphere.centre = vec3((bbox.min[0] + bbox.max[0]) * 0.5f, (bbox.min[1] + bbox.max[1]) * 0.5f,
                          (bbox.min[2] + bbox.max[2]) * 0.5f);
    bsphere.radius = (vec3(bbox.max[0], bbox.max[1], bbox.max[2]) - bsphere.centre).length() + cd_sphere_margin;
}

void cd_geo_compound_t::build_tree()
{
    // Frees only the compound's own nodes. Root and bbox are reset up front, so an early return
    // leaves no tree and empty bounds.
    mem_free(tree_block);
    tree_block = nullptr;
    root = nullptr;
    bbox.set_empty();
    if (count == 0) return;
    cd_bvtree_t builder(512, 128);
    // The leaf limit of 2 must match compound_leaf, which returns null for larger leaves.
    builder.set_build(this, 0.0f, 2, compound_leaf, compound_leaf_size, nullptr);
    bool all_boxes = true;
    for (u32 i = 0; i < count; ++i) {
        const cd_bvnode_t* b = children[i]->get_bbox();
        cd_bvitem_t* it = builder.add_leaf();
        if (!it) {
            log_error("cannot allocate the tree items of %u children", count);
            return;
        }
        it->id = i;
        it->min = vec3(b->min[0], b->min[1], b->min[2]);
        it->max = vec3(b->max[0], b->max[1], b->max[2]);
        it->centre = (it->min + it->max) * 0.5f;
        // Bit 0 of flags survives only if every child has it.
        all_boxes = all_boxes && (children[i]->flags & 1);
    }
    if (all_boxes) flags |= 1;
    else flags &= static_cast<u8>(~1u);
    u32 bytes = 0;
    root = builder.build(&bytes, &tree_block);
    if (!root) return;
    bbox = *root;
    bbox.left = bbox.right = nullptr;
    set_bsphere();
}

bool cd_geo_compound_t::is_child_root(const cd_bvnode_t* node) const
{
    for (u32 i = 0; i < count; ++i)
        if (child_roots[i] == node) return true;
    return false;
}

void cd_geo_compound_t::refit_own(cd_bvnode_t* node)
{
    // Stops at the child roots, whose bounds the children keep themselves. Children come before
    // their parent, so each union reads fresh bounds.
    if (!node || node->is_leaf() || is_child_root(node)) return;
    refit_own(node->left);
    refit_own(node->right);
    node->set_empty();
    node->extend(*node->left);
    node->extend(*node->right);
}

void cd_geo_compound_t::update_bounds()
{
    if (!root) return;
    refit_own(root);
    bbox = *root;
    bbox.left = bbox.right = nullptr;
    set_bsphere();
}

void cd_geo_compound_t::clear()
{
    // The order matters: the tree linking to the child roots goes first, tags come off while the
    // child's tree is still held, and release comes last because it may end the child.
    mem_free(tree_block);
    tree_block = nullptr;
    root = nullptr;
    for (u32 i = 0; i < count; ++i) {
        cd_geo_t* child = children[i];
        // A child that lives on (another holder's reference) gets its own ids and no parent back.
        tag_tree(child_roots[i], 0);
        child->release_tree(&child_ctx[i]);
        child->parent = nullptr;
        child->release(1);
        children[i] = nullptr;
    }
    count = 0;
    bbox.set_empty();
}

cd_bvnode_t* cd_geo_compound_t::get_tree(void** ctx) const
{
    if (ctx) *ctx = nullptr;
    return root;
}

void cd_geo_compound_t::release_tree(void**) const {}

const cd_geo_t* cd_geo_compound_t::child_of(u32 feature) const
{
    const u32 tag = feature >> 26;
    if (tag == 0 || tag > count) return nullptr;
    return children[tag - 1];
}

cd_prim_t* cd_geo_compound_t::get_primitive(cd_prim_t* rec, bool via_parent) const
{
    // Passing false makes the receiver answer itself; passing true down to a child would send the
    // call back here without end.
    if (via_parent && parent) return parent->get_primitive(rec, false);
    const cd_geo_t* child = child_of(rec->feature);
    if (!child) {
        rec->parts = 0;
        return nullptr;
    }
    const u32 id = rec->feature;
    // The child sees only its own id, 0x08000005 as 5; the full id is restored afterwards, whether
    // or not the child answered.
    rec->feature = id & 0xFFFFFFu;
    cd_prim_t* r = child->get_primitive(rec, false);
    rec->feature = id;
    return r ? rec : nullptr;
}

void cd_geo_compound_t::set_transform(const quat_t* q)
{
    // Children turn first, because the refit reads their roots' new bounds.
    for (u32 i = 0; i < count; ++i) children[i]->set_transform(q);
    update_bounds();
}

i32 cd_geo_compound_t::collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const
{
    const cd_geo_t* child = child_of(feature);
    if (!child) return cd_seg_miss;
    return child->collide_segment(start, delta, feature & 0xFFFFFFu, t, spare);
}

bool cd_geo_compound_t::pri_collide(const axial_t* xf, const cd_prim_t* other, const cd_geo_t** hit_geom,
                                    u32* hit_feature) const
{
    // Both outputs are written even on a miss. The child's own geom and feature are dropped, so a
    // caller learns only that the compound was hit.
    if (hit_geom) *hit_geom = this;
    if (hit_feature) *hit_feature = cd_no_feature;
    for (u32 i = 0; i < count; ++i) {
        const cd_geo_t* g = nullptr;
        u32 f = cd_no_feature;
        if (children[i]->pri_collide(xf, other, &g, &f)) return true;
    }
    return false;
}
