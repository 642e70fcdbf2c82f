// Collision geometry base: the shared records of every collision shape (bounding-volume node,
// primitive, hit) and the abstract geom that the physics processor queries. A geom keeps its
// data in its own local frame and is placed in the world by translation only.
#pragma once

#include <cstddef>

#include "module/base/host_alloc.h"
#include "tolv/types.h"
#include "tolv/vmath.h"
#include "world/map/xform_block.h"

class geom_owner_t;
class phys_body_t;
struct c_item_t;
struct gfx_fbuffer_t;

constexpr float cd_empty_min = 3.37e38f;     // minimum of an empty bounds record (bits 0x7F7D87D7)
constexpr float cd_empty_max = -3.37e38f;    // maximum of an empty bounds record (bits 0xFF7D87D7)
constexpr u32   cd_no_feature = 0xFFFFFF;    // feature id meaning "no primitive"
constexpr float cd_leaf_margin = 1.0f;       // leaves are widened by this on every axis
constexpr float cd_sphere_margin = 1.0f;     // bounding spheres are grown by this

// collide_segment answers.
constexpr i32 cd_seg_miss = 0;                        // no hit, go on
constexpr i32 cd_seg_hit = 1;                         // hit, t written
constexpr i32 cd_seg_hit_stop = 0x7FFFFFFF;           // hit, and ask no further primitive
constexpr i32 cd_seg_miss_stop = static_cast<i32>(0x80000001u);  // no hit, and stop asking

// Deepest pending list of a tree walk. The tree builder never writes a tree deeper than 64
// levels, and compounds and grid cells link at most two such trees, so no walk needs more.
constexpr int cd_walk_limit = 160;

// Bounds along the five axes x, y, z, (x+z)/2 and (x-z)/2: a ten-sided polytope whose extra
// slabs are the horizontal diagonals. Serves as a tree node (children set) and as a leaf
// (children 0; the leaf payload follows, see cd_bvleaf_t) and as the bounds every shape reports.
struct cd_bvnode_t {
    cd_bvnode_t* left = nullptr;    // left child; 0 in a leaf; points into the tree's block
    cd_bvnode_t* right = nullptr;   // right child; 0 in a leaf
    float min[5];                   // minimum along x, y, z, (x+z)/2, (x-z)/2
    float max[5];                   // maximum along the same axes

    bool is_leaf() const { return left == nullptr; }
    // Every minimum 3.37e38, every maximum -3.37e38.
    void set_empty();
    // Grows the bounds to hold p on all five axes.
    void extend(const vec3& p);
    // Grows the bounds to hold each of count points, as extend does one by one, with the
    // bounds kept in registers and without a branch per point (a turned box refits its eight
    // corners at every committed turn).
    void extend(const vec3* p, int count);
    // Grows the bounds to hold another record (per axis min of minima, max of maxima).
    void extend(const cd_bvnode_t& b);
    // Grows the box [lo, hi] given on x, y, z, with its diagonal extents.
    void extend_box(const vec3& lo, const vec3& hi);
    // Minima minus d and maxima plus d on all five axes.
    void widen(float d);
    // True when, on all five axes, neither minimum exceeds the other's maximum.
    bool overlaps(const cd_bvnode_t& b) const;
    // True when p lies within the bounds on all five axes (bounds included).
    bool contains(const vec3& p) const;
    // What overlaps() says of the bounds extend() builds from the three points, found axis by
    // axis without building them: a box query turns most candidate triangles away on the first
    // axis it looks at.
    bool overlaps_triangle(const vec3& a, const vec3& b, const vec3& c) const;
};

// The bounds' growth runs for every item of every tree build and every refit, so it is inline.
inline void cd_bvnode_t::set_empty()
{
    for (int i = 0; i < 5; ++i) {
        min[i] = cd_empty_min;
        max[i] = cd_empty_max;
    }
}

