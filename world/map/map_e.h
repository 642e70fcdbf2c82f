// The map's collision geometry: the paged sector trees of the map folder over the triangles of
// its geometry chunks. Feature ids: mesh reference index in the upper 16 bits, position of the
// triangle's first corner in that mesh's index array in the lower 16.
#pragma once

#include "world/map/sector_geo.h"

class entity_base_t;
class map_chunks_t;
struct gdt_mesh_t;

// The map's geometry has no owner entity (owner_entity stays 0), so every trace filter takes the
// ground as solid whatever its mode; the map entity is kept apart in map_entity.
class map_e : public sector_geo_t {
public:
    map_chunks_t* chunks;   // the map's chunks; borrowed from the map entity, which outlives the geom
    entity_base_t* map_entity = nullptr;   // the "world.map" entity that placed it; borrowed, outlives it

    // Reads the collision index of the folder (no index: a map without collision).
    map_e(map_chunks_t* chunk_store, const char* folder);

    cd_prim_t* get_primitive(cd_prim_t* rec, bool via_parent) const override;
    // Tests the triangle's corners against the box before it builds any part; the hint keeps
    // the last mesh, whose chunk the query's first look at it acquired.
    cd_prim_t* get_primitive_in_box(cd_prim_t* rec, const cd_bvnode_t& box, cd_prim_hint_t* hint) const override;
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;
    bool refit_sector_node(cd_bvnode_t* node) override;
    bool triangle_corners(u32 feature, const vec3** c0, const vec3** c1, const vec3** c2) const override;
    u32 triangle_epoch() const override;
    bool feature_at_hand(u32 feature) const override;

private:
    // The mesh of a mesh reference, its chunk loaded when it is not; 0 when it names nothing
    // loadable (a chunk that cannot be loaded is reported once).
    const gdt_mesh_t* mesh_of(u32 ref) const;
    // The three corners of a feature's triangle and its mesh; false when the feature names
    // nothing loadable. A hint given names the mesh of the query's last triangle, and is set to
    // this one's.
    bool triangle(u32 feature, const vec3* corners[3], u32* matter, cd_prim_hint_t* hint = nullptr) const;
    // Fills the parts rec asks for from a triangle's corners and matter.
    static cd_prim_t* fill(cd_prim_t* rec, const vec3* const c[3], u32 matter);
};
