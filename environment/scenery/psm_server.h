// The level's static model server: every static model instance of the level held as plain data
// in four exposed arrays, sorted into a uniform grid over the ground plane, drawn by cell with two
// levels of detail, with "day" and "night" parts shown by the hour and the environment's light
// colour on every part, and collided through its collision grid (psm_cgrid_t), whose cells are
// the server's cells. Registered as "psm.server" (default name "psm_server"); it takes the game
// bridge's static model server slot once it has loaded.
//
// In the mission editor each static model is a "psm.static" entity; a save merges them all into
// one "psm.server" entity text (psm_server_t::write_entity_text).
#pragma once

#include "world/entities/entities.h"
#include "tolv/bsphere.h"
#include "tolv/evalue.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
struct psm_t;
class def_obj_t;
class game_world_t;
class psm_cgrid_t;
class psm_static_t;
class shadow_decal_t;

constexpr const char* psm_server_def_path = "/defs/psm_server.def";
constexpr i32 psm_default_grid_size = 1000;    // cell edge without a usable "grid_size", world units
constexpr u32 psm_max_col_parts = 16;          // collision parts kept per model definition
constexpr u32 psm_draw_list_size = 4096;       // instances drawn a frame at most
constexpr u32 psm_def_name_size = 64;          // model_defs entries and def_name, terminator included
constexpr u32 psm_new_decals_per_frame = 5;    // shadow decals built a frame at most
constexpr f32 psm_sun_period = 10.0f;          // s between sun refreshes
constexpr f32 psm_day_period = 60.0f;          // s between day and night checks
constexpr f32 psm_lod_period = 1.0f;           // s between reads of g_tree_lodswitch
constexpr f32 psm_forced_lod_below = 0.33f;    // g_tree_lodswitch below this forces level 1
constexpr f32 psm_shadow_far_sq = 16000000.0f; // squared distance beyond which no shadow is kept
constexpr f32 psm_shadow_near_sq = 9000000.0f; // squared distance within which shadows are opaque
constexpr u32 psm_shadow_vertex_limit = 254;   // a shadow node takes triangles while below this
constexpr u32 psm_shadow_node_vertices = 256;  // vertices a shadow node holds
constexpr u32 psm_shadow_nodes_at_load = 32;   // shadow nodes made ready at load at most (fewer
                                               //   when fewer instances cast one)
constexpr f32 psm_colbox_range = 2500.0f;      // world units around the camera the debug view covers

// One model definition file of model_defs.
struct psm_model_def_t {
    u32 col_part[psm_max_col_parts];     // part indices of the collision parts of level 0
    u32 col_matter[psm_max_col_parts];   // matter of each collision part
    u32 col_count;                       // collision parts held [<= psm_max_col_parts]
    u32 col_vertices;                    // vertices of all collision parts
    u32 col_indices;                     // indices of all collision parts (3 per triangle)
    c_item_t* model[2];                  // level 0 and level 1 instances; owned, null when none
    f32 switch_sq[2];                    // squared distance from which a level draws (level 0: 0)
    i32 decal_set;                       // shadow decal set, -1 for none
    i32 foot_width;                      // footprint of the level-0 model, world units
    i32 foot_depth;
    bool decal_centered;                 // the shadow lies under the model, not away from the sun
    u32 instance_count;                  // instances using this definition
    vec3 half_extents;                   // of the level-0 model's part spheres, about its origin
    char name[psm_def_name_size];        // the definition's path [<= 63 characters]
    char decal[psm_def_name_size];       // material of the shadow decal; empty for none
    c_item_t* decal_material;            // the set's material, held by the set's first definition
                                         //   (decal_set == its own index); one reference, null
                                         //   elsewhere and for a material the cache refused
};

// One instance as the grid sorts it.
struct psm_instance_t {
    u32 index;              // into the instance arrays
    shadow_decal_t* decal;  // shadow decal node; owned (host memory), null while none is built
    u32 cell;               // cell index: row (z) x cells_x + column (x)
    const mat4* transform;  // cached draw transform (into the server's transform pool), null when dropped
};

