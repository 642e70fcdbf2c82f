/*
 * Matrix, quaternion and plane arithmetic in the row-vector convention: a point multiplies a
 * matrix from the left, row 3 holds the translation, and in a product A * B the left factor acts
 * first. Quaternion products run the other way, the right factor acting first. Angle triples are
 * degrees with pitch in x, yaw in y and roll in z, and pass through quaternions to become
 * matrices. axial_t carries a matrix with its inverse, and each change updates both sides so that
 * the inverse need not be solved again, except when the axes are replaced. Heading 0 looks along
 * -z.
 */
#include "tolv/vmath.h"

#include <cstring>
#include <utility>

namespace {

constexpr float deg_to_rad = 0.017453292519943295f;
constexpr float rad_to_deg = 57.29577951308232f;

// Rotation matrix (row vectors) of a unit quaternion, translation zero.
mat4 quat_matrix(const quat_t& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // A quarter turn about z has z = w = 0.7071, so wz = zz = 0.5: row 0 becomes (0, 1, 0), the x
    // axis turned onto y. The formulas hold for unit length only; a longer quaternion would not
    // give a rotation.
    mat4 r = mat4::identity();
    // Row i is the image of axis i, the transpose of the column-vector matrix.
    r.m[0][0] = 1.0f - 2.0f * (yy + zz); r.m[0][1] = 2.0f * (xy + wz);        r.m[0][2] = 2.0f * (xz - wy);
    r.m[1][0] = 2.0f * (xy - wz);        r.m[1][1] = 1.0f - 2.0f * (xx + zz); r.m[1][2] = 2.0f * (yz + wx);
    r.m[2][0] = 2.0f * (xz + wy);        r.m[2][1] = 2.0f * (yz - wx);        r.m[2][2] = 1.0f - 2.0f * (xx + yy);
    return r;
}

// Rounding can carry the sine of a valid angle slightly past 1, where asin would return NaN.
float clamp_unit(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

// Keeps an angle in (-180, 180].
float wrap_degrees(float a)
{
    while (a > 180.0f) a -= 360.0f;
    while (a <= -180.0f) a += 360.0f;
    return a;
}

// Each vector is copied to a local before its result is written, so in and out may be the same
// array with the same stride. The copies also spare the arrays any float alignment, and bytes
// between vectors are left alone. Column 3 is ignored: there is no division by w.
void transform_rows(const mat4* m, const void* in, u32 in_stride, void* out, u32 out_stride,
                    u32 count, bool with_translation)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    const float t = with_translation ? 1.0f : 0.0f;
    for (u32 i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, src + static_cast<size_t>(i) * in_stride, sizeof(p));
        float r[3];
        for (int j = 0; j < 3; ++j)
            r[j] = p[0] * m->m[0][j] + p[1] * m->m[1][j] + p[2] * m->m[2][j] + t * m->m[3][j];
        std::memcpy(dst + static_cast<size_t>(i) * out_stride, r, sizeof(r));
    }
}

}  // namespace

// Gauss-Jordan elimination in double on [m | identity]: once the left half is the identity, the
// right half is the inverse. out is written only after success, so it may be m itself and keeps
// its content on failure.
bool mat4_invert(const mat4* m, mat4* out)
{
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m->m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // Written as a negated comparison so that a NaN pivot fails as well as one too small to
        // divide by.
        if (!(std::fabs(a[pivot][col]) > 1e-12)) return false;
        if (pivot != col)
            for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
        const double d = 1.0 / a[col][col];
        for (int j = 0; j < 8; ++j) a[col][j] *= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            // The factor is saved because the loop below overwrites a[r][col] when j reaches col.
            const double f = a[r][col];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(a[i][j + 4]);
    return true;
}

// Writes out while still reading a and b, so out must be neither of them; mult_matrix_matrix_lo
// goes through a local for that case.
void mult_matrix_matrix_no(const mat4* a, const mat4* b, mat4* out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                           a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
}

void mult_matrix_matrix_lo(const mat4* a, const mat4* b, mat4* out)
{
    mat4 r;
    mult_matrix_matrix_no(a, b, &r);
    *out = r;
}

void _mult_point_matrix_fast(const mat4* m, const void* in, u32 in_stride, void* out, u32 out_stride,
                             u32 count)
{
    transform_rows(m, in, in_stride, out, out_stride, count, true);
}

