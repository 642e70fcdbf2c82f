// The engine's maths: three- and four-float vectors, 4x4 matrices, rotation quaternions, the
// axial transform (a matrix with its inverse), placements and planes.
//
// Conventions, fixed here once for every user of these types:
// - Right-handed axes, y up. A camera, a weapon and a model look along -z; +x is their right.
// - Vectors are rows: a point is transformed as p' = p * M. The translation is the last row
//   of a 4x4 matrix (m[3][0..2]); the upper 3x3 block is the rotation and scale. A product
//   A * B therefore applies A first, then B.
// - Angles are in degrees. quat_t::set(axis, a) turns counter-clockwise by a when seen from the
//   tip of the axis looking back at the origin (the right-hand rule): a turn of +90 about y
//   carries +x to -z, about z carries +x to +y, about x carries +y to +z.
// - An angle triple (vec3) holds pitch in x (about the x axis; positive looks up), yaw in y
//   (the heading about the vertical y axis; positive turns left) and roll in z (about the
//   forward axis). The triple turns an object by roll first, then pitch, then yaw:
//   q = q_yaw * q_pitch * q_roll, and the row matrix is R_roll * R_pitch * R_yaw.
// - Quaternion products follow the same composition as rotations of column vectors:
//   (a * b).rotate(v) = a.rotate(b.rotate(v)), so the factor on the right acts first.
// - A plane is a vec4 (n.x, n.y, n.z, w) with a unit normal n; a point p lies on it when
//   n . p + w = 0 and in front of it (on the side n points to) when that sum is positive.
#pragma once

#include <cmath>

#include "tolv/types.h"

template <typename T, int N> struct vec_t;

