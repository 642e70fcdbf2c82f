// The level's keeper of every tree and plant: the instances of one data file
// ("<level>/plant_server.data"), the kinds their definition files describe, a uniform grid of
// cells over the ground plane that the drawing culls and the collision grid (plant_cgrid_t)
// shares, the wind's sway of the trees and the sun's shadows. Registered as "plants.server"
// (default name "plant_server"); it holds the game bridge's plant server slot from init stage
// -10 and gives it up again when its data cannot be loaded.
#pragma once

#include "world/entities/entities.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class plant_cgrid_t;
class shadow_decal_t;
class plant_bboard_pool_t;
class plant_shadow_pool_t;
class game_world_t;

constexpr const char* plant_server_def_path = "/defs/plant_server.def";
constexpr const char* plant_data_name = "plant_server.data";  // in the level folder
constexpr u32 plant_max_kinds = 256;          // kinds a data file may name (the u8 index)
constexpr u32 plant_max_copies = 4;           // LOD-0 copies that sway independently
constexpr u32 plant_max_col_parts = 4;        // collision parts kept per kind
constexpr u32 plant_model_slots = 6;          // LOD 0, LOD 1, copies 1-3, one never filled
constexpr u32 plant_slot_lod0 = 0;
constexpr u32 plant_slot_lod1 = 1;
constexpr u32 plant_slot_copy1 = 2;           // copy i (1-3) sits in slot plant_slot_copy1 + i - 1
constexpr u32 plant_path_size = 64;           // definition path, terminator included
constexpr u32 plant_record_size = 36;         // bytes of one instance record of the data file
constexpr u32 plant_draw_list_size = 4096;    // instances drawn a frame at most
constexpr u32 plant_decal_set_grow = 8;       // decal sets the array grows by
constexpr u32 plant_decal_node_vertices = 512;  // vertices a shadow decal node holds
constexpr u32 plant_decal_vertex_limit = 510;   // a node gathers triangles while below this
constexpr u32 plant_bboard_quads = 32;        // quads of one billboard batch
constexpr f32 plant_bboard_reaim = 0.3f;      // s between turns of a billboard towards the camera
constexpr u32 plant_new_shadows_per_frame = 5;  // shadow decals built a frame at most in play
constexpr i32 plant_level_billboard = -1;     // draw list level of a billboard
constexpr i32 plant_shadow_far_sq = 16000000;   // squared distance beyond which no shadow is kept
constexpr i32 plant_shadow_fade_sq = 9000000;   // squared distance from which shadows fade
constexpr f32 plant_shadow_fade_factor = 1.0f / 7000000.0f;  // 1 / (far - fade)
constexpr f32 plant_sun_period = 10.0f;       // s between sun refreshes
constexpr f32 plant_sway_step = 0.05f;        // s between wind steps
constexpr f32 plant_sway_min_lodswitch = 0.33f;  // g_tree_lodswitch at or below this stops the sway
constexpr f32 plant_shadow_period = 1.0f;     // s between shadow strength refreshes
constexpr f32 plant_tree_disc_radius = 40.0f; // world units a tree keeps the grass away
constexpr f32 plant_stand_range = 400.0f;     // world units a tree stand is searched within
constexpr f32 plant_stand_min_dot = 0.707f;   // the tree lies within 45 degrees of the view
constexpr f32 plant_stand_closer = 50.0f;     // world units a later tree must be nearer to win

// Kind flags of a definition's "type".
constexpr u32 plant_kind_tree = 1;
constexpr u32 plant_kind_plant = 2;
constexpr u32 plant_kind_other = 4;

// One collision part of a kind's LOD-0 model.
struct plant_col_part_t {
    u32 part;    // part index in the model
    u32 matter;  // matter id of the part's material
};