void _mult_normal_matrix_fast(const mat4* m, const void* in, u32 in_stride, void* out, u32 out_stride,
                              u32 count)
{
    transform_rows(m, in, in_stride, out, out_stride, count, false);
}

// --- quat_t ---

void quat_t::set(const vec3& axis, float degrees)
{
    vec3 a = axis;
    if (a.normalize() == 0.0f) {
        *this = zero();
        return;
    }
    // A quaternion stores half the angle: 90 degrees about y gives (0, 0.7071, 0, 0.7071).
    const float half = degrees * deg_to_rad * 0.5f;
    const float s = std::sin(half);
    x = a.x * s;
    y = a.y * s;
    z = a.z * s;
    w = std::cos(half);
}

// The product turns by roll first, then pitch, then yaw. get_ypr takes the angles apart on the
// same order, so the two must change together.
void quat_t::set_ypr(const vec3& angles)
{
    quat_t yaw, pitch, roll;
    yaw.set(vec3(0.0f, 1.0f, 0.0f), angles.y);
    pitch.set(vec3(1.0f, 0.0f, 0.0f), angles.x);
    roll.set(vec3(0.0f, 0.0f, 1.0f), angles.z);
    *this = yaw * pitch * roll;
}

void quat_t::get_ypr(vec3* angles) const
{
    quat_t q = *this;
    q.normalize();
    const mat4 r = quat_matrix(q);
    // With C = R_yaw R_pitch R_roll acting on columns, C[i][j] = r.m[j][i]:
    // C[1][2] = -sin(pitch), C[1][0] / C[1][1] give the roll, C[0][2] / C[2][2] the yaw.
    const float sp = clamp_unit(-r.m[2][1]);
    const float pitch = std::asin(sp);
    float yaw, roll;
    // Beyond about 89.74 degrees of pitch, yaw and roll turn about nearly the same axis and cannot
    // be told apart. Roll is set to 0 and yaw takes the whole turn: pitch 90, yaw 30, roll 10
    // reads back as (90, 20, 0).
    if (std::fabs(sp) > 0.99999f) {
        roll = 0.0f;
        yaw = std::atan2(-r.m[0][2], r.m[0][0]);
    } else {
        roll = std::atan2(r.m[0][1], r.m[1][1]);
        yaw = std::atan2(r.m[2][0], r.m[2][2]);
    }
    *angles = vec3(pitch * rad_to_deg, wrap_degrees(yaw * rad_to_deg), wrap_degrees(roll * rad_to_deg));
}

void quat_t::set_cartes(const vec3& direction)
{
    vec3 d = direction;
    if (d.normalize() == 0.0f) {
        *this = zero();
        return;
    }
    set_ypr(cartes_2_ypr(d));
}

// For unit quaternions the result times from gives to, so the delta is the turn applied after
// from.
quat_t quat_t::get_delta(const quat_t& from, const quat_t& to)
{
    return to * from.conjugate();
}

// Both ends should be unit quaternions, and t is not clamped. The straight blend serves rotations
// less than about 3.6 degrees apart and also catches a dot product rounded above 1, which acos
// could not take.
quat_t quat_t::slerp(const quat_t& a, const quat_t& b, float t)
{
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    quat_t e = b;
    if (cosom < 0.0f) {   // the other sign of b is the same rotation along the shorter arc
        cosom = -cosom;
        e = quat_t(-b.x, -b.y, -b.z, -b.w);
    }
    float ka, kb;
    if (cosom > 0.9995f) {   // nearly equal: a straight blend avoids dividing by sin(0)
        ka = 1.0f - t;
        kb = t;
    } else {
        const float om = std::acos(cosom);
        const float sinom = std::sin(om);
        ka = std::sin((1.0f - t) * om) / sinom;
        kb = std::sin(t * om) / sinom;
    }
    quat_t r(a.x * ka + e.x * kb, a.y * ka + e.y * kb, a.z * ka + e.z * kb, a.w * ka + e.w * kb);
    // The straight blend cuts across the arc and comes out slightly short; this restores unit
    // length.
    r.normalize();
    return r;
}

quat_t quat_t::operator*(const quat_t& b) const
{
    return {w * b.x + x * b.w + y * b.z - z * b.y,
            w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w,
            w * b.w - x * b.x - y * b.y - z * b.z};
}

