// Compound collision geom (kind 1): several boxes, spheres or meshes joined into one shape. Its
// tree is built over the children and links straight into their trees; a feature id carries
// the child's index + 1 in bits 26-31 and the child's own id in bits 0-23.
#pragma once

#include "world/collision/cd_geo.h"

constexpr u32 cd_compound_limit = 63;     // children a feature id can name (6 bits, index + 1)

class cd_geo_compound_t : public cd_geo_t {
public:
    cd_bvnode_t* root = nullptr;          // root of the compound's tree; 0 before build_tree
    void* tree_block = nullptr;           // the compound's own tree records; owned
    cd_geo_t** children = nullptr;        // child geoms [capacity]; one counted reference each
    void** child_ctx = nullptr;           // tree word each child was handed by get_tree [capacity]
    cd_bvnode_t** child_roots = nullptr;  // each child's tree root [capacity]; owned by the child
    u32 capacity = 0;                     // fixed at construction [<= 63]
    u32 count = 0;                        // children present
    cd_bvnode_t bbox;                     // local bounds
    cd_bsphere_t bsphere;                 // local bounding sphere

    // Room for capacity children (at most 63; a failed allocation leaves room for none).
    explicit cd_geo_compound_t(u32 capacity);
    ~cd_geo_compound_t() override;

    // Adds a child and takes over the caller's reference. Refuses compounds, a full compound,
    // a child already present and a child without a tree; the child is then the caller's still.
    [[nodiscard]] bool build_object(cd_geo_t* child);
    // Builds the tree over the children (at least one).
    void build_tree();
    // Refits the compound's own nodes from the child roots and recomputes bbox and bsphere.
    void update_bounds();
    // Releases every child and forgets the tree.
    void clear();

    cd_bvnode_t* get_tree(void** ctx) const override;
    void release_tree(void** ctx) const override;
    cd_prim_t* get_primitive(cd_prim_t* rec, bool via_parent) const override;
    // Turns every child by q, then refits.
    void set_transform(const quat_t* q) override;
    const cd_bvnode_t* get_bbox() const override { return &bbox; }
    const cd_bsphere_t* get_bsphere() const override { return &bsphere; }
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;
    // The children in order until one overlaps; hit_geom is the compound.
    bool pri_collide(const axial_t* xf, const cd_prim_t* other, const cd_geo_t** hit_geom,
                     u32* hit_feature) const override;

    // Feature id of a child's feature.
    static constexpr u32 feature_of(u32 child_index, u32 child_feature)
    {
        return ((child_index + 1u) << 26) | (child_feature & 0xFFFFFFu);
    }

private:
    // The child a feature id names, or 0.
    const cd_geo_t* child_of(u32 feature) const;
    // True when node is one of the child roots (where the compound's own nodes end).
    bool is_child_root(const cd_bvnode_t* node) const;
    void refit_own(cd_bvnode_t* node);
    void set_bsphere();
};