// One plant kind: a definition file and the models it names.
struct plant_def_t {
    i32 lod_dist2[2];                       // squared switch distance of LOD 0 (0) and LOD 1, rounded
    c_item_t* model[plant_model_slots];     // model instances (see plant_slot_*); owned, null when none
    plant_col_part_t col_parts[plant_max_col_parts];  // collision parts of LOD 0
    u32 col_count;                          // [<= plant_max_col_parts]
    u32 col_vertices;                       // vertices of the collision parts
    u32 col_indices;                        // indices of the collision parts (3 per triangle)
    i32 decal_set;                          // index into decal_sets, -1 for none
    i32 decal_width;                        // footprint across, world units (rounded)
    i32 decal_depth;                        // footprint along (z when centred, else y)
    u8 decal_centered;                      // the shadow lies under the plant, not away from the sun
    i32 wind_bone;                          // bone of LOD 0 the wind turns, -1 none (static models)
    c_item_t* billboard;                    // billboard material; owned reference, null for none
    vec3 billboard_corners[4];              // in the plant's frame: bottom left, top left, top right, bottom right
    i32 billboard_dist2;                    // squared distance from which the billboard draws, rounded
    u32 inst_count;                         // LOD-0 copies [1, plant_max_copies]
    u32 flags;                              // plant_kind_* bits
    vec3 half_extents;                      // per axis max(|min|, |max|) of LOD 0's part spheres
    char path[plant_path_size];             // the definition's path [<= 63 characters]
};

// One placed plant.
struct plant_inst_t {
    u8 def;                       // index into defs
    vec3 position;                // world units
    vec3 scale;
    vec3 rotation;                // degrees: pitch, yaw (about y), roll
    i32 copy;                     // LOD-0 copy animating this plant [0, inst_count)
    shadow_decal_t* decal;        // shadow decal node; owned (host memory), listed in its kind's set
    mat4* xform;                  // cached transform, into xforms; null when dropped
    u8 xform_model;               // xform was built for a model, not a billboard
    f32 bboard_countdown;         // s until the billboard transform is re-aimed
    i32 cell;                     // grid cell index: row (z) x cells_x + column (x)
};

// One grid cell: the contiguous run of its instances in the sorted array.
struct plant_cell_t {
    vec3 centre;              // bounding sphere of every instance's sphere
    f32 radius;
    u32 count;                // instances
    plant_inst_t* first;      // first instance of the run; into insts
    u8 parity;                // frame parity of the last visit
    u8 decals_released;       // set while the cell's shadow decals are released
};

// One entry of the frame's draw list.
struct plant_draw_entry_t {
    plant_inst_t* inst;   // into insts
    plant_cell_t* cell;   // into cells
    i32 d2;               // rounded squared distance to the camera
    i32 level;            // -1 billboard, 0 LOD 0, 1 LOD 1
};

// The shadow decal nodes of every kind naming one decal material.
struct plant_decal_set_t {
    shadow_decal_t** nodes;       // [node_capacity] nodes held by instances; owned array, borrowed nodes
    u32 node_count;
    u32 node_capacity;            // instances of the set's kinds, so a node always fits
    c_item_t* material;           // decal material; owned reference, null when it cannot be had
    char name[plant_path_size];   // the material's path
};

// A tree stand found on a tree.
struct plant_stand_t {
    vec3 tree;    // the tree's position
    vec3 stand;   // the "t_stand" bone's origin in the world
};

