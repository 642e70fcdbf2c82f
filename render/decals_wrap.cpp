// Projected decals: placement by clipping the triangles around a hit into a box, the vertex
// budget, dropping and fading.
#include "render/decals_wrap.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "render/shader_gfx.h"
#include "tolv/render_queue.h"

namespace {

constexpr u32 records_per_block = 16;
constexpr size_t header_size = (sizeof(decal_record_t) + 15) & ~size_t(15);
constexpr f32 coplanar_dot = 0.999f;          // normals closer than about 2.5 degrees
constexpr f32 coplanar_distance = 0.01f;      // world units, or this fraction of the plane's distance
constexpr f32 coplanar_relative = 1e-6f;
constexpr f32 axis_epsilon = 1e-3f;           // a normal this close to the y axis is treated as on it

vec3 normalised(const vec3& v)
{
    const f32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? v * (1.0f / l) : v;
}

vec3 cross(const vec3& a, const vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

f32 dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

f32 axis(const vec3& p, int c) { return c == 0 ? p.x : (c == 1 ? p.y : p.z); }

u32 rgb_scale(u32 a, u32 b)
{
    u32 r = 0;
    for (u32 shift = 0; shift < 32; shift += 8)
        r |= ((((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu)) / 255u) << shift;
    return r;
}

// The point through a transform's matrix (rotation, then the translation row), term for term as
// axial_t::transform_point and inverse_point work it out, so that the figures are the same bits:
// a placement cuts a few hundred points, and the call into the engine for each costs more than
// the sums.
inline vec3 through(const mat4& m, const vec3& p)
{
    vec3 r;
    r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + 1.0f * m.m[3][0];
    r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + 1.0f * m.m[3][1];
    r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + 1.0f * m.m[3][2];
    return r;
}

// Room for the points of a clipped polygon, left unset: a clip reads only the points written
// before it, and most candidate triangles are turned away after their first three.
struct clip_points_t {
    union {
        vec3 p[decal_clip_max];
    };
    clip_points_t() {}
};

// Keeps the part of the polygon where sign x coordinate c <= limit; points on the plane stay.
// Where no point lies beyond the side (or is not a number) the clip would copy every point and
// add none: the polygon stays where it is and its count comes back unchanged, *moved false.
template <int c>
i32 clip_against(const vec3* in, i32 n, f32 sign, f32 limit, vec3* out, bool* moved)
{
    f32 d[decal_clip_max];
    bool beyond = false;
    for (i32 i = 0; i < n; ++i) {
        d[i] = limit - sign * in[i][c];
        beyond = beyond || !(d[i] >= 0.0f);
    }
    *moved = beyond;
    if (!beyond) return n;
    i32 m = 0;
    for (i32 i = 0, j = n > 1 ? 1 : 0; i < n && m < decal_clip_max; ++i, j = j + 1 >= n ? 0 : j + 1) {
        const f32 da = d[i], db = d[j];
        if (da >= 0.0f) out[m++] = in[i];
        if (((da > 0.0f && db < 0.0f) || (da < 0.0f && db > 0.0f)) && m < decal_clip_max)
            out[m++] = in[i] + (in[j] - in[i]) * (da / (da - db));
    }
    return m;
}

// Clips a polygon of three points or more against both sides of axis c of the box, swapping the
// buffers for each clip that moves it.
template <int c>
i32 clip_axis(vec3** poly, vec3** spare, i32 n, f32 limit)
{
    if (n < 3) return n;
    for (const f32 sign : {-1.0f, 1.0f}) {   // coordinate >= -limit, then <= limit
        bool moved = false;
        n = clip_against<c>(*poly, n, sign, limit, *spare, &moved);
        if (moved) std::swap(*poly, *spare);
    }
    return n;
}

// The frame at origin whose z axis is the direction, with the description's texture rotation
// and scale applied in it: axial_t's identity, translate, mult, qrotate and scale, product for
// product, worked out in one place so that the known ones and zeros of the identity, the
// translation and the scale fold where that leaves every figure the same bits (a factor of one
// drops out of its product; a sum with a zero stays) and no step goes through a call.
axial_t projection_frame(const vec3& origin, const vec3& direction, const decal_desc_t* desc)
{
    const axial_t frame = axial_from_normal(direction);
    mat4 t = mat4::identity();
    mat4 ti = mat4::identity();
    for (int c = 0; c < 3; ++c) {
        t.m[3][c] = origin[c];
        ti.m[3][c] = -origin[c];
    }
    axial_t placed;
    placed.m = frame.m * (t * mat4::identity());
    placed.inv = (mat4::identity() * ti) * frame.inv;
    if (desc) {
        quat_t q;
        q.set(vec3{0.0f, 0.0f, 1.0f}, -desc->rotation);
        q.normalize();
        mat4 r, ri;
        q.get_matrix_pair(&r, &ri);
        placed.m = r * placed.m;
        placed.inv = placed.inv * ri;
        const vec3 factors{desc->scale_u, desc->scale_v, 1.0f};
        // A zero factor leaves the frame unscaled: it would have no inverse.
        if (factors.x != 0.0f && factors.y != 0.0f && factors.z != 0.0f) {
            mat4 sc = mat4::identity();
            mat4 si = mat4::identity();
            for (int i = 0; i < 3; ++i) {
                sc.m[i][i] = factors[i];
                si.m[i][i] = 1.0f / factors[i];
            }
            placed.m = sc * placed.m;
            placed.inv = placed.inv * si;
        }
    }
    return placed;
}

// The packet accessors read the record the packet belongs to; a packet its record let go of has
// no owner and answers nothing.
const decal_record_t* record_of(const r_packet_t* packet)
{
    return static_cast<const decal_record_t*>(packet->owner);
}
const void* record_positions(const r_packet_t* p) { return record_of(p) ? record_of(p)->positions : nullptr; }
const void* record_colours(const r_packet_t* p) { return record_of(p) ? record_of(p)->colours : nullptr; }
const void* record_texcoords(const r_packet_t* p) { return record_of(p) ? record_of(p)->texcoords : nullptr; }
const void* record_indices(const r_packet_t* p) { return record_of(p) ? record_of(p)->indices : nullptr; }
u32 record_vertex_count(const r_packet_t* p) { return record_of(p) ? record_of(p)->vertex_count : 0u; }
u32 record_index_count(const r_packet_t* p) { return record_of(p) ? record_of(p)->index_count : 0u; }

// Centre and radius of the placement, relative to its geom's position.
void record_bounds(const r_packet_t* p, vec3* centre, f32* radius)
{
    const decal_record_t* r = record_of(p);
    *centre = r && r->vertex_count > 0 ? r->positions[0] : vec3{};
    *radius = r ? r->radius : 0.0f;
}

// Attribute codes, bytes in memory order: 06 03 00 01 three floats (slot 0, positions), 01 04 00
// 11 four bytes of colour (slot 3), 06 02 00 01 two floats (slot 8, first coordinates), 03 01 00
// 01 one u16 (the indices).
const r_packet_desc_t decal_vpd = {"decal_vpd",
                                   {{0x01000306u, &record_positions},
                                    {0, nullptr},
                                    {0, nullptr},
                                    {0x11000401u, &record_colours},
                                    {0, nullptr},
                                    {0, nullptr},
                                    {0, nullptr},
                                    {0, nullptr},
                                    {0x01000206u, &record_texcoords}},
                                   &record_vertex_count,
                                   &record_bounds};
const r_packet_desc_t decal_ipd = {"decal_ipd", {{0x01000103u, &record_indices}}, &record_index_count, nullptr};

// Fills a key's words one by one: floats by their bits, so that equal keys are equal bytes.
struct key_writer_t {
    decal_key_t* key;
    u32 at = 0;
    void word(u32 w) { key->words[at++] = w; }
    void real(f32 f)
    {
        u32 w;
        std::memcpy(&w, &f, sizeof w);
        word(w);
    }
    void point(const vec3& v)
    {
        real(v.x);
        real(v.y);
        real(v.z);
    }
};

u32 key_hash(const decal_key_t& key)
{
    u32 h = 2166136261u;
    for (u32 w : key.words) h = (h ^ w) * 16777619u;
    return h ^ (h >> 15);
}

// Marks a memo slot whose placement was taken back: probes go on past it.
decal_record_t* const memo_taken = reinterpret_cast<decal_record_t*>(alignof(decal_record_t));

// Lets go of a record's packet: a prototype that still holds it finds no owner behind it.
void detach_packet(r_packet_t** packet)
{
    if (!*packet) return;
    (*packet)->owner = nullptr;
    (void)gfx_packet_release(*packet);
    *packet = nullptr;
}

}  // namespace

axial_t axial_from_normal(const vec3& direction)
{
    const vec3 n = normalised(direction);
    vec3 a, b;
    if (n.y >= 0.02f) {
        a = normalised(cross(vec3{1.0f, 0.0f, 0.0f}, n));
        b = normalised(cross(n, a));
    } else if (std::fabs(n.x) < axis_epsilon && std::fabs(n.z) < axis_epsilon) {
        // Straight down: the two branches below would cross n with itself and give no frame.
        a = normalised(cross(vec3{1.0f, 0.0f, 0.0f}, n));
        b = normalised(cross(n, a));
    } else if (std::fabs(n.z) <= std::fabs(n.x)) {
        b = n.x <= 0.0f ? vec3{0.0f, 1.0f, 0.0f} : vec3{0.0f, -1.0f, 0.0f};
        a = normalised(cross(b, n));
    } else {
        a = n.z <= 0.0f ? vec3{0.0f, -1.0f, 0.0f} : vec3{0.0f, 1.0f, 0.0f};
        b = normalised(cross(n, a));
    }
    axial_t frame;
    (void)frame.set(b, a, n);
    return frame;
}

decals_wrap_t::~decals_wrap_t()
{
    release();
}

void decals_wrap_t::release()
{
    reset();
    forget_kept();
    release_spares();
    fade = -1.0f;
    item_ref_reset(&material);
}

bool decals_wrap_t::init()
{
    if (max_points < 4 || max_points > 0x5555) {
        host->error("[decals_wrap_t] max_points %u out of 4..%u", max_points, 0x5555u);
        return false;
    }
    record_size = static_cast<u32>(header_size) + max_points * 30;
    if (!placements.init_mm(record_size, records_per_block, &pool) || !kept.init_mm(record_size, records_per_block, &pool)) {
        host->error("[decals_wrap_t] cannot set up the placement list (%u bytes a record)", record_size);
        return false;
    }
    if (material_name[0] && !material && host->mm_precache) material = host->mm_precache(material_name);
    return true;
}

decal_record_t* decals_wrap_t::new_record()
{
    // The point arrays are written and read up to the record's counts: the header alone is cleared.
    auto* r = static_cast<decal_record_t*>(placements.append_cleared(static_cast<u32>(header_size)));
    if (!r) return nullptr;
    u8* bytes = reinterpret_cast<u8*>(r) + header_size;
    r->positions = reinterpret_cast<vec3*>(bytes);
    r->texcoords = reinterpret_cast<f32*>(bytes + 12 * max_points);
    r->colours = reinterpret_cast<u32*>(bytes + 20 * max_points);
    r->indices = reinterpret_cast<u16*>(bytes + 24 * max_points);
    r->translation = mat4::identity();
    r->vpacket = r->ipacket = nullptr;
    return r;
}

bool decals_wrap_t::record_packets(decal_record_t* r)
{
    if (r->vpacket && r->ipacket) return true;
    if (!r->vpacket && !r->ipacket && spare_count > 0) {
        --spare_count;
        r->vpacket = spare_vpackets[spare_count];
        r->ipacket = spare_ipackets[spare_count];
        spare_vpackets[spare_count] = spare_ipackets[spare_count] = nullptr;
        r->vpacket->owner = r;
        r->ipacket->owner = r;
        return true;
    }
    const auto alloc = shader_gfx->alloc_packet;
    if (!alloc) return false;
    if (!r->vpacket) r->vpacket = alloc(&decal_vpd, r);
    if (r->vpacket && !r->ipacket) r->ipacket = alloc(&decal_ipd, r);
    if (r->ipacket) return true;
    detach_packet(&r->vpacket);
    return false;
}

void decals_wrap_t::release_record(decal_record_t* r, vdatalist_t* from)
{
    if (r->geom) (void)r->geom->release(1);
    r->geom = nullptr;
    // Only the record holds them: nothing reads them any more, the next placement may.
    if (r->vpacket && r->ipacket && r->vpacket->refs == 1 && r->ipacket->refs == 1 && spare_count < decal_spare_packets) {
        r->vpacket->owner = nullptr;
        r->ipacket->owner = nullptr;
        spare_vpackets[spare_count] = r->vpacket;
        spare_ipackets[spare_count] = r->ipacket;
        ++spare_count;
        r->vpacket = r->ipacket = nullptr;
    }
    detach_packet(&r->vpacket);
    detach_packet(&r->ipacket);
    from->remove(r);
}

void decals_wrap_t::forget_kept()
{
    while (auto* r = static_cast<decal_record_t*>(kept.first())) release_record(r, &kept);
    if (memo_filled) std::memset(memo, 0, sizeof memo);
    memo_filled = false;
}

// The words: the geom (its address, position, orientation and bounds, so that a geom moved,
// turned or rebuilt gives a new key), the hit point, normal and features, the description (or
// none) and the system's box and budget settings. The triangles themselves are the geom's: a
// placed geom changes them only through its transform or its shape, and the map's never change.
bool decals_wrap_t::make_key(const cd_hit_t* hit, const decal_desc_t* desc, decal_key_t* key) const
{
    const cd_geo_t* geom = hit->geom;
    if (!geom || (desc && desc->excluded_count > 0)) return false;
    key_writer_t w{key};
    const u64 address = reinterpret_cast<uintptr_t>(geom);
    w.word(static_cast<u32>(address));
    w.word(static_cast<u32>(address >> 32));
    w.point(geom->xf.position);
    w.real(geom->xf.orientation.x);
    w.real(geom->xf.orientation.y);
    w.real(geom->xf.orientation.z);
    w.real(geom->xf.orientation.w);
    const cd_bvnode_t* bounds = geom->get_bbox();
    for (int i = 0; i < 5; ++i) {
        w.real(bounds ? bounds->min[i] : 0.0f);
        w.real(bounds ? bounds->max[i] : 0.0f);
    }
    w.point(hit->point);
    w.point(hit->normal);
    w.word(hit->feature);
    w.word(hit->feature2);
    const decal_desc_t none;
    const decal_desc_t& d = desc ? *desc : none;
    w.word(desc ? 1u : 0u);
    w.real(d.rotation);
    w.real(d.scale_u);
    w.real(d.scale_v);
    w.real(d.size_x);
    w.real(d.size_y);
    w.real(d.depth);
    w.real(d.max_angle);
    w.point(d.reference);
    w.real(d.range);
    w.word(d.colour);
    w.word(d.flags);
    w.real(x_scale);
    w.real(y_scale);
    w.word(max_points);
    w.word(wrap_type);
    w.word(plain ? 1u : 0u);
    static_assert(decal_key_words == 46, "make_key writes every word");
    key->hash = key_hash(*key);
    return true;
}

decal_record_t* decals_wrap_t::take_kept(const decal_key_t& key)
{
    for (u32 probe = 0; probe < decal_memo_slots; ++probe) {
        decal_record_t*& slot = memo[(key.hash + probe) & (decal_memo_slots - 1)];
        if (!slot) return nullptr;
        if (slot == memo_taken || slot->key.hash != key.hash ||
            std::memcmp(slot->key.words, key.words, sizeof key.words) != 0)
            continue;
        decal_record_t* r = slot;
        slot = memo_taken;
        kept.detach(r);
        placements.attach_last(r);
        return r;
    }
    return nullptr;
}

void decals_wrap_t::release_spares()
{
    while (spare_count > 0) {
        --spare_count;
        detach_packet(&spare_vpackets[spare_count]);
        detach_packet(&spare_ipackets[spare_count]);
    }
}

void decals_wrap_t::emit_clipped_polygon(const axial_t& frame, const vec3& half, decal_record_t* r,
                                         const vec3* triangle, const decal_desc_t* desc) const
{
    clip_points_t buffer_a, buffer_b;
    vec3* a = buffer_a.p;
    vec3* b = buffer_b.p;
    for (int i = 0; i < 3; ++i) a[i] = through(frame.inv, triangle[i]);
    i32 n = 3;
    const f32 limits[3] = {half.x, half.y, half.z};
    // Most triangles the box query finds lie wholly outside the turned box, beyond one of its
    // faces; those wholly inside it need no clipping.
    bool inside = true;
    for (int c = 0; c < 3; ++c) {
        const f32 p0 = axis(a[0], c), p1 = axis(a[1], c), p2 = axis(a[2], c);
        const f32 lo = std::fmin(p0, std::fmin(p1, p2)), hi = std::fmax(p0, std::fmax(p1, p2));
        if (lo > limits[c] || hi < -limits[c]) return;
        inside = inside && lo >= -limits[c] && hi <= limits[c];
    }
    // A side that every point lies within would only copy the polygon: it is not clipped against.
    vec3* poly = a;    // the polygon so far
    vec3* spare = b;   // the other buffer, written by the next clip
    if (!inside) {
        n = clip_axis<0>(&poly, &spare, n, limits[0]);
        n = clip_axis<1>(&poly, &spare, n, limits[1]);
        n = clip_axis<2>(&poly, &spare, n, limits[2]);
    }
    const i32 room = static_cast<i32>(max_points) - static_cast<i32>(r->vertex_count) - 1;
    if (n < 3 || n > room) return;
    const u32 first = r->vertex_count;
    for (i32 i = 0; i < n; ++i) {
        const vec3& p = poly[i];
        const u32 at = first + static_cast<u32>(i);
        r->texcoords[2 * at] = (p.x / half.x + 1.0f) * 0.5f;
        r->texcoords[2 * at + 1] = (p.y / half.y + 1.0f) * 0.5f;
        u32 colour = desc ? desc->colour : 0xFFFFFFFFu;
        if (desc && (desc->flags & 1u)) {
            const u32 grey = 255u - static_cast<u32>(std::lround(std::fabs(p.z / half.z) * 254.0f));
            colour = rgb_scale(colour, 0xFF000000u | grey * 0x010101u);
        }
        if (desc && (desc->flags & 2u)) colour &= 0x00FFFFFFu;
        r->colours[at] = colour;
        r->positions[at] = through(frame.m, p);
    }
    for (i32 k = 0; k + 2 < n; ++k) {
        r->indices[r->index_count++] = static_cast<u16>(first);
        r->indices[r->index_count++] = static_cast<u16>(first + static_cast<u32>(k) + 1);
        r->indices[r->index_count++] = static_cast<u16>(first + static_cast<u32>(k) + 2);
    }
    r->vertex_count += static_cast<u32>(n);
}

bool decals_wrap_t::finish(decal_record_t* r, const cd_hit_t* hit, bool persistent)
{
    if (r->vertex_count == 0) {
        placements.remove(r);
        return false;
    }
    r->persistent = persistent ? 1 : 0;
    r->geom = const_cast<cd_geo_t*>(hit->geom);
    ++r->geom->refs;                       // held while the placement lies on it
    f32 radius2 = 0.0f;
    for (u32 i = 1; i < r->vertex_count; ++i) {
        const vec3 d = r->positions[i] - r->positions[0];
        radius2 = std::fmax(radius2, dot(d, d));
    }
    r->radius = std::sqrt(radius2);
    fade = -1.0f;
    return true;
}

bool decals_wrap_t::place(const cd_hit_t* hit, const decal_desc_t* desc, bool persistent)
{
    if (!hit || !hit->geom || record_size == 0) return false;
    decal_key_t key{};
    const bool keyed = make_key(hit, desc, &key);
    if (decal_record_t* again = keyed ? take_kept(key) : nullptr) {
        // The same hit on the same ground: the triangles a new cut would give, held already.
        again->persistent = persistent ? 1 : 0;
        fade = -1.0f;
        return true;
    }
    const cd_geo_t* geom = hit->geom;
    f32 hx = x_scale * 0.5f, hy = y_scale * 0.5f;
    if (desc) {
        hx *= desc->size_x;
        hy *= desc->size_y;
    }
    const f32 hz = (!plain && desc && desc->depth > 0.0f) ? desc->depth * 0.5f : std::fmax(hx, hy);
    const vec3 half{hx, hy, hz};
    const f32 reach = std::sqrt(hx * hx + hy * hy + hz * hz);
    const vec3 origin = hit->point - geom->xf.position;   // records keep geom-relative positions
    // One frame for every triangle (all but wrap type 1 off the plain path): the query box is
    // the turned box's own bounds, which leave out the ground in the corners of the cube around
    // its sphere that no clipped triangle could reach.
    const bool one_frame = !plain && wrap_type != 1;
    const axial_t fixed_frame = one_frame ? projection_frame(origin, hit->normal * -1.0f, desc) : axial_t{};
    const vec3 extent = one_frame ? axial_box_extent(fixed_frame, half, reach) : vec3{reach, reach, reach};
    const vec3 lo = hit->point - extent, hi = hit->point + extent;

    cd_prim_cursor_t cursor;
    cursor.init();
    if (!cursor.begin_box(geom, &lo, &hi, nullptr)) {
        cursor.end();
        return false;
    }
    decal_record_t* r = new_record();
    if (!r) {
        cursor.end();
        return false;
    }
    r->key = key;
    r->keyed = keyed ? 1 : 0;
    const u32 limit = max_points - 2;
    if (plain) {
        cd_prim_t hit_prim;
        // Motion contacts name the primitive struck second; a trace's segment hit only first.
        hit_prim.feature = hit->feature2 != cd_no_feature ? hit->feature2 : hit->feature;
        hit_prim.parts = cd_part_plane;
        const bool have_plane = geom->get_primitive(&hit_prim, false) && (hit_prim.parts & cd_part_plane);
        const vec3 hn = normalised(vec3{hit_prim.plane.x, hit_prim.plane.y, hit_prim.plane.z});
        const f32 len = std::sqrt(dot(vec3{hit_prim.plane.x, hit_prim.plane.y, hit_prim.plane.z},
                                      vec3{hit_prim.plane.x, hit_prim.plane.y, hit_prim.plane.z}));
        const f32 hw = len > 0.0f ? hit_prim.plane.w / len : 0.0f;
        const axial_t frame = projection_frame(origin, hn, desc);
        cd_prim_t prim;
        prim.parts = cd_part_corners | cd_part_plane;
        while (have_plane && r->vertex_count < limit && cursor.next(&prim, nullptr)) {
            if ((prim.parts & cd_part_plane) && (prim.parts & cd_part_corners) && prim.corner_count == 3) {
                const vec3 pn{prim.plane.x, prim.plane.y, prim.plane.z};
                const f32 plen = std::sqrt(dot(pn, pn));
                if (plen > 0.0f) {
                    // Normals and distances compared after scaling each plane to a unit normal,
                    // so a plane far from the geom's origin still matches itself.
                    const f32 pw = prim.plane.w / plen;
                    const f32 tolerance = std::fmax(coplanar_distance, coplanar_relative * std::fabs(hw));
                    if (dot(pn * (1.0f / plen), hn) >= coplanar_dot && std::fabs(pw - hw) <= tolerance) {
                        const vec3 tri[3] = {*prim.corners[0], *prim.corners[1], *prim.corners[2]};
                        emit_clipped_polygon(frame, half, r, tri, desc);
                    }
                }
            }
            prim = cd_prim_t{};
            prim.parts = cd_part_corners | cd_part_plane;
        }
    } else {
        f32 cos_limit = -1.0f, range2 = 1.0f;
        vec3 reference{0.0f, 1.0f, 0.0f};
        if (desc) {
            cos_limit = std::cos(desc->max_angle * 0.017453292f);
            const f32 range = std::fmin(std::fmax(desc->range, 0.0f), 1.0f);
            range2 = range * range;
            if (cos_limit > -1.0f) reference = normalised(desc->reference);
        }
        const f32 reach2 = range2 * std::fmax(hx, std::fmax(hy, hz)) * std::fmax(hx, std::fmax(hy, hz));
        axial_t frame = one_frame ? fixed_frame : projection_frame(origin, hit->normal * -1.0f, desc);
        cd_prim_t prim;
        prim.parts = cd_part_corners | cd_part_plane | cd_part_matter;
        while (r->vertex_count < limit && cursor.next(&prim, nullptr)) {
            bool take = (prim.parts & cd_part_plane) && (prim.parts & cd_part_corners) && prim.corner_count == 3;
            if (take && desc && (prim.parts & cd_part_matter))
                for (i32 i = 0; i < desc->excluded_count && desc->excluded; ++i)
                    if (static_cast<u32>(desc->excluded[i]) == prim.matter) take = false;
            if (take) {
                const vec3 n{prim.plane.x, prim.plane.y, prim.plane.z};
                const vec3 plane_point = origin - n * (dot(n, origin) + prim.plane.w);
                const vec3 d = origin - plane_point;
                take = (cos_limit <= -1.0f || dot(n, reference) >= cos_limit) && dot(d, d) <= reach2;
                if (take) {
                    if (wrap_type == 1) frame = projection_frame(plane_point, n, desc);
                    const vec3 tri[3] = {*prim.corners[0], *prim.corners[1], *prim.corners[2]};
                    emit_clipped_polygon(frame, half, r, tri, desc);
                }
            }
            prim = cd_prim_t{};
            prim.parts = cd_part_corners | cd_part_plane | cd_part_matter;
        }
    }
    cursor.end();
    return finish(r, hit, persistent);
}

bool decals_wrap_t::drop_oldest(i32 n)
{
    void* first_moved = nullptr;
    while (n > 0) {
        auto* r = static_cast<decal_record_t*>(placements.first());
        if (!r || r == first_moved) return false;
        if (r->persistent) {
            if (!first_moved) first_moved = r;
            placements.detach(r);
            placements.attach_last(r);
            continue;
        }
        release_record(r, &placements);
        --n;
    }
    if (placements.empty()) reset();
    return true;
}

void decals_wrap_t::reset()
{
    fade = decal_fade_time;
    forget_kept();
    while (auto* r = static_cast<decal_record_t*>(placements.first())) release_record(r, &placements);
}

void decals_wrap_t::reset_keeping()
{
    fade = decal_fade_time;
    forget_kept();
    u32 keeping = 0;
    while (auto* r = static_cast<decal_record_t*>(placements.first())) {
        if (!r->keyed || keeping >= decal_memo_limit) {
            release_record(r, &placements);
            continue;
        }
        // A prototype that still holds the packets draws nothing of a placement let go.
        if ((r->vpacket && r->vpacket->refs > 1) || (r->ipacket && r->ipacket->refs > 1)) {
            detach_packet(&r->vpacket);
            detach_packet(&r->ipacket);
        }
        placements.detach(r);
        kept.attach_last(r);
        ++keeping;
        u32 at = r->key.hash & (decal_memo_slots - 1);
        while (memo[at]) at = (at + 1) & (decal_memo_slots - 1);
        memo[at] = r;
        memo_filled = true;
    }
}

bool decals_wrap_t::tick(f32 dt)
{
    forget_kept();
    if (fade <= 0.0f) return false;
    fade -= dt;
    return fade <= 0.0f;
}