inline void cd_bvnode_t::extend(const vec3& p)
{
    const float v[5] = {p.x, p.y, p.z, (p.x + p.z) * 0.5f, (p.x - p.z) * 0.5f};
    for (int i = 0; i < 5; ++i) {
        if (v[i] < min[i]) min[i] = v[i];
        if (v[i] > max[i]) max[i] = v[i];
    }
}

inline void cd_bvnode_t::extend(const vec3* p, int count)
{
    float lo[5], hi[5];
    for (int i = 0; i < 5; ++i) {
        lo[i] = min[i];
        hi[i] = max[i];
    }
    for (int k = 0; k < count; ++k) {
        const float v[5] = {p[k].x, p[k].y, p[k].z, (p[k].x + p[k].z) * 0.5f, (p[k].x - p[k].z) * 0.5f};
        for (int i = 0; i < 5; ++i) {
            lo[i] = v[i] < lo[i] ? v[i] : lo[i];
            hi[i] = v[i] > hi[i] ? v[i] : hi[i];
        }
    }
    for (int i = 0; i < 5; ++i) {
        min[i] = lo[i];
        max[i] = hi[i];
    }
}

inline void cd_bvnode_t::extend(const cd_bvnode_t& b)
{
    for (int i = 0; i < 5; ++i) {
        if (b.min[i] < min[i]) min[i] = b.min[i];
        if (b.max[i] > max[i]) max[i] = b.max[i];
    }
}

// Every tree walk and every box query tests each node and candidate it meets, so it is inline.
inline bool cd_bvnode_t::overlaps(const cd_bvnode_t& b) const
{
    for (int i = 0; i < 5; ++i)
        if (min[i] > b.max[i] || b.min[i] > max[i]) return false;
    return true;
}

inline bool cd_bvnode_t::overlaps_triangle(const vec3& a, const vec3& b, const vec3& c) const
{
    // Each axis's extent grows from the empty one as extend() grows it, so a coordinate that is
    // not a number is passed over there as here; the axes' order changes no answer.
    const auto apart = [this](int i, float va, float vb, float vc) {
        const float v[3] = {va, vb, vc};
        float lo = cd_empty_min, hi = cd_empty_max;
        for (int k = 0; k < 3; ++k) {
            if (v[k] < lo) lo = v[k];
            if (v[k] > hi) hi = v[k];
        }
        return lo > max[i] || min[i] > hi;
    };
    if (apart(0, a.x, b.x, c.x) || apart(2, a.z, b.z, c.z)) return false;
    if (apart(3, (a.x + a.z) * 0.5f, (b.x + b.z) * 0.5f, (c.x + c.z) * 0.5f)) return false;
    if (apart(4, (a.x - a.z) * 0.5f, (b.x - b.z) * 0.5f, (c.x - c.z) * 0.5f)) return false;
    return !apart(1, a.y, b.y, c.y);
}

inline void cd_bvnode_t::widen(float d)
{
    for (int i = 0; i < 5; ++i) {
        min[i] -= d;
        max[i] += d;
    }
}

// A leaf record: the node, then the number of primitives and their feature ids.
struct cd_bvleaf_t {
    cd_bvnode_t node;     // bounds; children 0
    u16 count;            // number of feature ids that follow
    u16 spare;            // 0
    u32 ids[];            // feature ids of the primitives [count]
};

// Bytes of a leaf record holding count ids, rounded so the next record stays aligned.
constexpr u32 cd_leaf_bytes(u32 count)
{
    const u32 raw = static_cast<u32>(offsetof(cd_bvleaf_t, ids)) + 4u * count;
    return (raw + 7u) & ~7u;
}
inline const cd_bvleaf_t* cd_as_leaf(const cd_bvnode_t* n) { return reinterpret_cast<const cd_bvleaf_t*>(n); }
inline cd_bvleaf_t* cd_as_leaf(cd_bvnode_t* n) { return reinterpret_cast<cd_bvleaf_t*>(n); }

// Bounding sphere of a shape in its local frame.
struct cd_bsphere_t {
    vec3  centre;          // local frame
    float radius = 0.0f;   // world units, grown by 1.0 over the shape
};