// One grid cell: the contiguous run of its instances in the sorted records.
struct psm_cell_t {
    bsphere_t sphere;              // holds every instance's sphere
    u32 count;                     // instances
    psm_instance_t* first;         // first record of the run; inside the block
    u8 parity;                     // frame parity of the last visit
    u8 decals_released;            // set while the cell's shadow decals are released
    u8 excess_reported;            // set once the cell's colliding instances past 254 were reported
};

// One entry of the frame's draw list.
struct psm_draw_entry_t {
    const psm_instance_t* record;  // inside the block
    f32 d2;                        // rounded squared distance to the camera
};

// The factors that pick a level of detail, taken once a frame.
struct psm_lod_factors_t {
    f32 zoom_sq;       // (tan(fov / 2) / tan(32.5 degrees)) squared
    f32 level_sq;      // distance factor of the switch distance
    bool force_level1; // g_tree_lodswitch below psm_forced_lod_below
};

class psm_server_t : public placed_entity_t {
public:
    // Exposed arrays: one element per instance in the first four, the same length.
    ev_array_t inst_scale;                  // vec3: scale on x, y, z
    ev_array_t inst_rot;                    // vec3: rotation, three angles
    ev_array_t inst_pos;                    // vec3: world position
    ev_array_t inst_look;                   // i32: index into model_defs
    ev_array_t model_defs;                  // char[64]: definition paths, each named once

    psm_model_def_t* defs = nullptr;        // [def_count]; owned
    u32 def_count = 0;
    vec3 bounds_min;                        // of every inst_pos
    vec3 bounds_max;
    i32 grid_size = psm_default_grid_size;  // cell edge, world units [> 0]
    u32 cells_x = 0;                        // cells along x
    u32 cells_z = 0;                        // cells along z
    u32 cell_count = 0;                     // cells_x x cells_z; 0 when the server has no grid
    void* block = nullptr;                  // owned: records, cells, draw list
    u32 block_size = 0;                     // bytes of block
    psm_instance_t* records = nullptr;      // [instance_count], sorted by cell then inst_look; in block
    u32 instance_count = 0;
    psm_cell_t* cells = nullptr;            // [cell_count]; in block
    psm_draw_entry_t* draw_list = nullptr;  // [psm_draw_list_size]; in block
    mat4* transforms = nullptr;             // [instance_count] cached draw transforms; owned
    u32* visited[2] = {};                   // cells visited in a frame of each parity [cell_count];
                                            //   one owned block, [1] inside it
    u32 visited_count[2] = {};
    psm_cgrid_t* cgrid = nullptr;           // the collision grid; the same geom as placed_entity_t::geom,
                                            //   whose one reference it is
    bool loaded = false;                    // init's loading succeeded; an unloaded server answers nothing
    bool registered = false;                // holds the bridge's static model server slot
    vec3 sun;                               // unit, towards the sun
    vec3 away_from_sun;                     // (-x, 0, -z) of the sun, unit
    f32 sun_yaw = 0.0f;                     // the sun's yaw + 180, degrees
    f32 sun_countdown = 0.0f;               // s to the next sun refresh
    f32 day_countdown = 0.0f;               // s to the next day and night check; 0 runs it at once
    i32 day_state = -1;                     // 1 day, 0 night, -1 not yet set
    u8 shadow_alpha = 255;
    bool sun_by_fog = false;                // copy of the environment's update_sun_by_fog
    u8 frame_parity = 0;
    u32 shadow_budget = 0;                  // new shadow decals the current frame may still build
    shadow_decal_t** spare_nodes = nullptr; // [spare_capacity] released nodes kept for the next
                                            //   casts, so that drawing allocates nothing once warm;
                                            //   owned with the nodes
    u32 spare_capacity = 0;                 // instances whose definition casts a shadow
    u32 spare_count = 0;

    // Init stage 0 loads and registers; destroy stage 0 frees everything.
    static const entity_stages_t init_stages;
    static const entity_stages_t destroy_stages;
    static const evalue_def_t evalues[];

    psm_server_t();
    ~psm_server_t() override;
    psm_server_t(const psm_server_t&) = delete;
    psm_server_t& operator=(const psm_server_t&) = delete;

