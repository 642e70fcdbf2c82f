// The navigation mesh of an area: convex cells on the ground plane, each a ring of corner points
// with links to the neighbouring cells across its edges, read from the area's "sector.ai". All
// tests are made in the horizontal plane (x and z); y is only carried.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class nav_route_t;

// Navigation categories of a species: which cell types its animals may enter.
constexpr u8 nav_anywhere = 0;   // "anywhere": every cell type
constexpr u8 nav_normal = 1;     // "normal": neither type 3 nor type 4
constexpr u8 nav_mountain = 2;   // "mountain": type 4 as well, not type 3

// Cell types with a meaning to the animals.
constexpr u8 nav_type_anywhere_only = 3;   // passable only for "anywhere"
constexpr u8 nav_type_mountain_only = 4;   // passable in path search only for "mountain"

// Whether a cell of the type lets an animal of the category in during path search and steering.
bool nav_type_passable(u8 type, u8 category);
// Whether locate passes a cell of the type over for the category (category 1 skips types 3 and 4,
// category 2 skips type 3, the others skip nothing).
bool nav_type_skipped(u8 type, u8 category);
// The category of a name ("anywhere", "normal", "mountain", exact letters); false for any other
// name, and *category is left as it was.
[[nodiscard]] bool nav_category_from_name(const char* name, u8* category);

// Flag bits of a cell.
constexpr u8 nav_cell_type_mask = 0x0f;   // the cell type (0-15)
constexpr u8 nav_cell_visited = 0x10;     // set only while a path search runs

// Flag bits of an edge.
constexpr u8 nav_edge_linked = 0x01;   // shared with a neighbour cell
constexpr u8 nav_edge_cached = 0x02;   // its plane sits in the cache slot named by the edge

// One edge of a cell; edge k runs from its own corner to the corner of edge (k + 1) mod n.
struct nav_edge_t {
    u32 corner;           // point index [< the mesh's point count]
    u8 flags;             // nav_edge_*
    u16 cache_slot;       // slot of its plane while nav_edge_cached is set
    u32 neighbour_cell;   // [< the cell count] when linked
    u32 neighbour_edge;   // the same edge in the neighbour [< its edge count] when linked
};

// One cell; its edge_count edges follow the record in the mesh block.
struct nav_cell_t {
    vec3 centre;          // averages of the corners' x and z, the largest corner y
    float radius;         // largest 3D distance from the centre to a corner
    float min_x, max_x;   // bounds of the corners
    float min_z, max_z;
    u8 flags;             // nav_cell_type_mask, nav_cell_visited
    u32 edge_count;       // corners and edges

    u8 type() const { return flags & nav_cell_type_mask; }
    nav_edge_t* edges() { return reinterpret_cast<nav_edge_t*>(this + 1); }
    const nav_edge_t* edges() const { return reinterpret_cast<const nav_edge_t*>(this + 1); }
};
static_assert(sizeof(nav_cell_t) % alignof(nav_edge_t) == 0, "edges follow their cell unpadded");

// The plane of one edge: inner side where normal . Q <= offset.
struct nav_plane_t {
    vec3 normal;    // unit, horizontal; out of the cell when its corners turn from +x towards +z
    float offset;   // normal . the edge's corner
};

// One slot of the edge-plane cache.
struct nav_plane_slot_t {
    u32 cell;         // owner of the plane; nav_no_cell when the slot is empty
    u32 edge;
    nav_plane_t plane;
};

constexpr u32 nav_plane_slots = 64;        // slots of the edge-plane cache, filled round-robin
constexpr u32 nav_no_cell = 0xffffffffu;   // an empty slot's owner, "no cell" in answers
constexpr u32 nav_bucket_side_max = 512;        // buckets along a side of the locate grid
constexpr float nav_wall_clearance = 200.0f;   // units: nearer walls bend the heading
constexpr float nav_wall_bend = 0.005f;        // per unit of clearance: t = clearance x this

// A centre of the nearest-centre tree, with its cell.
struct nav_centre_t {
    vec3 centre;   // the cell's centre
    u32 cell;      // its index
    u8 type;       // its type, kept here so that a search does not reach into the cell
};