// Three components; the positions, directions and angle triples of the engine.
template <typename T> struct vec_t<T, 3> {
    T x, y, z;     // components; world units for positions, degrees for angle triples

    constexpr vec_t() : x(0), y(0), z(0) {}
    constexpr vec_t(T ax, T ay, T az) : x(ax), y(ay), z(az) {}

    constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr T operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr vec_t operator+(const vec_t& b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr vec_t operator-(const vec_t& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr vec_t operator-() const { return {-x, -y, -z}; }
    constexpr vec_t operator*(T s) const { return {x * s, y * s, z * s}; }
    constexpr vec_t& operator+=(const vec_t& b) { x += b.x; y += b.y; z += b.z; return *this; }
    constexpr vec_t& operator-=(const vec_t& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    constexpr vec_t& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const vec_t& b) const { return x == b.x && y == b.y && z == b.z; }

    constexpr T dot(const vec_t& b) const { return x * b.x + y * b.y + z * b.z; }
    constexpr vec_t cross(const vec_t& b) const
    {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    constexpr T length_sq() const { return dot(*this); }
    T length() const { return std::sqrt(length_sq()); }
    // Scales to unit length by the reciprocal square root of the squared length and returns
    // the old length. A zero vector stays zero (and 0 is returned) instead of becoming NaN.
    T normalize()
    {
        const T sq = length_sq();
        if (!(sq > T(0))) return T(0);
        const T len = std::sqrt(sq);
        *this *= T(1) / len;
        return len;
    }
    // a + (b - a) * t; t outside [0, 1] extrapolates.
    static constexpr vec_t lerp(const vec_t& a, const vec_t& b, T t) { return a + (b - a) * t; }
    // Component-wise minimum and maximum.
    static constexpr vec_t min(const vec_t& a, const vec_t& b)
    {
        return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
    }
    static constexpr vec_t max(const vec_t& a, const vec_t& b)
    {
        return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z};
    }
};
template <typename T> constexpr vec_t<T, 3> operator*(T s, const vec_t<T, 3>& a) { return a * s; }

// Four components: planes (normal and w) and homogeneous points.
template <typename T> struct vec_t<T, 4> {
    T x, y, z, w;  // components; for a plane the unit normal and w as in the header's convention

    constexpr vec_t() : x(0), y(0), z(0), w(0) {}
    constexpr vec_t(T ax, T ay, T az, T aw) : x(ax), y(ay), z(az), w(aw) {}
    constexpr bool operator==(const vec_t& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
};

using vec3 = vec_t<float, 3>;
using vec4 = vec_t<float, 4>;

// A square matrix of rows; m[row][column].
template <typename T, int N> struct mat_sq_t {
    T m[N][N];     // rows; for N = 4 the last row is the translation

    static constexpr mat_sq_t identity()
    {
        mat_sq_t r{};
        for (int i = 0; i < N; ++i) r.m[i][i] = T(1);
        return r;
    }
    // This matrix applied first, then b (row vectors).
    constexpr mat_sq_t operator*(const mat_sq_t& b) const
    {
        mat_sq_t r{};
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                T s = T(0);
                for (int k = 0; k < N; ++k) s += m[i][k] * b.m[k][j];
                r.m[i][j] = s;
            }
        return r;
    }
    constexpr mat_sq_t transposed() const
    {
        mat_sq_t r{};
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) r.m[i][j] = m[j][i];
        return r;
    }
};

using mat4 = mat_sq_t<float, 4>;

// Inverts a 4x4 matrix (Gauss-Jordan with partial pivoting). A singular matrix (a pivot below
// 1e-12 in magnitude) is refused: false, and out is left untouched. out may be m.
[[nodiscard]] TOLV_API bool mat4_invert(const mat4* m, mat4* out);
// (matrix_get_inverse of the engine's older callers is this mat4_invert.)

// out = a * b (a first, then b). "_no" means no overlap: out must be neither a nor b.
TOLV_API void mult_matrix_matrix_no(const mat4* a, const mat4* b, mat4* out);
// out = a * b like mult_matrix_matrix_no, through a local copy, so out may be a or b.
TOLV_API void mult_matrix_matrix_lo(const mat4* a, const mat4* b, mat4* out);

// Transforms count points p' = p * m (rotation, scale and the translation row). The points are
// vec3 records at byte strides in_stride and out_stride (12 for packed arrays); in and out may
// be the same array with the same stride.
TOLV_API void _mult_point_matrix_fast(const mat4* m, const void* in, u32 in_stride, void* out,
                                      u32 out_stride, u32 count);
// Transforms count directions by the upper 3x3 block of m only (no translation).
TOLV_API void _mult_normal_matrix_fast(const mat4* m, const void* in, u32 in_stride, void* out,
                                       u32 out_stride, u32 count);
inline vec3 mult_point(const mat4& m, const vec3& p)
{
    vec3 r;
    _mult_point_matrix_fast(&m, &p, sizeof(vec3), &r, sizeof(vec3), 1);
    return r;
}
inline vec3 mult_normal(const mat4& m, const vec3& n)
{
    vec3 r;
    _mult_normal_matrix_fast(&m, &n, sizeof(vec3), &r, sizeof(vec3), 1);
    return r;
}

// A rotation as a unit quaternion (x, y, z vector part, w scalar part).
class TOLV_API quat_t {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;   // vector part
    float w = 1.0f;                       // scalar part; (0, 0, 0, 1) is no rotation

    // No rotation.
    static constexpr quat_t zero() { return quat_t{}; }
    // Turn by degrees about axis (any length; a zero axis gives no rotation).
    void set(const vec3& axis, float degrees);
    // From an angle triple (pitch, yaw, roll in degrees; see the header's convention).
    void set_ypr(const vec3& angles);
    // The angle triple of this rotation: pitch in [-90, 90], yaw and roll in (-180, 180].
    // Looking straight up or down the roll is folded into the yaw and reported as 0.
    void get_ypr(vec3* angles) const;
    // The rotation without roll that turns the forward axis (0, 0, -1) onto direction.
    // A zero direction gives no rotation.
    void set_cartes(const vec3& direction);
    // The rotation that carries orientation from onto orientation to: to = delta * from.
    static quat_t get_delta(const quat_t& from, const quat_t& to);
    // Spherical interpolation along the shorter arc: t = 0 gives a, t = 1 gives b (or -b,
    // the same rotation).
    static quat_t slerp(const quat_t& a, const quat_t& b, float t);

    // Product: the right factor acts first.
    quat_t operator*(const quat_t& b) const;
    quat_t conjugate() const { return {-x, -y, -z, w}; }
    // True when the rotation turns by less than about 0.01 degree.
    bool is_zero() const;
    // Scales to unit length; a zero quaternion becomes no rotation. Inline: the body step
    // calls it several times per moving body and the values stay in registers.
    void normalize()
    {
        const float sq = x * x + y * y + z * z + w * w;
        if (!(sq > 0.0f) || !std::isfinite(sq)) {
            *this = zero();
            return;
        }
        const float k = 1.0f / std::sqrt(sq);
        x *= k;
        y *= k;
        z *= k;
        w *= k;
    }
    vec3 rotate(const vec3& v) const;
    // The row matrix of this rotation (translation zero), so that v * m == rotate(v).
    void get_matrix(mat4* m) const;
    // The matrix and its inverse (the transposed rotation).
    void get_matrix_pair(mat4* m, mat4* inv) const;

    constexpr quat_t() = default;
    constexpr quat_t(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
};

// A transform kept with its inverse: m carries local points into the outer frame, inv back.
// The operations translate, rotate, qrotate, scale and mult act in the local frame, in the order
// of a graphics matrix stack: identity, translate(p), rotate(a) places an object rotated by a
// at p (the rotation acts on the points first).
class TOLV_API axial_t {
public:
    mat4 m = mat4::identity();     // local -> outer
    mat4 inv = mat4::identity();   // outer -> local

    void identity();
    void translate(const vec3& v);
    // Rotation by an angle triple (pitch, yaw, roll in degrees).
    void rotate(const vec3& angles);
    void qrotate(const quat_t& q);
    // Scale by the three factors. A zero factor is refused (false, nothing changes): the
    // transform would lose its inverse.
    bool scale(const vec3& factors);
    // Applies b in the local frame, before the current transform: m = b.m * m.
    void mult(const axial_t& b);
    // Applies b in the outer frame, after the current transform: m = m * b.m.
    void mult_i(const axial_t& b);
    // Sets the rotation to the frame whose axes (the images of x, y and z) are given, keeping
    // the translation. Axes that do not span space are refused: false, nothing changes.
    bool set(const vec3& x_axis, const vec3& y_axis, const vec3& z_axis);

    // Point from the local frame into the outer frame (rotation, then the translation row).
    vec3 transform_point(const vec3& p) const;
    // Direction from the local frame into the outer frame (no translation).
    vec3 transform_normal(const vec3& n) const;
    // Point from the outer frame back into the local frame.
    vec3 inverse_point(const vec3& p) const;
};

// Where something stands: a position, a word carried along, and an orientation. 32 bytes.
struct placement_t {
    vec3   position;          // world units
    float  scale = 1.0f;      // the further word, 1.0 when written by a spatial entity; not
                              // part of the transform
    quat_t rotation;          // orientation
};
static_assert(sizeof(placement_t) == 32, "a placement is copied as 32 bytes");

// The transform of a placement: rotation by its quaternion, then the translation to position.
TOLV_API void placement_get_axial(const placement_t* p, axial_t* out);
// The placement of a transform without scale or shear: its translation row and rotation.
TOLV_API void placement_from_matrix(const mat4* m, placement_t* out);

// Row matrix of an angle triple (pitch, yaw, roll in degrees), translation zero.
TOLV_API void matrix_set_rotate(const vec3& angles, mat4* out);
// Puts a rotation by an angle triple (pitch, yaw, roll in degrees) in front of m: m = R * m.
// "Left" is the side of the product; under the row-vector rule the rotation acts on points
// first, in m's local frame, as axial_t::rotate does.
TOLV_API void matrix_rotate_left(mat4* m, const vec3& angles);
// Puts a scale by three factors in front of m: m = S * m, the scale acting on points first.
// Zero factors are taken as given (the matrix then has no inverse).
TOLV_API void matrix_scale_left(mat4* m, const vec3& factors);
// A direction turned by an angle triple.
TOLV_API vec3 normal_rotate(const vec3& v, const vec3& angles);
// The angle triple (pitch, yaw, roll 0) of a direction, as quat_t::set_cartes sees it.
TOLV_API vec3 cartes_2_ypr(const vec3& direction);
// The unit direction that an angle triple turns the forward axis (0, 0, -1) onto.
TOLV_API vec3 ypr_2_cartes(const vec3& angles);

// The cubic Hermite curve from p0 (tangent t0) to p1 (tangent t1) at the parameter t in [0, 1]:
// the point h00 p0 + h10 t0 + h01 p1 + h11 t1 with h00 = 2t^3 - 3t^2 + 1, h10 = t^3 - 2t^2 + t,
// h01 = -2t^3 + 3t^2, h11 = t^3 - t^2, and its derivative with respect to t as the tangent.
// t = 0 gives p0 with tangent t0, t = 1 gives p1 with tangent t1. point or tangent may be null.
TOLV_API void smooth_curve(const vec3& p0, const vec3& t0, const vec3& p1, const vec3& t1, float t, vec3* point,
                           vec3* tangent);

// Whether a point lies in front of a plane (strictly on the side its normal points to); a point
// on the plane is not.
TOLV_API bool point_right(const vec3& point, const vec4& plane);

// Plane through three points, facing the side from which a, b, c run counter-clockwise:
// n = normalise((b - a) x (c - a)), w = -n . a. When |(b - a) x (c - a)| is not above
// tolerance (a degenerate triangle) the plane is (0, 0, 0, 0) and the answer false.
TOLV_API bool points_compute_equation(const vec3& a, const vec3& b, const vec3& c, vec4* plane,
                                      float tolerance);
// Signed distance of a point from a plane: positive in front.
inline float plane_distance(const vec4& plane, const vec3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}
// Plane through a point with the given normal: (n, -n . point). The normal is taken as it is
// given; a unit normal makes plane_distance a distance in units.
TOLV_API void construct_equation(const vec3& point, const vec3& normal, vec4* plane);
// True when the point lies behind the plane (plane_distance < 0): it has left the half-space
// the normal faces. A point on the plane has not.
inline bool point_left(const vec3& p, const vec4& plane)
{
    return plane_distance(plane, p) < 0.0f;
}

// The projection of a onto the direction of b: b (a . b) / (b . b); zero when b is zero.
TOLV_API vec3 project_vector2vector(const vec3& a, const vec3& onto);
// The part of a that lies in the plane whose normal is n: a - n (a . n) / (n . n); a itself when
// n is zero. What slides along a surface of that normal.
TOLV_API vec3 project_vector(const vec3& a, const vec3& normal);
// Where the segment from start to end crosses the triangle a, b, c (from either side): true
// with the point and the fraction along the segment [0, 1]. A segment in the triangle's plane,
// or a degenerate triangle, crosses nothing. point and fraction may be null.
TOLV_API bool compute_triangle_intersection(const vec3& a, const vec3& b, const vec3& c, const vec3& start,
                                            const vec3& end, vec3* point, float* fraction);
// The colour t / 255 of the way from one 32-bit colour word to another, each of the four bytes
// on its own, rounded to the nearest; t is clamped to [0, 255].
TOLV_API u32 rgb_linear(u32 from, u32 to, i32 t);
