// The narrow phase that the physics processor runs against any geom: a segment against one
// geom (geom_collide_segment), a placed moving geom against another (map_collide_body, a walk
// of both bounding-volume trees), and the module-wide detection counters.
#pragma once

#include "world/collision/cd_geo.h"

// Matter entries that pass through faces instead of matter ids.
constexpr u16 cd_pass_back_faces = 0xFFFF;    // faces whose normal points along the segment
constexpr u16 cd_pass_front_faces = 0xFFFE;   // faces whose normal points against it

// One contact of a body query.
struct cd_contact_t {
    const cd_geo_t* moving;   // the moving geom
    u32 feature;              // feature of the moving geom; cd_no_feature when tested whole
    u32 other_feature;        // feature of the other geom
};

// Detection counters, in this order: body queries, segment queries, node pairs, primitive pairs.
constexpr int cd_stat_count = 4;
void physproc_stats_reset();
void physproc_stats_get(u32* out);   // out[cd_stat_count]

// The segment from-to (world) against g. Primitives whose matter is in excluded[count] are
// passed through (and faces by the two pass entries). Without a hit record: true at the first
// primitive hit. With one: the nearest hit; writes the hit point, the feature into hit->feature
// and cd_no_feature into hit->feature2. A zero-length segment, and one with a coordinate that
// is not a finite number, hits nothing.
[[nodiscard]] bool geom_collide_segment(const cd_geo_t* g, const vec3* from, const vec3* to, cd_hit_t* hit,
                                        vec3* point, const u16* excluded, u32 count, u32 option);

// The moving geom a with its local origin placed at the world point at, against geom b.
// With capacity > 0: the number of contacts written to contacts (at most capacity); with 0:
// 1 when anything touches, else 0. A placement that is not finite touches nothing.
u32 map_collide_body(const cd_geo_t* a, const cd_geo_t* b, const vec3* at, u32 capacity, cd_contact_t* contacts);
