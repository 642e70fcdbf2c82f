// The builder of one block of grass: from the level map's terrain triangles in a 512-unit square
// of ground, it places instances of the grass kinds of each triangle's matter and merges them,
// one packet per kind, into bounded vertex and index buffers. The grass keeps one builder as
// scratch; a block depends only on its place and the sources, so building it again gives the
// same geometry.
#pragma once

#include "environment/utility/grass_clearing.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

class cd_geo_t;
class entity_t;
class plant_server_t;
class psm_server_t;
struct c_item_t;

constexpr u32 grass_max_matters = 20;          // matter rows; terrain matters from 20 up grow nothing
constexpr u32 grass_max_sets = 2;              // sets a matter holds; blocks use the first
constexpr u32 grass_max_kinds = 5;             // kinds a set holds
constexpr u32 grass_max_packets = 20;          // packets a block holds
constexpr f32 grass_block_size = 512.0f;       // edge of a block, world units
constexpr u32 grass_max_exclusions = 128;      // grass-free discs a block consults
constexpr u32 grass_max_triangles = 512;       // terrain triangles a block takes
constexpr u32 grass_vertex_capacity = 5000;    // vertices of a block (16-bit indices)
constexpr u32 grass_index_capacity = 5000;     // indices of a block
constexpr u32 grass_max_instances = grass_vertex_capacity;   // a block's instances, one vertex each at least
// Instances a kind places per square metre [0, this]: at it one square metre of level ground at
// the lowest density factor (0.5) fills a block's grass_max_instances by itself, so a larger
// value grows no more grass; a kind's file value above it is taken as it.
constexpr f32 grass_max_density = 10000.0f;
constexpr u32 grass_max_clearings = 2;         // the hunter and the animals
constexpr f32 grass_query_height = 99999.0f;   // the block's box reaches this far up and down
constexpr f32 grass_area_factor = 0.0002f;     // |e2 x e1| x this = square metres (2500 units each)
constexpr u32 grass_skipped_matter_a = 0;      // ground matters that never carry grass
constexpr u32 grass_skipped_matter_b = 14;

// One grass kind of a set.
struct grass_entry_t {
    c_item_t* model;     // counted: the model plug-in's handle (_psm_alloc), released by psm_free
    c_item_t* material;  // counted: the precached material, released by ci_dec_refs
    f32 density;         // instances per square metre (2500 square units) at density factor 1
    f32 scale;           // mean uniform scale of an instance
    f32 variability;     // relative spread of the scale (0.25: plus or minus 25 %)
    bool aligned;        // instances follow the ground's slope instead of standing upright
};

struct grass_set_t {
    u32 count;                              // kinds held [<= grass_max_kinds]
    grass_entry_t entries[grass_max_kinds];
};

// The kinds of one terrain matter.
struct grass_row_t {
    grass_set_t sets[grass_max_sets];
};

// One packet of a block while it is built: one grass kind's instances.
struct grass_gen_packet_t {
    u32 vertex_count;
    u32 index_count;
    vec3 box_min;          // of the ground triangles the kind grew on
    vec3 box_max;
    vec3 normal;           // the block's average ground normal
    u32 position_offset;   // bytes into the builder's positions
    u32 uv_offset;         // bytes into its texture coordinates
    u32 index_offset;      // bytes into its indices
    c_item_t* material;    // borrowed from the grass table
};

// One kept terrain triangle of the block.
struct grass_tri_t {
    vec3 a, b, c;          // corners, world units
    vec3 normal;           // unit, the collision's face normal
    vec4 disc;             // centre and radius (grass_gen_t::disc_of)
    u32 matter;
    bool overlapping;      // its disc meets a grass-free disc: every point is tested
};

// What a block grows from. Everything is borrowed for the build.
struct grass_sources_t {
    const cd_geo_t* ground = nullptr;      // the level map's collision; null: nothing grows
    const cd_geo_t* water = nullptr;       // the level water's collision, or null
    const grass_clearing_t* clearings[grass_max_clearings] = {};   // the hunter, the animals: asked in
    u32 clearing_count = 0;                                        //   order after the water
    const plant_server_t* plants = nullptr;   // the plant server, asked after the clearings, or null
    const psm_server_t* statics = nullptr;    // the static model server, asked last, or null
    const grass_row_t* rows = nullptr;     // [grass_max_matters]; null: nothing grows
    f32 density = 1.0f;                    // density factor; 0 switches grass off
    entity_t* reporter = nullptr;          // messages go through its error channel; null: the host's
};

class grass_gen_t {
public:
    grass_gen_packet_t packets[grass_max_packets];
    u32 packet_count = 0;
    vec3* positions = nullptr;     // [vertex_capacity]; inside block
    f32* uvs = nullptr;            // two per vertex [vertex_capacity]; inside block
    u16* indices = nullptr;        // [index_capacity]; inside block
    u32 vertex_count = 0;
    u32 index_count = 0;
    u32 vertex_capacity = 0;
    u32 index_capacity = 0;
    vec3 box_min;                  // the block's box: x and z of the block, y of its grass
    vec3 box_max;
    vec4* exclusions = nullptr;    // grass-free discs [grass_max_exclusions]; inside block
    u32 exclusion_count = 0;
    u32 water_count = 0;           // the first water_count exclusions are the water's
    grass_tri_t* triangles = nullptr;   // [grass_max_triangles]; inside block
    u32 triangle_count = 0;
    vec3 average_normal;           // of the kept triangles, unit
    void* block = nullptr;         // owned (host memory): every buffer above

    grass_gen_t() = default;
    ~grass_gen_t();
    grass_gen_t(const grass_gen_t&) = delete;
    grass_gen_t& operator=(const grass_gen_t&) = delete;

    // Allocates the buffers for 5,000 vertices and indices; false (reported) when the host has
    // no memory, and the builder stays empty.
    [[nodiscard]] bool reserve();

    // The disc of a triangle: the centre of its circle through the corners in the x-z plane, at
    // the mean height of a and c, and the distance from it to a, so that the disc holds the
    // triangle. A triangle that stands on edge in the x-z plane takes the middle of its corners
    // and the distance to the farthest. (A radius only to the middle of an edge would leave the
    // corners outside: a triangle reaching out of an exclusion disc would lose all its grass,
    // and one overlapping it unmarked would grow grass in the water or under a body.)
    static vec4 disc_of(const vec3& a, const vec3& b, const vec3& c);
    // Instances for an amount v (with the carry of the triangles before it already added): v
    // rounded to the nearest integer, halves to the even one; what was not placed (v minus the
    // count) becomes the carry of the next triangle. A v of 0 or below places nothing and is
    // carried as it is; a v beyond grass_max_instances (a full block) gives that many and
    // carries nothing, as the rest finds no room.
    static u32 instance_count(f32 v, f32* carry);
    // The density factor of g_grass_density's text: "0" off (0), "1" 0.5, "3" 2.0, else 1.0.
    static f32 density_factor(const char* value);

    // Builds block (x, z): clears the buffers, then fills them from the sources. Nothing is
    // built without a ground, a table or with the density factor 0.
    void generate(i32 x, i32 z, const grass_sources_t& sources);

private:
    void collect_exclusions(const vec3& lo, const vec3& hi, const grass_sources_t& s);
    void collect_triangles(const vec3& lo, const vec3& hi, const cd_geo_t* ground);
    void grow_run(u32 first, u32 end, i32 x, i32 z, const grass_sources_t& s);
    bool excluded(const vec3& p) const;
    void report(const grass_sources_t& s, u32 matter) const;
};