class plant_server_t : public placed_entity_t {
public:
    plant_def_t* defs = nullptr;            // [def_count]; owned
    u32 def_count = 0;                      // [<= plant_max_kinds]
    plant_inst_t* insts = nullptr;          // [inst_total], sorted by cell, then def (stable); owned
    u32 inst_total = 0;
    vec3 bounds_min{3.37e38f, 3.37e38f, 3.37e38f};     // of every instance position
    vec3 bounds_max{-3.37e38f, -3.37e38f, -3.37e38f};
    i32 grid_size = 0;                      // cell edge, world units [> 0 once loaded]
    u32 cells_x = 0;                        // cells along x
    u32 cells_z = 0;                        // cells along z
    u32 cell_count = 0;                     // cells_x x cells_z
    plant_cell_t* cells = nullptr;          // [cell_count], then the draw list; owned block
    u32 block_size = 0;                     // bytes of the cells and draw list block
    plant_draw_entry_t* draw_list = nullptr;  // [plant_draw_list_size]; into the cells' block
    u32 draw_count = 0;                     // entries used this frame
    plant_decal_set_t* decal_sets = nullptr;  // [decal_set_capacity]; owned
    u32 decal_set_count = 0;
    u32 decal_set_capacity = 0;             // grows by plant_decal_set_grow
    i32 shadow_far2 = plant_shadow_far_sq;      // squared distance of the last shadow
    i32 shadow_fade2 = plant_shadow_fade_sq;    // squared distance where shadows begin to fade
    f32 shadow_fade = plant_shadow_fade_factor; // 1 / (shadow_far2 - shadow_fade2)
    vec3 sun{0.5773503f, 0.2886751f, 0.5773503f};  // towards the sun, unit: (1, 0.5, 1) normalised at first
    vec3 away_from_sun{-0.7071068f, 0.0f, -0.7071068f};  // horizontal, unit
    f32 sun_yaw = 0.0f;                     // the sun's yaw + 180, degrees
    u8 shadow_alpha = 255;
    bool shadows_enabled = true;            // cleared while the sun is too dim or fogged
    f32 lodswitch = 0.5f;                   // cached g_tree_lodswitch
    f32 sun_countdown = 0.0f;               // s to the next sun refresh
    u32 light_colour = 0xFFFFFFFFu;         // the environment's light word (0xAARRGGBB): every model
                                            //   part's colour and the billboards' shared colour
    f32 wind_clock = 0.0f;                  // s accumulated towards the next wind step
    f32 wind_time = 0.0f;                   // s the wind has run: the sway's phase
    f32 shadow_countdown = 0.0f;            // s to the next shadow strength refresh
    bool play = true;                       // game_type is not 11 (the editor)
    // Drawing state (the draw operation's own; plant_server_draw.cpp).
    plant_bboard_pool_t* bboards = nullptr;          // billboard batches; owned (host_new), made with the grid
    plant_shadow_pool_t* shadow_nodes = nullptr;     // the shadow decal nodes the instances and sets borrow;
                                                     //   owned (host_new), made with the grid
    u32 null_reported[plant_max_kinds / 32] = {};    // kinds whose missing model or billboard was reported
    u32* visited[2] = {};                   // cells visited in a frame of each parity [cell_count];
                                            //   one owned block, [1] inside it
    u32 visited_count[2] = {};
    u8 frame_parity = 0;
    mat4* xforms = nullptr;                 // [inst_total] the cached transforms' pool; owned
    u32 new_shadow_budget = 0;              // new shadow decals the current frame may still build
    // Collision and registration.
    plant_cgrid_t* cgrid = nullptr;         // the collision grid; the same geom as placed_entity_t::geom,
                                            //   whose one reference it is
    bool loaded = false;                    // stage 0 loaded the data; an unloaded server answers nothing
    bool registered = false;                // holds the bridge's plant server slot

    // Init stages -10 (register) and 0 (load); destroy stage 0 frees everything.
    static const entity_stages_t init_stages;
    static const entity_stages_t destroy_stages;

    plant_server_t();
    ~plant_server_t() override;
    plant_server_t(const plant_server_t&) = delete;
    plant_server_t& operator=(const plant_server_t&) = delete;

    const char* get_default_name() const override { return "plant_server"; }
    // Stage -10 takes the bridge's slot; stage 0 loads the level's data file and inserts the
    // collision grid. A file that cannot be opened answers -1 and gives the slot back.
    i32 init(i32 stage) override;
    // Stage 0: takes the collision grid out of the physics processor and frees everything.
    void destroy(i32 stage) override;
    // Ages the collision grid, follows the sun, sways the trees and sets the shadow strength.
    void handler() override;
    // Culls the cells, chooses model, reduced model or billboard per plant and draws far to
    // near with the shadows (plant_server_draw.cpp).
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // ---- Loading (init's steps, callable on their own) ----------------------------------------
    // Loads a data file image (the whole file) with its path for messages, builds the grid and
    // inserts the collision grid; false, reported and the server left empty, for a refused file.
    [[nodiscard]] bool load_data(const u8* data, u32 size, const char* path);
    // Frees what loading built.
    void unload();

