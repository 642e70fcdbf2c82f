// Level-editor entity that scatters plants along a smooth curve: curve points with tangent
// handles, up to four plant definitions with weights, counts, spacing jitter and scale and
// rotation ranges. The plants are generated on every change, dropped onto the ground, previewed
// in the editor and appended to the level's "plants.pos" when the level is saved. Registered as
// "plants.curve_gen" (default name "plant_cur"); it does nothing in play.
#pragma once

#include "module/base/object_e.h"
#include "tolv/evalue.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

constexpr u32 plant_curve_max_defs = 4;         // def_name and model_prob elements
constexpr u32 plant_curve_max_points = 8;       // point_pos, point_curve, point_factor, plant_count
constexpr u32 plant_curve_name_size = 64;       // bytes of one def_name, terminator included
constexpr u32 plant_curve_bytes_per_plant = 37; // position, rotation, scale, signed definition byte
constexpr u32 plant_curve_max_plants = 65536;   // a generation asking for more is refused
constexpr f32 plant_curve_point_offset = 64.0f; // a new point lies this far along x, its handle further
constexpr f32 plant_curve_drop_reach = 10000.0f;   // the ground trace runs this far below a plant
constexpr u32 plant_curve_marker_colour = 0xFF4040FFu;   // the generated plants' markers
constexpr u32 plant_curve_line_colour = 0xFFFFFFFFu;     // the curve and the handles
constexpr u32 plant_curve_strip_points = 17;    // points of one segment's drawn line strip

// The generator's random numbers: a 32-bit linear congruential sequence.
struct lcg_random_t {
    u32 seed = 42;   // state; set from rnd_seed before each generation

    // seed = seed x 214013 + 2531011 (mod 2^32); answers bits 16 to 30 of the new seed scaled
    // into [0, 1].
    f32 next()
    {
        seed = seed * 214013u + 2531011u;
        return static_cast<f32>((seed >> 16) & 0x7fffu) * 3.051851e-5f;
    }
};

class plant_curve_gen_t : public object_e {
public:
    ev_array_t def_name;                    // char[64] x up to 4: plant definition paths; "def_name"
    ev_array_t model_prob;                  // i32 x up to 4: weight of each definition (1 when
                                            //   missing); "model_prob"
    i32 g_plant_count = 1;                  // plants of a segment whose count is negative
    i32 g_x_delta = 0;                      // jitter of the spacing along the curve, world units
    i32 g_z_delta = 0;                      // jitter across the curve, world units
    i32 rnd_seed = 3303663;                 // seed of every generation
    vec3 min_scale{1.0f, 1.0f, 1.0f};       // scale range, per axis
    vec3 max_scale{1.0f, 1.0f, 1.0f};
    vec3 min_rot{0.0f, 0.0f, 0.0f};         // rotation range, angle triples in degrees
    vec3 max_rot{0.0f, 360.0f, 0.0f};
    ev_array_t point_pos;                   // vec3 x up to 8: curve points, world units
    ev_array_t point_curve;                 // vec3 x up to 8: each point's tangent handle
    ev_array_t point_factor;                // f32 x up to 8: scale of each outgoing tangent (1 when missing)
    ev_array_t plant_count;                 // i32 x up to 8: plants of the segment from each point
                                            //   (-1 when missing; negative: g_plant_count)

    void* plants = nullptr;                 // owned (host memory): 37 bytes a plant, the four arrays below
    vec3* plant_pos = nullptr;              // [plant_total] world positions; in plants
    vec3* plant_rot = nullptr;              // [plant_total] angle triples; in plants
    vec3* plant_scale = nullptr;            // [plant_total]; in plants
    i8* plant_def = nullptr;                // [plant_total] index into def_name; in plants
    u32 plant_total = 0;
    vec3 bounds_min{1e19f, 1e19f, 1e19f};   // of the plant positions once dropped
    vec3 bounds_max{-1e19f, -1e19f, -1e19f};
    c_item_t* preview[plant_curve_max_defs] = {};   // owned (psm_free): LOD 0 of each definition, or null
    edit_light_fn lights = nullptr;         // the editor's light callback; borrowed
    edit_trace_fn ground = nullptr;         // the editor's ground trace; borrowed
    lcg_random_t random;

    // Exposed values, then the spatial entity's.
    static const evalue_def_t defs[];

    plant_curve_gen_t();
    ~plant_curve_gen_t() override;
    plant_curve_gen_t(const plant_curve_gen_t&) = delete;
    plant_curve_gen_t& operator=(const plant_curve_gen_t&) = delete;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "plant_cur"; }
    // A line strip of 17 points per segment; in draw states 1 and 2 a line from each point
    // along its reversed handle; a marker per generated plant.
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;
    // Each plant's preview model in the "default" queue: translate, scale, rotate.
    void edit_draw_3d(i32 edit_state) override;
    // Initialises the newest curve point from its neighbour (see new_point).
    void edit_set_initial() override;
    // Keeps the callbacks, loads the previews and generates when points exist.
    void edit_post_init(edit_trace_fn trace, edit_light_fn light) override;
    // A change of def_name reloads the previews; a change of a curve, count, jitter, range or
    // weight value generates again. Answers false: no value is corrected.
    bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                          edit_trace_fn trace, edit_move_fn move) override;
    // Frees the plants and the previews.
    void edit_destroy() override;
    // Appends every plant to "<level>/plants.pos" in the data folder, one line each; false with
    // a message for a level name that leaves its folder, a plant without a definition name
    // (nothing written) or a file that cannot be opened or written.
    bool edit_save(void* context, const char* level, i32 number, const vec3* vector, edit_writer_fn writer) override;
    // The plants' bounds merged into min-max; false without plants.
    bool edit_get_range(vec3* min, vec3* max) const override;
    void destroy(i32 stage) override;

    // ---- Curve --------------------------------------------------------------------------------
    // Segments: one between each pair of successive points.
    u32 segment_count() const;
    // The curve point (and tangent, when asked) of segment i at parameter t in [0, 1].
    void curve_at(u32 segment, f32 t, vec3* point, vec3* tangent) const;
    // Length of segment i, summed over steps of 0.01.
    f32 segment_length(u32 segment) const;
    // Plants of segment i: its plant_count, g_plant_count when negative, 1 without a list.
    i32 segment_plants(u32 segment) const;
    // The definition a first random number r1 chooses by the weights (see the .cpp); 0 when fewer
    // than two definitions are named.
    u32 choose_definition(f32 r1) const;

    // ---- Generation ---------------------------------------------------------------------------
    // Generates the plants from rnd_seed and drops them onto the ground through the editor's
    // trace; false (reported, no plants) when the memory cannot be had or the total is too large.
    [[nodiscard]] bool generate();
    // Sets point i (appending the elements it lacks) from its neighbour: point i+1 for i = 0,
    // else point i-1, the entity's position when there is none; moved 64 along x, its handle a
    // further 64 along x and 64 along z. False when i is past the last point or the list is full.
    bool new_point(u32 i);
    // Frees the generated plants.
    void free_plants();

private:
    void load_previews();
    void free_previews();
    void place(u32 k, const vec3& p);
    void drop_to_ground();
};
