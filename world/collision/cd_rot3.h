// The three rows of a rotation, made from a unit quaternion in place: what the box geom, the
// sweeps and the body's integrator turn their vectors with, many at a time, without a call
// into the engine per vector. Rows as in the engine's row matrices (row i is the image of axis
// i), so turn(v) is v * m for the quaternion's matrix m and turn_back(v) is v * m^T.
#pragma once

#include "tolv/vmath.h"

struct cd_rot3_t {
    vec3 row[3];   // images of the x, y and z axes

    // The rows of q's matrix (q is taken as it is; a unit quaternion gives a rotation).
    explicit cd_rot3_t(const quat_t& q)
    {
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        row[0] = vec3(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy));
        row[1] = vec3(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx));
        row[2] = vec3(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy));
    }

    // v carried by the rotation.
    vec3 turn(const vec3& v) const { return row[0] * v.x + row[1] * v.y + row[2] * v.z; }
    // v carried by the inverse rotation.
    vec3 turn_back(const vec3& v) const { return vec3(row[0].dot(v), row[1].dot(v), row[2].dot(v)); }
    // The half extents of the box [-h, h] once turned: the turned box's bounds are [-e, e].
    vec3 turned_extent(const vec3& h) const
    {
        auto abs3 = [](const vec3& v) { return vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); };
        return abs3(row[0]) * h.x + abs3(row[1]) * h.y + abs3(row[2]) * h.z;
    }
    // The row matrix of the rotation (no translation) and its inverse, as get_matrix_pair makes them.
    void get_matrix_pair(mat4* m, mat4* inv) const
    {
        *m = mat4::identity();
        *inv = mat4::identity();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                m->m[i][j] = row[i][j];
                inv->m[j][i] = row[i][j];
            }
    }
};

// v * m through the upper 3x3 block of a row matrix (a direction: no translation).
inline vec3 cd_turn_by(const mat4& m, const vec3& v)
{
    return vec3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// The engine's quaternion product, turn between two orientations and small-turn test, with the
// very same arithmetic, inline: a body step asks for each several times per moving body, and a
// call into the engine library per question costs more than the question.
inline quat_t cd_quat_product(const quat_t& a, const quat_t& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The turn that carries orientation from onto to: to = delta * from.
inline quat_t cd_quat_delta(const quat_t& from, const quat_t& to)
{
    return cd_quat_product(to, from.conjugate());
}

// True when q turns by less than about 0.01 degree (as quat_t::is_zero).
inline bool cd_quat_still(const quat_t& q)
{
    const float v = q.x * q.x + q.y * q.y + q.z * q.z;
    return v <= 7.6e-9f * (v + q.w * q.w);   // sin(0.005 degrees)^2
}