// Parts of a primitive record, asked for in parts and delivered (the others cleared).
constexpr u32 cd_part_corners = 1u << 0;
constexpr u32 cd_part_plane = 1u << 1;
constexpr u32 cd_part_matter = 1u << 2;
constexpr u32 cd_part_user = 1u << 3;
constexpr u32 cd_part_bounds = 1u << 4;

constexpr u16 cd_prim_triangle = 2;
constexpr u16 cd_prim_sphere = 4;

// One primitive of a shape, handed out by get_primitive. The caller sets feature and parts;
// the shape sets kind and clears every asked part it cannot deliver.
struct cd_prim_t {
    u32 feature = cd_no_feature;   // which primitive; encoding belongs to the shape's kind
    u32 parts = 0;                 // in: wanted parts; out: delivered parts (cd_part_*)
    u16 kind = 0;                  // cd_prim_triangle or cd_prim_sphere
    u16 corner_count = 0;          // 3 for a triangle, 2 for a sphere
    const vec3* corners[3] = {};   // triangle corners, or sphere centre and (float*) radius;
                                   // borrowed from the shape's data, local frame
    vec4 plane;                    // triangle plane (normal, w); (0, 1, 0, 0) for a sphere
    u32 matter = 0xFFFFFFFFu;      // matter id, -1 when the shape has none
    u32 user = 0xFFFFFFFFu;        // builder's word for the primitive, -1 when none
    cd_bvnode_t bounds;            // the primitive's ten-sided bounds, local frame

    // Radius of a sphere primitive (its second corner pointer points at the radius).
    float sphere_radius() const { return *reinterpret_cast<const float*>(corners[1]); }
    // Delivers the matter or user word when it was asked for: the value when the shape knows
    // one, otherwise -1 with the part's bit taken back.
    void set_matter(bool known, u32 value) { set_word(cd_part_matter, known, value, &matter); }
    void set_user(bool known, u32 value) { set_word(cd_part_user, known, value, &user); }

private:
    void set_word(u32 part, bool known, u32 value, u32* word)
    {
        if (!(parts & part)) return;
        *word = known ? value : 0xFFFFFFFFu;
        if (!known) parts &= ~part;
    }
};

class cd_geo_t;

// A shape's note of the block of data its last primitive came from, kept by a query from one
// primitive to the next so that a run of primitives from one block looks it up once. It holds
// for one query only: a shape's data does not change while a query is open.
struct cd_prim_hint_t {
    u32 key = cd_no_feature;      // the shape's name for the block; cd_no_feature: no note
    const void* data = nullptr;   // the block; borrowed from the shape
};

// A hit of a trace or a motion query. A new record starts from these defaults.
struct cd_hit_t {
    u32 contact = 0;                       // 0 for segment hits; the map's first contact word
    const cd_geo_t* geom = nullptr;        // the geom struck (a compound for its children); borrowed
    vec3 point;                            // hit point or placement position, world
    quat_t orientation;                    // identity by default
    vec3 normal{0.0f, 1.0f, 0.0f};         // surface normal
    u32 feature = cd_no_feature;           // primitive struck
    u32 feature2 = cd_no_feature;          // second primitive
    u8 flag = 0;                           // cleared when the record enters a list
    float key = 0.0f;                      // sort key, nearest first: squared distance or fraction
    u32 solid = 0;                         // motion contacts: 1 solid, 0 touch
};

constexpr u32 cd_debug_colour = 0xFF00008Fu;   // colour of the debug drawing's lines
constexpr float cd_debug_normal_length = 200.0f;   // world units of a drawn triangle normal

// What the debug drawing of a geom draws: the part of its tree near a view point.
struct cd_draw_rec_t {
    const vec3* view_point = nullptr;   // world; borrowed
    float range = 0.0f;                 // world units around the view point, on all five axes
    cd_bvnode_t* root = nullptr;        // tree to draw, one of the geom's; 0: its whole tree
    u32 box_level = 0;                  // tree level (the root is 0) whose leaf boxes are drawn
    bool draw_boxes = false;            // the x/y/z boxes of the leaves at box_level
    bool draw_normals = false;          // each triangle's plane normal from its centroid
};

