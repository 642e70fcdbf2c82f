// Clipping helpers of the plant and decal generators: the point where a segment crosses an
// axis plane, and a polygon clipped in place against one axis plane.
#pragma once

#include "tolv/vmath.h"

constexpr u32 cd_clip_max_points = 256;   // largest polygon a clip works on

// Point of segment a-b whose coordinate on axis (0 x, 1 y, 2 z) is value. The interpolation
// starts from the end lower on that axis, so (a, b) and (b, a) give the same point; a segment
// level on the axis gives that lower end.
vec3 cd_clip_segment_plane(const vec3* a, const vec3* b, u32 axis, float value);

// Clips the polygon points[0 .. count) in place against the plane "axis = value": side 0
// keeps the part at or above the value, side 1 the part at or below. Points on the plane stay;
// an edge crossing the plane adds its crossing point. *clipped (when given) is set when
// anything was cut. Answers the new count, or 0 when fewer than 3 points remain or more than
// room (or cd_clip_max_points) would be needed.
[[nodiscard]] u32 cd_clip_polygon_axis(u32 axis, float value, u32 side, u32 count, vec3* points, u32 room,
                                       bool* clipped);