// Compares the squared sine of the half angle with the limit, scaled by the squared length, so the
// quaternion need not be normalised and either sign of w passes.
bool quat_t::is_zero() const
{
    const float v = x * x + y * y + z * z;
    // sin(0.005 degrees)^2: half the angle of a turn of 0.01 degree.
    return v <= 7.6e-9f * (v + w * w);
}

vec3 quat_t::rotate(const vec3& v) const
{
    // v + 2 q_v x (q_v x v + w v)
    const vec3 qv(x, y, z);
    const vec3 t = qv.cross(v) * 2.0f;
    return v + t * w + qv.cross(t);
}

void quat_t::get_matrix(mat4* m) const
{
    *m = quat_matrix(*this);
}

// The transpose is the inverse only for a pure rotation, which is why qrotate normalises its copy
// before calling this.
void quat_t::get_matrix_pair(mat4* m, mat4* inv) const
{
    *m = quat_matrix(*this);
    *inv = m->transposed();
}

// --- axial_t ---

void axial_t::identity()
{
    m = mat4::identity();
    inv = mat4::identity();
}

// The new step goes to the left of m and so acts before the ones already there; its inverse goes
// to the right of inv, to be undone last. After translate(5, 0, 0) and scale(2, 2, 2), the point
// (1, 0, 0) is scaled to 2 and moved to 7, and inv takes 7 back to 1.
void axial_t::translate(const vec3& v)
{
    mat4 t = mat4::identity();
    t.m[3][0] = v.x;
    t.m[3][1] = v.y;
    t.m[3][2] = v.z;
    mat4 ti = mat4::identity();
    ti.m[3][0] = -v.x;
    ti.m[3][1] = -v.y;
    ti.m[3][2] = -v.z;
    m = t * m;
    inv = inv * ti;
}

void axial_t::rotate(const vec3& angles)
{
    quat_t q;
    q.set_ypr(angles);
    qrotate(q);
}

void axial_t::qrotate(const quat_t& q)
{
    quat_t n = q;
    n.normalize();
    mat4 r, ri;
    n.get_matrix_pair(&r, &ri);
    m = r * m;
    inv = inv * ri;
}

bool axial_t::scale(const vec3& factors)
{
    // A zero factor has no inverse; the test comes before any write, so m and inv stay a matching
    // pair.
    if (factors.x == 0.0f || factors.y == 0.0f || factors.z == 0.0f) return false;
    mat4 s = mat4::identity();
    mat4 si = mat4::identity();
    for (int i = 0; i < 3; ++i) {
        s.m[i][i] = factors[i];
        si.m[i][i] = 1.0f / factors[i];
    }
    m = s * m;
    inv = inv * si;
    return true;
}

// Here b acts before this transform; in mult_i it acts after it. The inverses multiply in the
// opposite order each time.
void axial_t::mult(const axial_t& b)
{
    m = b.m * m;
    inv = inv * b.inv;
}

void axial_t::mult_i(const axial_t& b)
{
    m = m * b.m;
    inv = b.inv * inv;
}

// Replaces the three axis rows and keeps the translation. The axes may be skewed or scaled, so the
// inverse is solved in full; if they are linearly dependent, nothing changes.
bool axial_t::set(const vec3& x_axis, const vec3& y_axis, const vec3& z_axis)
{
    mat4 r = m;
    const vec3* axes[3] = {&x_axis, &y_axis, &z_axis};
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = axes[i]->x;
        r.m[i][1] = axes[i]->y;
        r.m[i][2] = axes[i]->z;
        r.m[i][3] = 0.0f;
    }
    r.m[3][3] = 1.0f;
    mat4 ri;
    if (!mat4_invert(&r, &ri)) return false;
    m = r;
    inv = ri;
    return true;
}

vec3 axial_t::transform_point(const vec3& p) const { return mult_point(m, p); }
vec3 axial_t::transform_normal(const vec3& n) const { return mult_normal(m, n); }
vec3 axial_t::inverse_point(const vec3& p) const { return mult_point(inv, p); }

// --- placements, angle triples, planes ---

void placement_get_axial(const placement_t* p, axial_t* out)
{
    // Translating first and rotating second makes points turn about their own origin before they
    // are moved to position. The scale of the placement is not applied.
    out->identity();
    out->translate(p->position);
    out->qrotate(p->rotation);
}

