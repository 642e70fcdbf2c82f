// The level's terrain and static architecture ("world.map"): reads the map folder named by its
// path, keeps the geometry chunks in use and purges idle ones, ages its collision's sectors,
// and picks the meshes to draw through the visibility tree. Handing the picked meshes to the
// renderer waits for the world process's render queues: draw_mesh only counts them.
#pragma once

#include "world/map_chunks.h"
#include "world/world_e.h"

class map_e;
struct gdt_mesh_t;
struct vtree_node_t;

constexpr float map_age_delay = 2.0f;   // s without a chunk load before the sectors are aged

// Visibility of a sphere (centre, radius) within a view distance (0: no limit), as the camera
// sees it.
using map_sphere_visible_fn = bool (*)(void* ctx, const vec3& centre, float radius, float distance);

class world_map_e : public world_e {
public:
    map_chunks_t chunks;           // geometry chunks and mesh references
    map_e* collision = nullptr;    // counted; 0 before init
    u32 draw_frame = 0;            // increments with every draw; stamps the meshes drawn in it
    u32 drawn = 0;                 // meshes handed to draw_mesh in the last draw
    u32 empty_meshes = 0;          // meshes without indices met by the draw

    // Init stages -10 and 10; destroy stage 0.
    static const entity_stages_t init_stages;
    static const entity_stages_t destroy_stages;

    world_map_e();
    ~world_map_e() override;

    const char* get_default_name() const override { return "world"; }
    // Stage -10: mesh.dat, the visibility tree, the collision. -1 when the folder is unusable.
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    // Purges idle chunks and ages the collision's sectors.
    void handler() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // Picks the meshes seen from camera: the areas of the camera's location leaf, or without a
    // visibility tree every mesh flagged for the fallback draw; each mesh once per call.
    void draw_chunks(const vec3& camera, map_sphere_visible_fn visible, void* ctx);
    // One mesh picked for drawing (its chunk is acquired while this runs).
    virtual void draw_mesh(u32 chunk, gdt_mesh_t* mesh);

private:
    void draw_area(const vtree_node_t* node, map_sphere_visible_fn visible, void* ctx);
    void test_mesh(u32 chunk, gdt_mesh_t* mesh, map_sphere_visible_fn visible, void* ctx);
    void release_all();
};