    const evalue_def_t* get_evalue_root() const override { return evalues; }
    const char* get_default_name() const override { return "psm_server"; }
    // Stage 0: loads the instances and definitions, builds the grid and the collision grid and
    // takes the bridge's slot. A refused load answers -1 and leaves the slot to others.
    i32 init(i32 stage) override;
    // Stage 0: takes the collision grid out of the physics processor and frees everything.
    void destroy(i32 stage) override;
    // Ages the collision grid's cells; refreshes the sun, the day and night parts and the lod switch.
    void handler() override;
    // Culls by cell, picks a level per instance by distance and queues the models.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // ---- Loading (init's steps, callable on their own) ----------------------------------------
    // Checks the arrays, loads every definition and builds the grid; false (reported) when the
    // data is refused. A server with definitions but no instances loads with no cells.
    [[nodiscard]] bool load();
    // Frees what load built; the exposed arrays stay.
    void unload();

    // ---- Queries ------------------------------------------------------------------------------
    // The cell of a point: clamped column and row; false for a server without cells.
    bool cell_of(const vec3& p, u32* column, u32* row) const;
    // Spheres {centre, radius} of the instances near the box whose first collision part's matter
    // is 4 or 9, at most max_count; the number written, or its negative when the list filled up
    // before an instance of the walk.
    i32 collect_spheres(const vec3* box_min, const vec3* box_max, vec4* out, i32 max_count) const;
    // The instance's bounding radius: |half extents x scale|.
    f32 instance_radius(u32 instance) const;
    // The instance's model transform: translate(position), rotate(angles), scale.
    void instance_transform(u32 instance, axial_t* out) const;
    // The level an instance draws at from the squared camera distance d2: 1 or 0.
    u32 lod_level(const psm_model_def_t& def, f32 d2, const psm_lod_factors_t& f) const;
    // The factors of a frame from the field of view (degrees) and g_tree_lodswitch.
    static psm_lod_factors_t lod_factors(f32 fov, f32 lod_switch);
    // Whether shadows are drawn: g_shadows neither 0 nor 2, and the sun not dimmed by fog.
    static bool shadows_drawn(i32 g_shadows, bool sun_by_fog);
    // Whether the collision grid draws its debug view: g_colbox's text starts with '1'.
    static bool colbox_drawn(const char* g_colbox);

    // ---- Shadows ------------------------------------------------------------------------------
    // Gives an instance its shadow decal on the ground (the level map's collision) when it has
    // none and its definition casts one; true when the instance holds a node afterwards. A
    // build that finds no ground triangle leaves no node.
    bool cast_shadow(psm_instance_t* record, const cd_geo_t* ground);
    // Frees the shadow decal nodes of a cell's instances and marks its decals released.
    void release_shadows(psm_cell_t* cell);
    // The shadow work of one drawn instance: fades its node by distance and builds a missing
    // one within the frame's budget (always in a non-interactive scene).
    void draw_shadow(psm_instance_t* record, f32 d2, const cd_geo_t* ground, bool scene);
    // Queues the shadow nodes of the cells of the frame's visited list that the view sees, each
    // with its set's material; the number queued.
    u32 queue_shadows(game_world_t* world, u8 parity) const;

    // ---- Time of day --------------------------------------------------------------------------
    // Shows "day" parts and hides "night" parts by day (7 < hour < 19), the other way at night;
    // the hour is that of the day, so the clock's later days behave as the first.
    void apply_day_night(f32 time_of_day);
    // True by day for a clock in seconds since the first midnight.
    static bool is_day(f32 time_of_day);

    // ---- Editor merge -------------------------------------------------------------------------
    // Appends one editor static; false, and nothing appended, for an empty def_name, a name the
    // text could not hold (a double quote or a line break, reported) or a full host.
    bool add_static(const psm_static_t* item);
    // Writes the merged "psm.server" entity text through the editor's writer.
    void write_entity_text(void* context, edit_writer_fn writer) const;

private:
    // Where a value of the server stands, for its messages: "<script>:<line>: " of the index-th
    // element of the key in the script the server was cloned from, or of the server's own line;
    // empty for a server code made.
    void source_of(const char* key, i32 index, char* out, u32 size) const;
    bool check_arrays();
    bool load_def(u32 i);
    void release_defs();
    bool build_grid();
    // The node pool of the shadows: made ready at load, a released node waits for the next cast.
    [[nodiscard]] bool reserve_nodes();
    shadow_decal_t* take_node();
    void give_back(shadow_decal_t* node);
    void free_nodes();
    void refresh_sun();
    f32 frame_time() const;
};