void placement_from_matrix(const mat4* m, placement_t* out)
{
    out->position = vec3(m->m[3][0], m->m[3][1], m->m[3][2]);
    out->scale = 1.0f;
    // Shepperd's method on the column-vector matrix C[i][j] = m[j][i].
    const float c00 = m->m[0][0], c11 = m->m[1][1], c22 = m->m[2][2];
    const float trace = c00 + c11 + c22;
    quat_t q;
    // Each branch divides by four times a quaternion component chosen large enough, so for a pure
    // rotation s is at least 2. A quarter turn about z has trace 1, s = 2.828 and z = w = 0.7071;
    // a half turn about x has trace -1, takes the next branch with s = 4 and gives x = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = quat_t((m->m[1][2] - m->m[2][1]) / s, (m->m[2][0] - m->m[0][2]) / s,
                   (m->m[0][1] - m->m[1][0]) / s, 0.25f * s);
    } else if (c00 > c11 && c00 > c22) {
        const float s = std::sqrt(1.0f + c00 - c11 - c22) * 2.0f;
        q = quat_t(0.25f * s, (m->m[1][0] + m->m[0][1]) / s, (m->m[2][0] + m->m[0][2]) / s,
                   (m->m[1][2] - m->m[2][1]) / s);
    } else if (c11 > c22) {
        const float s = std::sqrt(1.0f + c11 - c00 - c22) * 2.0f;
        q = quat_t((m->m[1][0] + m->m[0][1]) / s, 0.25f * s, (m->m[2][1] + m->m[1][2]) / s,
                   (m->m[2][0] - m->m[0][2]) / s);
    } else {
        const float s = std::sqrt(1.0f + c22 - c00 - c11) * 2.0f;
        q = quat_t((m->m[2][0] + m->m[0][2]) / s, (m->m[2][1] + m->m[1][2]) / s, 0.25f * s,
                   (m->m[0][1] - m->m[1][0]) / s);
    }
    q.normalize();
    out->rotation = q;
}

void matrix_set_rotate(const vec3& angles, mat4* out)
{
    quat_t q;
    q.set_ypr(angles);
    q.get_matrix(out);
}

// The rotation acts before m, and the translation row of m comes through unchanged.
void matrix_rotate_left(mat4* m, const vec3& angles)
{
    if (!m) return;
    mat4 r;
    matrix_set_rotate(angles, &r);
    *m = r * *m;
}

void matrix_scale_left(mat4* m, const vec3& factors)
{
    if (!m) return;
    // S * m scales the rows of m's upper block: row i by factor i; the translation row stays.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m->m[i][j] *= factors[i];
}

// Cubic Hermite curve: t = 0 gives p0 with slope t0, t = 1 gives p1 with slope t1. Halfway the
// weights are 0.5, 0.125, 0.5 and -0.125. The tangent is the derivative by t, not a unit vector,
// and either output may be null.
void smooth_curve(const vec3& p0, const vec3& t0, const vec3& p1, const vec3& t1, float t, vec3* point,
                  vec3* tangent)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    if (point) {
        const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        const float h10 = t3 - 2.0f * t2 + t;
        const float h01 = -2.0f * t3 + 3.0f * t2;
        const float h11 = t3 - t2;
        *point = p0 * h00 + t0 * h10 + p1 * h01 + t1 * h11;
    }
    if (tangent) {
        const float d00 = 6.0f * t2 - 6.0f * t;
        const float d10 = 3.0f * t2 - 4.0f * t + 1.0f;
        const float d01 = -6.0f * t2 + 6.0f * t;
        const float d11 = 3.0f * t2 - 2.0f * t;
        *tangent = p0 * d00 + t0 * d10 + p1 * d01 + t1 * d11;
    }
}

vec3 normal_rotate(const vec3& v, const vec3& angles)
{
    quat_t q;
    q.set_ypr(angles);
    return q.rotate(v);
}

