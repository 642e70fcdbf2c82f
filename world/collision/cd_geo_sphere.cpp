#include "world/collision/cd_geo_sphere.h"

#include <cmath>

#include "module/base/host_table.h"
#include "world/collision/cd_overlap.h"

cd_geo_sphere_t::cd_geo_sphere_t(float r, const mat4* b, i32 mat, i32 usr)
{
    kind = 4;
    set_name("cd_geo_sphere_t");
    bbox.set_empty();
    (void)build(r, b, mat, usr);
}

cd_geo_sphere_t::~cd_geo_sphere_t()
{
    if (tree && host->mem_sys_free) host->mem_sys_free(tree);
    tree = nullptr;
}

bool cd_geo_sphere_t::build(float r, const mat4* b, i32 mat, i32 usr)
{
    has_matter = mat >= 0;
    matter = static_cast<u16>(mat & 0xFFFF);
    has_user = usr >= 0;
    user = static_cast<u32>(usr);
    radius = r;
    if (b) {
        base = *b;
        has_base = 1;
    } else {
        base = mat4::identity();
        has_base = 0;
    }
    if (!tree) {
        void* block = host->mem_sys_alloc ? host->mem_sys_alloc(cd_leaf_bytes(1)) : nullptr;
        if (!block) {
            log_error("cannot allocate the sphere's leaf");
            return false;
        }
        tree = static_cast<cd_bvleaf_t*>(block);
        tree->node.left = tree->node.right = nullptr;
        tree->count = 1;
        tree->spare = 0;
        tree->ids[0] = 0;
    }
    const quat_t none = quat_t::zero();
    set_transform(&none);
    return true;
}

void cd_geo_sphere_t::set_transform(const quat_t* q)
{
    quat_t r = *q;
    r.normalize();
    mat4 place = mat4::identity();
    bool placed = false;
    if (has_base) {
        place = base;
        if (!r.is_zero()) {
            mat4 turn;
            r.get_matrix(&turn);
            mult_matrix_matrix_lo(&place, &turn, &place);
        }
        placed = true;
    } else if (!r.is_zero()) {
        r.get_matrix(&place);
        placed = true;
    }
    centre = placed ? mult_point(place, vec3()) : vec3();

    cd_bvnode_t b;
    const float e = radius + cd_leaf_margin;
    const float shift[5] = {centre.x, centre.y, centre.z, (centre.x + centre.z) * 0.5f, (centre.x - centre.z) * 0.5f};
    for (int i = 0; i < 5; ++i) {
        b.min[i] = -e + shift[i];
        b.max[i] = e + shift[i];
    }
    if (tree) {
        tree->node.left = tree->node.right = nullptr;
        for (int i = 0; i < 5; ++i) {
            tree->node.min[i] = b.min[i];
            tree->node.max[i] = b.max[i];
        }
    }
    bbox = b;
    bsphere.centre = centre;
    bsphere.radius = radius + cd_sphere_margin;
}

cd_bvnode_t* cd_geo_sphere_t::get_tree(void** ctx) const
{
    if (ctx) *ctx = nullptr;
    return tree ? &tree->node : nullptr;
}

void cd_geo_sphere_t::release_tree(void**) const {}

cd_prim_t* cd_geo_sphere_t::get_primitive(cd_prim_t* rec, bool via_parent) const
{
    if (via_parent && parent) return parent->get_primitive(rec, false);
    rec->kind = cd_prim_sphere;
    if (rec->parts & cd_part_corners) {
        rec->corners[0] = &centre;
        rec->corners[1] = reinterpret_cast<const vec3*>(&radius);
        rec->corners[2] = nullptr;
        rec->corner_count = 2;
    }
    if (rec->parts & cd_part_plane) {
        rec->plane = vec4(0.0f, 1.0f, 0.0f, 0.0f);
        rec->parts &= ~cd_part_plane;
    }
    rec->set_matter(has_matter != 0, matter);
    rec->set_user(has_user != 0, user);
    if (rec->parts & cd_part_bounds) {
        rec->bounds = bbox;
        rec->bounds.left = rec->bounds.right = nullptr;
    }
    return rec;
}

// The roots come from the numerically stable form: the discriminant from the segment line's
// nearest approach to the centre (no difference of two large squares), the near root as
// c / q and the far one as q / a (no difference of two nearly equal terms), so hits stay
// exact to float precision however far the segment starts from the sphere.
i32 cd_geo_sphere_t::collide_segment(const vec3* start, const vec3* delta, u32, float* t, u32) const
{
    const vec3 end = *start + *delta;
    if (!segment_reaches_sphere(start, &end, &centre, radius)) return cd_seg_miss;
    const vec3 m = *start - centre;
    const float a = delta->length_sq();
    // A point has no exit: like a segment wholly inside a box, it meets no surface.
    if (!(a > 0.0f)) return cd_seg_miss;
    const float b = m.dot(*delta);                        // half the linear coefficient
    const float c = m.length_sq() - radius * radius;
    const vec3 near = m - *delta * (b / a);               // the line's nearest point to the centre
    const float disc = a * (radius * radius - near.length_sq());   // b^2 - a c
    // The pre-test decides grazing segments in its own rounding; a line that clears the
    // sphere here meets no surface.
    if (disc < 0.0f) return cd_seg_miss;
    const float q = -(b + std::copysign(std::sqrt(disc), b));
    float t_in, t_out;
    if (q == 0.0f) {
        t_in = t_out = 0.0f;   // b and the discriminant both 0: the start touches the surface
    } else {
        const float r0 = c / q, r1 = q / a;
        t_in = r0 < r1 ? r0 : r1;
        t_out = r0 < r1 ? r1 : r0;
    }
    // Entering from outside hits at the entry; a start inside hits at the exit, and a segment
    // that ends before the exit stays wholly inside and meets no surface.
    const float ti = t_in > 0.0f ? t_in : t_out;
    if (ti < 0.0f || ti > 1.0f) return cd_seg_miss;
    *t = ti;
    return cd_seg_hit;
}

bool cd_geo_sphere_t::trace_nearest_below(const cd_bvnode_t* below, const vec3* start, const vec3* delta, u32 spare,
                                          float* t, u32* feature) const
{
    if (!below || !tree || below != &tree->node) return cd_geo_t::trace_nearest_below(below, start, delta, spare, t, feature);
    if (delta->length_sq() <= 0.0f) return false;
    float ti = 2.0f;
    if (!(cd_geo_sphere_t::collide_segment(start, delta, 0, &ti, spare) > 0 && ti >= 0.0f && ti <= 1.0f)) return false;
    *t = ti;
    *feature = 0;   // the leaf's one id
    return true;
}