// A node of the nearest-centre tree: the box of the centres below it and their run of entries.
struct nav_centre_node_t {
    vec3 lo, hi;          // smallest and largest x, y and z of its centres
    u32 begin, end;       // its centres: entries [begin, end), never empty
};

// The edge of a cell narrowed at both ends by a clearance, seen from a viewer: where an animal
// may cross it.
struct nav_portal_t {
    vec3 axis;           // the edge's direction, horizontal, unit
    float left_proj;     // axis . the narrowed left end (e1)
    float right_proj;    // axis . the narrowed right end (e2)
    vec3 left_offset;    // added to the left corner
    vec3 right_offset;   // added to the right corner
    vec3 left;           // the narrowed ends; one point of the edge when the narrowing crosses them
    vec3 right;
    bool collapsed;      // the narrowed ends crossed or met
};

// What locate has read since the mesh was loaded, counted so that a caller can hold a search's
// work under a bound without timing it. Counting is all it costs: two additions a call.
struct nav_locate_work_t {
    u64 calls = 0;          // locate calls that had cells to search
    u64 cells_tried = 0;    // cells the first pass looked at (its bucket's, or every cell without one)
    u64 centres_read = 0;   // centres the nearest-centre pass measured the distance to
};

// The mesh as one block: the table of cell addresses, the cells with their edges, the points and
// the path search's list of dead ends. Loading settles every size; the queries allocate nothing.
class nav_mesh_t {
public:
    i32 cell_count = 0;                     // cells [>= 0]
    u32 point_count = 0;                    // points
    nav_plane_slot_t* plane_slots = nullptr;   // nav_plane_slots slots, allocated with the block; owned
    u32 next_slot = 0;                      // the slot the next plane takes (round-robin)
    vec3* points = nullptr;                 // point_count points inside the block
    nav_cell_t** cells = nullptr;           // cell_count addresses at the start of the block
    void* block = nullptr;                  // the one block; owned (host memory)
    u32* dead_ends = nullptr;               // cell_count entries inside the block: the cells a
                                            //   search backed out of and keeps marked visited
    u32 dead_end_count = 0;                 // entries in use; 0 outside a search
    i32 sector = 0;                         // sector number given to load
    // Buckets over the cells' bounds in x and z, so that locate's first pass tries only the cells
    // whose bounds overlap the point's bucket, still in index order. Absent (null) when the
    // corners are not all finite in x and z or a cell has no edges; locate then tries every cell.
    u32* bucket_start = nullptr;            // buckets_x x buckets_z + 1 offsets into bucket_cells;
                                            //   owned, one host block with bucket_cells
    u32* bucket_cells = nullptr;            // cell indices, ascending within each bucket
    // A tree over the cells' centres for the nearest-centre search: part of the same host block,
    // present with the buckets.
    nav_centre_node_t* centre_nodes = nullptr;   // centre_node_count nodes; node k's children are
                                                 //   2k + 1 and 2k + 2, node 0 the root
    nav_centre_t* centre_entries = nullptr;      // cell_count centres, each node's a run of them
    u32 centre_node_count = 0;              // nodes in the tree; 0 without it
    u32 centre_first_leaf = 0;              // nodes from this index on are leaves
    u32 buckets_x = 0, buckets_z = 0;       // [1, nav_bucket_side_max] when present
    float bucket_min_x = 0, bucket_min_z = 0;   // the grid's corner (units)
    float bucket_max_x = 0, bucket_max_z = 0;   // its far corner
    float bucket_scale_x = 0, bucket_scale_z = 0;   // buckets per unit
    nav_locate_work_t locate_work;          // since the last load or clear

    nav_mesh_t() = default;
    ~nav_mesh_t();
    nav_mesh_t(const nav_mesh_t&) = delete;
    nav_mesh_t& operator=(const nav_mesh_t&) = delete;

    // Reads the whole file at path (one read) into the mesh; a mesh loaded before is freed first.
    // False, after "cannot load sector (%i) file (%s)", when the file cannot be opened or read;
    // false after a message naming the fault when its counts or indices do not fit the file.
    [[nodiscard]] bool load(i32 sector_number, const char* path);
    // The same from bytes in memory; path only names the file in messages.
    [[nodiscard]] bool load_bytes(i32 sector_number, const u8* data, u32 size, const char* path);
    // Frees the mesh; an empty mesh answers every query with "nothing".
    void clear();