// Resolves an owner's resource data to its geom_owner_t interface.
using cd_owner_fn = geom_owner_t* (*)(void* item_data);

// What a geom asks of the rigid body that owns it. The rigid body fills the record in when the
// first body is built; a geom has a body pointer only through a body, so the record is always
// set before a geom calls it.
struct cd_body_hook_t {
    void (*forget_geom)(phys_body_t* body, cd_geo_t* geom);         // the geom is being destroyed
    void (*take_position)(phys_body_t* body, const vec3* p);        // the geom was moved to p
    void (*take_orientation)(phys_body_t* body, const quat_t* q);   // the geom was turned to q
};

// The abstract collision shape (a geom). Kinds: 1 compound, 2 mesh, 3 box, 4 sphere, 5 base.
// Geoms come from the host's allocator (host_allocated_t); new yields null when it fails.
class cd_geo_t : public host_allocated_t {
public:
    cd_geo_t* parent = nullptr;       // compound this geom was added to; 0 when standalone; borrowed
    xform_block_t xf;                 // transform block; written by the body when there is one
    char type_name[64];               // class name, prefix of every log line [<= 63 chars]
    u8 kind = 5;                      // 1 compound, 2 mesh, 3 box, 4 sphere, 5 plain base
    u8 flags = 0;                     // bit 0: a box (or a compound of boxes only)
    phys_body_t* body = nullptr;      // rigid body that owns the geom; borrowed, 0 when none
    c_item_t* owner_item = nullptr;   // resource item of the owning entity; borrowed, 0 none
    cd_owner_fn owner_fn = nullptr;   // owner item's data -> geom_owner_t; used when owner_item is set
    void* owner_entity = nullptr;     // owning entity, read by the trace filters; 0 none
    u32 refs = 1;                     // reference count; the geom deletes itself at 0
    u8 dirty = 1;                     // 1 when world must be rebuilt from the position
    axial_t world;                    // translation by the position; rebuilt lazily

    static const cd_body_hook_t* body_hook;   // set by the first rigid body; borrowed, static

    cd_geo_t();
    virtual ~cd_geo_t();
    cd_geo_t(const cd_geo_t&) = delete;
    cd_geo_t& operator=(const cd_geo_t&) = delete;