    // ---- Queries ------------------------------------------------------------------------------
    // The discs {centre, radius in w} of the trees and solid "other" kinds near a box, at most
    // capacity; the number written, or its negative when the array filled before the walk ended.
    i32 collect_discs(const vec3* box_min, const vec3* box_max, vec4* out, i32 capacity) const;
    // The best tree stand near a viewer at point looking along angles (pitch, yaw, roll); false
    // when no tree with a "t_stand" bone lies within reach ahead.
    [[nodiscard]] bool find_stand_point(const vec3* point, const vec3* angles, vec3* tree, vec3* stand) const;
    // An instance's bounding radius: |half extents x scale|.
    f32 instance_radius(const plant_inst_t& inst) const;
    // An instance's model transform: translate(position), rotate(rotation), scale.
    static void instance_transform(const plant_inst_t& inst, axial_t* out);
    // The cell index along x (column) or z (row) of a coordinate, clamped to the grid.
    u32 column_of(f32 x) const;
    u32 row_of(f32 z) const;
    // The console's g_tree_lodswitch, or fallback without one.
    static f32 console_lodswitch(f32 fallback);
    // The LOD-0 model of an instance's copy.
    c_item_t* copy_model(const plant_inst_t& inst) const;

    // ---- Frame steps (the handler's, callable on their own) ------------------------------------
    // Reads the sun and light from the environment and recolours every model part.
    void refresh_sun();
    // Advances the wind's clocks by dt (s); takes one step when 0.05 s have gathered and
    // g_tree_lodswitch (cached) is above 0.33.
    void wind_step(f32 dt, i32 wind_class);
    // One wind step at time t (s) for the wind class c: rotates each copy's wind bone.
    void sway(f32 t, i32 wind_class);
    // Shadow strength from the sun's halo intensity and the fog flag.
    void set_shadow_strength(f32 halo, bool sun_by_fog);

    // ---- Drawing (plant_server_draw.cpp) ------------------------------------------------------
    // Builds the drawing's own state once the grid exists: a billboard batch per billboard plant
    // (at most one per draw list entry) and a shadow node per casting plant (at most
    // plant_shadow_pool_limit); false when memory is short.
    [[nodiscard]] bool prepare_draw();
    // Frees the drawing's own state; the instances and decal sets let go of their nodes.
    void release_draw();
    // (tan(fov / 2) / tan(32.5 degrees))^2 for the field of view in degrees.
    static f32 zoom_factor(f32 fov);
    // (max(g_tree_lodswitch, 0) x 1.5 + 0.5)^2.
    static f32 lod_factor(f32 lod_switch);
    // g_shadows neither 0 nor 2, and shadows enabled by the sun's strength.
    static bool shadows_drawn(i32 g_shadows, bool enabled);
    // The level a kind draws at from the squared camera distance d2 under the zoom and lod
    // factors: plant_level_billboard past its billboard distance in play, else 1 past the LOD-1
    // distance, else 0.
    i32 level_of(const plant_def_t& d, i32 d2, f32 z2, f32 l2) const;
    // Fills the draw list, farthest first, from the cells the current view and camera see (at
    // most plant_draw_list_size plants; the rest wait), and lets the cells that left the view
    // drop their cached transforms. Returns the entries listed.
    u32 collect(const vec3& eye, f32 z2, f32 l2);
    // The shadow alpha at squared distance d2: the server's alpha, fading out from shadow_fade2
    // to shadow_far2.
    u8 shadow_alpha_at(i32 d2) const;
    // The shadow work of one listed plant: a new node within the frame's budget (always in a
    // non-interactive scene), and its alpha by distance.
    void draw_shadow(const plant_draw_entry_t& e, const cd_geo_t* ground, bool scene);
    // Builds an instance's shadow node on the ground; true when it holds one afterwards. No
    // footprint, a sun below 0.174, no free node or no ground triangle leave it without.
    bool cast_shadow(plant_inst_t& inst, const cd_geo_t* ground);
    // Gives an instance's node back to the pool and out of its set.
    void release_shadow(plant_inst_t& inst);
    // Releases every node of a cell's plants and marks the cell's decals released.
    void release_shadows(plant_cell_t& cell);

private:
    void draw_billboard(plant_inst_t& inst, const vec3& camera_angles, f32 dt, game_world_t* world);
    void draw_model(plant_inst_t& inst, i32 level, game_world_t* world);
    void submit_shadows(game_world_t* world);
    void report_null(u32 def, const char* format, i32 level);
    bool register_in_bridge();
    bool load_def(u32 k, const char* path);
    bool read_grid_size();
    bool build_grid();
    bool make_cgrid();
    void release_defs();
    i32 add_decal_set(const char* material);
};