    bool empty() const { return cell_count <= 0; }
    // The cell at the index, null when the index is not below the cell count.
    const nav_cell_t* cell(u32 index) const;
    nav_cell_t* cell(u32 index);
    // The cell's centre; false when the index is not below the cell count.
    bool cell_centre(u32 index, vec3* out) const;
    // The point of a cell's corner; the origin for an index out of range.
    vec3 corner(const nav_cell_t& c, u32 edge) const;

    // Whether the point lies in the cell: within its bounds (ends included) and on the inner side
    // of every edge plane. A cell of no edges contains every point of its bounds.
    bool point_in_cell(const vec3& point, u32 index);
    // The first cell in index order that holds the point (inside true), else the cell whose
    // centre is nearest (inside false), both passes skipping the cell types the category skips.
    // False only when there is no mesh or no cell is left after the skipping.
    [[nodiscard]] bool locate(const vec3& point, u8 category, u32* out_cell, bool* out_inside);
    // The plane of an edge, from the cache or computed into the next slot.
    const nav_plane_t& edge_plane(u32 index, u32 edge);
    // normal . point for the edge's plane.
    float edge_dot(u32 index, u32 edge, const vec3& point);
    // normal . point - offset: negative on the inner side.
    float edge_distance(u32 index, u32 edge, const vec3& point);
    // The edge narrowed by the clearance at both ends as a viewer at the position sees it.
    void portal(u32 index, u32 edge, const vec3& viewer, float clearance, nav_portal_t* out) const;
    // Wall steering while an animal walks, on the heading it wants to go: turns its route into the
    // neighbour across the nearest wall ahead (heading . normal >= 0, within 200 units), or bends
    // the heading along that wall, towards the wall's tangent on the heading's side, and raises
    // the speed factor. False, with nothing changed, when no wall ahead is that near, or when the
    // nearest is the edge a route of two or more steps leaves the cell by: the way on is no wall.
    bool wall_steer(nav_route_t* route, const vec3& position, vec3* heading, float* speed_factor, u8 category);
    // The bend of wall steering alone, for a body's heading in the cell it stands in: the nearest
    // wall ahead of the heading (an edge without a neighbour the category may enter, heading .
    // normal >= 0, within 200 units) bends it along that wall as wall_steer does and raises the
    // speed factor; open edges and the route are not read. False, with nothing changed, when no
    // wall ahead is that near.
    bool bend_along_walls(u32 index, const vec3& position, vec3* heading, float* speed_factor, u8 category);
    // Whether the edge leads to a neighbour that is not visited and that the category may enter.
    bool passable_neighbour(const nav_cell_t& c, u32 edge, u8 category) const;

private:
    // The edge of the cell nearest the position among those ahead of the heading (heading .
    // normal >= 0) and nearer than the wall clearance, the first of equals; with walls_only, only
    // edges without a neighbour the category may enter. nav_no_cell when there is none; else its
    // normal and the clearance, the position's distance inside it.
    u32 nearest_edge_ahead(u32 index, const vec3& position, const vec3& heading, bool walls_only, u8 category,
                           vec3* normal, float* clearance);
    // Bends the heading along the wall of the normal at the clearance: towards the wall's tangent
    // on the heading's side, the nearer the more; the speed factor rises to 1 - that share.
    static void bend_along(const vec3& normal, float clearance, vec3* heading, float* speed_factor);
    // Builds the locate buckets after the cells; false only when there is no memory for them.
    [[nodiscard]] bool build_buckets();
    // The first cell in index order among the candidates that holds the point, or nav_no_cell;
    // *tried counts the candidates looked at.
    u32 first_holding(const vec3& point, u8 category, u64* tried);
    // The cell whose centre is nearest by 3D squared distance (the lowest index of equals) among
    // those the category does not skip, or nav_no_cell; *read counts the centres measured.
    u32 nearest_centre(const vec3& point, u8 category, u64* read) const;
};
