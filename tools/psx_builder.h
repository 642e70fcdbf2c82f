// Writes our model (.psx) and animation (.psa) files from data built in memory: the builder
// program, the tests and the demo data use it. Names longer than the format keeps are cut.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/psm/psx_format.h"

class psx_builder_t {
public:
    std::vector<psx::variant_t> variants;
    std::vector<psx::bone_t> bones;
    std::vector<psx::material_t> materials;
    std::vector<psx::part_t> parts;
    std::vector<std::vector<psx::vertex_t>> vertices;   // per part
    std::vector<std::vector<uint16_t>> indices;         // per part
    float bsphere[4] = {0, 0, 0, 0};

    // Adds a bone (parent -1 for a root) at a rest translation and rotation; its index.
    int add_bone(const char* name, int parent, const float position[3], const float rotation[4]);
    int add_material(const char* path, uint32_t matter);
    // The index of the material of that path, added when the table does not hold it yet.
    int use_material(const char* path, uint32_t matter);
    // Adds a part; material -1 for none. Vertices and indices are given with it.
    int add_part(const char* name, uint32_t flags, int material, uint32_t matter, int bone,
                 const std::vector<psx::vertex_t>& verts, const std::vector<uint16_t>& idx);
    // Adds a variant over parts [first, first + count).
    void add_variant(const char* name, uint32_t first, uint32_t count);
    // The file's bytes; part bounding spheres and the model's sphere are computed from the vertices.
    std::vector<uint8_t> bytes();
};

class psa_builder_t {
public:
    uint32_t flags = 0;                        // psx::anim_root_motion
    float frame_rate = 30.0f;
    std::vector<std::string> tracks;           // bone names
    std::vector<psx::key_t> keys;              // frame-major: frame * tracks + track

    std::vector<uint8_t> bytes() const;
};

// A vertex at p moved by one bone with full weight (bone -1: no weights).
psx::vertex_t psx_vertex(float x, float y, float z, int bone);
// Appends the triangle of vertices a, b and c so that it runs clockwise seen from the side
// outward points to, as every model's triangles run seen from outside: (c - a) x (b - a) then
// points out.
void psx_push_triangle(const std::vector<psx::vertex_t>* v, std::vector<uint16_t>* idx, uint16_t a, uint16_t b, uint16_t c,
                       const float outward[3]);
// Appends a box from lo to hi on one bone: eight vertices (their normals leaning out of the
// corner) and twelve triangles.
void psx_box_vertices(const float lo[3], const float hi[3], int bone, std::vector<psx::vertex_t>* v,
                      std::vector<uint16_t>* idx);
// Appends a box from lo to hi on one bone as six faces of their own: 24 vertices with the faces'
// outward normals and texture coordinates that repeat every tile units along the face, and
// twelve triangles; what a textured, lit part needs.
void psx_box_faces(const float lo[3], const float hi[3], int bone, float tile, std::vector<psx::vertex_t>* v,
                   std::vector<uint16_t>* idx);
// Appends a box from lo to hi on one bone whose six faces each show the whole texture once,
// fitted to the face and the right way round seen from outside: upright on the four side faces,
// and on the top and bottom faces with the picture's top edge towards the model's forward (-z),
// as a sheet held flat before the eyes is read. 24 vertices and twelve triangles, as
// psx_box_faces.
void psx_box_fitted(const float lo[3], const float hi[3], int bone, std::vector<psx::vertex_t>* v, std::vector<uint16_t>* idx);
// Writes bytes to a file; false when it cannot.
bool psx_write_file(const char* path, const std::vector<uint8_t>& bytes);

// A named box of a built structure, from lo to hi in the model's frame, world units.
struct psx_box_t {
    const char* part;
    float lo[3], hi[3];
};
// A structure of colliding wooden boxes ("/materials/scenery/wood.mat", matter 9, faced boxes) on its root
// bone, with the climbing bones "cam_point" and "enter" where given (null: the bone is left out).
std::vector<uint8_t> psx_wood_boxes(const std::vector<psx_box_t>& boxes, const float* cam_point, const float* enter);

// ---- skeletons with root-motion animations and their behaviour files ----

// A bone of a skeleton at rest, upright.
struct psx_bone_rest_t {
    const char* name;
    int parent;          // -1 for the root
    float position[3];   // relative to the parent at rest
};

// Adds the bones of a rest skeleton, in order, each upright.
void psx_add_rest_bones(const psx_bone_rest_t* rest, int count, psx_builder_t* b);
// The key of a bone at a position, turned by angle_x radians about x.
psx::key_t psx_key_x(const float position[3], float angle_x);
// A root-motion animation with a track per bone of the rest skeleton, seconds long at
// frame_rate: pose appends the keys of every bone at each frame's time.
std::vector<uint8_t> psx_root_motion_anim(const psx_bone_rest_t* rest, int count, float seconds, float frame_rate,
                                          const std::function<void(float t, std::vector<psx::key_t>* keys)>& pose);
// A time of a behaviour file: seconds with three decimals.
std::string psx_pba_time(float seconds);
// A behaviour file's animation entry: "name" played from name.psa, one line.
std::string psx_pba_animation(const char* name);
// The opening of a behaviour's "body" channel: its animation, seconds long, and a text event
// "f" at each of footfalls evenly spaced times from 0. The caller adds its own events and
// closes the channel.
std::string psx_pba_body_channel(const char* name, float seconds, int footfalls);