vec3 cartes_2_ypr(const vec3& direction)
{
    vec3 d = direction;
    if (d.normalize() == 0.0f) return vec3();
    const float pitch = std::asin(clamp_unit(d.y)) * rad_to_deg;
    // Straight up or down the heading is undefined; 0 keeps the answer stable.
    const float flat = d.x * d.x + d.z * d.z;
    // Both signs are flipped because yaw 0 looks along -z: direction (1, 0, 0) gives yaw -90, and
    // ypr_2_cartes turns that back into (1, 0, 0).
    const float yaw = flat > 1e-12f ? std::atan2(-d.x, -d.z) * rad_to_deg : 0.0f;
    return vec3(pitch, wrap_degrees(yaw), 0.0f);
}

vec3 ypr_2_cartes(const vec3& angles)
{
    return normal_rotate(vec3(0.0f, 0.0f, -1.0f), angles);
}

bool point_right(const vec3& point, const vec4& plane)
{
    return plane_distance(plane, point) > 0.0f;
}

bool points_compute_equation(const vec3& a, const vec3& b, const vec3& c, vec4* plane, float tolerance)
{
    vec3 n = (b - a).cross(c - a);
    const float len = n.length();
    // len is twice the triangle's area, so tolerance is an area limit, not a distance. The second
    // test keeps a zero length out of the division even when tolerance is negative.
    if (!(len > tolerance) || len == 0.0f) {
        *plane = vec4();
        return false;
    }
    n *= 1.0f / len;
    *plane = vec4(n.x, n.y, n.z, -n.dot(a));
    return true;
}

// The normal is stored as given; unless it has unit length, distances to this plane are scaled by
// its length.
void construct_equation(const vec3& point, const vec3& normal, vec4* plane)
{
    *plane = vec4(normal.x, normal.y, normal.z, -normal.dot(point));
}

vec3 project_vector2vector(const vec3& a, const vec3& onto)
{
    const float sq = onto.length_sq();
    if (!(sq > 0.0f)) return vec3(0.0f, 0.0f, 0.0f);
    // Dividing by the squared length lets onto have any length: (3, 4, 0) onto (2, 0, 0) gives 6 /
    // 4 = 1.5 and so (3, 0, 0).
    return onto * (a.dot(onto) / sq);
}

// Removes the part of a along normal, leaving the part within the plane; a zero normal removes
// nothing.
vec3 project_vector(const vec3& a, const vec3& normal)
{
    const float sq = normal.length_sq();
    if (!(sq > 0.0f)) return a;
    return a - normal * (a.dot(normal) / sq);
}

// Moeller and Trumbore: the crossing in barycentric coordinates, with the determinant kept
// signed so that both faces count.
bool compute_triangle_intersection(const vec3& a, const vec3& b, const vec3& c, const vec3& start, const vec3& end,
                                   vec3* point, float* fraction)
{
    constexpr float parallel = 1e-9f;
    const vec3 dir = end - start;
    const vec3 e1 = b - a, e2 = c - a;
    const vec3 p = dir.cross(e2);
    const float det = e1.dot(p);
    // A determinant near 0 means the segment runs parallel to the triangle or the triangle has no
    // area.
    if (std::fabs(det) < parallel) return false;
    const float inv = 1.0f / det;
    const vec3 s = start - a;
    const float u = s.dot(p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const vec3 q = s.cross(e1);
    const float v = dir.dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    // u and v are the weights of b and c, t the position along the segment, with both ends
    // included. For the triangle (0,0,0), (1,0,0), (0,1,0) and a segment from (0.25, 0.25, 1) to
    // (0.25, 0.25, -1), det is 2, u = v = 0.25 and t = 0.5. A miss leaves both outputs untouched.
    const float t = e2.dot(q) * inv;
    if (t < 0.0f || t > 1.0f) return false;
    if (point) *point = start + dir * t;
    if (fraction) *fraction = t;
    return true;
}

u32 rgb_linear(u32 from, u32 to, i32 t)
{
    const i32 k = t < 0 ? 0 : (t > 255 ? 255 : t);
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const i32 x = static_cast<i32>((from >> shift) & 0xffu);
        const i32 y = static_cast<i32>((to >> shift) & 0xffu);
        // Adding 127 rounds to nearest, and the ends are exact: k = 0 gives x, k = 255 gives y.
        // From 0 to 255 at k = 128 this is 32767 / 255 = 128.
        const i32 mixed = (x * (255 - k) + y * k + 127) / 255;
        out |= static_cast<u32>(mixed) << shift;
    }
    return out;
}