    // Root of the part of the shape that lies in the local box [min, max]; *ctx is kept by the
    // caller for release_tree. The base answers the whole tree.
    virtual cd_bvnode_t* get_tree_in_box(void** ctx, const vec3* min, const vec3* max) const;
    // Root of the whole shape's tree; 0 when there is nothing to query.
    virtual cd_bvnode_t* get_tree(void** ctx) const = 0;
    // Ends a use of a tree from get_tree or get_tree_in_box.
    virtual void release_tree(void** ctx) const = 0;
    virtual void* get_polyhedron() const { return nullptr; }
    // Fills rec for rec->feature. With via_parent and a parent, the parent answers (it expects
    // its own feature encoding).
    virtual cd_prim_t* get_primitive(cd_prim_t* rec, bool via_parent) const = 0;
    // Fills rec as get_primitive(rec, true) does when the primitive's bounds meet the local box;
    // null when they do not or it names nothing. The bounds part is delivered when asked. The
    // base builds the bounds to test them; a shape may test first and build only what passes,
    // and may read and write the query's hint.
    virtual cd_prim_t* get_primitive_in_box(cd_prim_t* rec, const cd_bvnode_t& box, cd_prim_hint_t* hint) const;
    // Bakes a rotation into the shape's data.
    virtual void set_transform(const quat_t* q) = 0;
    // Recomputes a node's bounds from its children, or a leaf's from its primitives (no margin).
    virtual void refit_node(cd_bvnode_t* node) const;
    virtual const cd_bvnode_t* get_bbox() const = 0;
    virtual const cd_bsphere_t* get_bsphere() const = 0;
    // The radius about the local origin of a sphere that holds the shape at every orientation
    // set_transform can give it (the shape turns about the origin): by default the bounding
    // sphere's farthest reach. The broad phase of a motion turns away, by this and the moving
    // shape's own, candidates that no placement could touch.
    virtual float get_reach() const
    {
        const cd_bsphere_t* s = get_bsphere();
        return s->centre.length() + s->radius;
    }
    // Tests one primitive against the local segment start + t * delta: cd_seg_miss, or a hit
    // with t in [0, 1] (cd_seg_hit, cd_seg_hit_stop), or cd_seg_miss_stop.
    virtual i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t,
                                u32 spare) const = 0;
    // Overlap of the shape with a primitive of another shape placed by xf; the base has none.
    virtual bool pri_collide(const axial_t* xf, const cd_prim_t* other, const cd_geo_t** hit_geom,
                             u32* hit_feature) const;

    // Moves the geom (or its body and the body's block) to p and marks the geom dirty.
    void set_position(const vec3* p);
    // Sets the orientation of the transform block (or the body's) and rebuilds its matrices.
    void set_orientation(const quat_t* q);
    // Drops n references; at 0 the geom deletes itself, so a geom released to 0 must come from
    // new (one embedded in another object keeps its count above 0). Returns the references left.
    u32 release(int n);
    // Copies at most 63 characters of name into the type name.
    void set_name(const char* name);
    // world := translation by the position. Callers clear dirty.
    void update_world_matrix();
    // Moves a world bounds record into the local frame (out may be world).
    void bounds_to_local(cd_bvnode_t* out, const cd_bvnode_t* world) const;
    // "<type> text" to the host's message channel.
    void log_warning(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    // "<type> \r*** ERROR ***  text" (two blanks) to the host's error channel.
    void log_error(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    // Draws the collision data of geom near the record's view point into the open frame of ctx
    // as immediate lines in cd_debug_colour: for every leaf of the tree that is in view and
    // within range, the edges of its triangles, their normals when asked, and its box when the
    // leaf lies at the box level. The geom's world matrix is rebuilt first when dirty. The first
    // line the renderer refuses (outside a frame) ends the drawing.
    static void debug_draw(gfx_fbuffer_t* ctx, cd_geo_t* geom, const cd_draw_rec_t* rec);

    // Nearest primitive hit by the local segment start + t * delta, t in [0, 1], walking the
    // tree near child first and shortening the segment at every hit. Fills *t and *feature and
    // answers true on a hit. Allocates nothing; answers false for a zero-length segment and for
    // one with a coordinate that is not a finite number.
    [[nodiscard]] bool trace_nearest(const vec3* start, const vec3* delta, u32 spare, float* t,
                                     u32* feature) const;
    // The same search below root, a tree of this geom's (the whole tree or a part of it); a kind
    // with a walk of its own answers from it when root is its whole tree.
    [[nodiscard]] virtual bool trace_nearest_below(const cd_bvnode_t* root, const vec3* start, const vec3* delta, u32 spare,
                                           float* t, u32* feature) const;
    // The same search for a kind whose tree is taken per query box (the paged map), answered
    // without a primitive cursor: 1 on a hit, 0 without. -1 for every other kind, whose search
    // goes through the cursor or its whole tree.
    [[nodiscard]] virtual int trace_nearest_in_box(const vec3*, const vec3*, u32, float*, u32*) const { return -1; }
};

// The matter code of the primitive a hit struck (its low byte), -1 when the geom tells none.
i32 cd_hit_matter(const cd_hit_t& hit);

// The segment start + t * delta prepared for slab tests against ten-sided bounds.
struct cd_seg_slabs_t {
    float o[5];      // start on the five axes
    float d[5];      // delta on the five axes
    float inv[5];    // 1 / d, 0 where d is 0

    void set(const vec3& start, const vec3& delta);
    // Entry fraction of the segment into node, clipped to [0, tmax]; false when it misses.
    bool enter(const cd_bvnode_t& node, float tmax, float* t_enter) const;
};
