// The level's terrain and static architecture ("world.map"): reads the map folder named by its
// path, keeps the geometry chunks in use and purges idle ones, ages its collision's sectors,
// picks the meshes to draw through the visibility tree and hands each to its world's render
// queues. Its collision takes part in the world's physics from init to destroy.
#pragma once

#include "world/map/map_chunks.h"
#include "world/map/world_e.h"

class game_world_t;
class map_e;
class physproc;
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
    physproc* phys = nullptr;      // borrowed: the world's physics holding the collision, or 0
    u32 draw_frame = 0;            // increments with every draw; stamps the meshes drawn in it
    u32 drawn = 0;                 // meshes drawn (queued, outside a world: picked) in the last draw
    u32 unqueued = 0;              // meshes a world's queues refused; the first is reported
    const f32* draw_world = nullptr;   // 16 floats the queued meshes are placed by; 0: identity
    game_world_t* draw_queue = nullptr;   // the world the current draw queues into; borrowed, set per draw
    u32 empty_meshes = 0;          // meshes without indices met by the draw

    // Init stages -10 and 10; destroy stage 0.
    static const entity_stages_t init_stages;
    static const entity_stages_t destroy_stages;

    world_map_e();
    ~world_map_e() override;

    const char* get_default_name() const override { return "world"; }
    // Stage -10: mesh.dat, the visibility tree, the collision, which goes into the physics of
    // the entity's world. -1 with a message when the folder is unusable.
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    // Purges idle chunks and ages the collision's sectors.
    void handler() override;
    // Draws the chunks seen from the renderer's camera through its view.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // Picks the meshes seen from camera: the areas of the camera's location leaf, or without a
    // visibility tree every mesh flagged for the fallback draw; each mesh once per call.
    void draw_chunks(const vec3& camera, map_sphere_visible_fn visible, void* ctx);
    // Mesh index of a chunk picked for drawing (the chunk is acquired while this runs): a render
    // prototype of its material's shader instance (else "surface") with the material, the
    // mesh's vertex and index packets and, for a light-mapped mesh, its light-map texture goes
    // to the world's queues; outside a world the mesh is only counted.
    virtual void draw_mesh(u32 chunk, u32 index, gdt_mesh_t* mesh);

private:
    void draw_area(const vtree_node_t* node, map_sphere_visible_fn visible, void* ctx);
    void test_mesh(u32 chunk, u32 index, gdt_mesh_t* mesh, map_sphere_visible_fn visible, void* ctx);
    void release_all();
};
