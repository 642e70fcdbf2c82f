// The board row of the test range: one entity that stands up to eight identical boards where the
// editor placed them. A hit scores by the model part struck, goes to the test range with the shot
// distance and the board's minimum distance, and is marked on the board; a board may fall over
// backwards, lie for three seconds and rise again. Registered as "test_ranges.static_target".
#pragma once

#include "rules/targets/target.h"
#include "rules/targets/target_hit.h"
#include "rules/targets/target_model.h"
#include "tolv/evalue.h"

constexpr u32 static_target_max_boards = 8;
constexpr u32 static_target_max_skins = 4;
constexpr i32 static_target_no_action = 0;       // "action_when_shot": the board stays up
constexpr i32 static_target_fall_over = 1;       // "action_when_shot": the board falls backwards

// Board states.
constexpr u32 board_standing = 0;
constexpr u32 board_falling = 1;
constexpr u32 board_rising = 2;
constexpr u32 board_lying = 3;

constexpr f32 board_fall_acceleration = 60.0f;   // degrees per second squared
constexpr f32 board_rise_speed = 30.0f;          // degrees per second
constexpr f32 board_flat_angle = -90.0f;         // degrees: flat on its back
constexpr f32 board_lying_time = 3.0f;           // s
constexpr f32 board_first_fall_speed = 1.0f;     // degrees per second at the first fall
constexpr f32 board_editor_step = 32.0f;         // world units along x between added boards

// One standing place of the row.
struct static_board_t {
    axial_t rotation;        // m model to world, inv world to model; no translation
    quat_t turn;             // the same rotation as a quaternion
    u32 state = board_standing;   // board_* state
    quat_t tilt;             // about the model's x axis through the hinge
    f32 tilt_angle = 0.0f;   // degrees: 0 upright, -90 flat on its back
    f32 angular_speed = 0.0f;     // degrees per second
    f32 lying_timer = 0.0f;  // s left lying
};

class static_target_t : public target_t {
public:
    i32 action_when_shot = static_target_no_action;   // exposed "action_when_shot"
    char model_name[target_name_size] = {};           // exposed "model_name"
    ev_array_t model_skins;             // exposed "model_skins": target_name_t, at most 4 used
    ev_array_t target_position;         // exposed "target_position": vec3, at most 8 used; world
                                        //   units, replaced by the ground point at stage 11
    ev_array_t min_shooting_distance;   // exposed "min_shooting_distance": f32 per board, yards
    target_model_t model;               // the board model; empty when it did not load
    target_hit_list_t hits[static_target_max_boards];   // per board, from stage 0
    static_board_t boards[static_target_max_boards];    // per board, from stage 11
    u32 board_count = 0;                // boards standing: target positions, at most 8
    vec3 hinge;                         // model units: where the board turns when it falls
    i32 current_board = -1;             // board of the nearest touch of the last ray_test
    vec3 edit_position;                 // entity position when editing began

    // Exposed values, newest first, then those of object_e.
    static const evalue_def_t defs[];
    // Init stages -10 and 10 of the base, 0 (model) and 11 (placing); destroy stage 0.
    static const entity_stages_t init_stages;

    static_target_t();
    ~static_target_t() override;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "static_target"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 0 loads the model with its skins and creates the hit lists; stage 11 stands the
    // boards on the ground with their collision boxes.
    i32 init(i32 stage) override;
    // Stage 0 takes the boxes out of the physics world and frees the model and the lists.
    void destroy(i32 stage) override;
    // Every frame: the falling, lying and rising boards move on.
    void handler() override;
    // Every rendered frame while the level has an avatar: each board with its hit marks.
    void draw() override;

    // The editor: the entity remembers where it stands, moving it carries every board along, a
    // new board stands 32 units along x from its neighbour, the extent covers the boards.
    void edit_init() override;
    bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                          edit_trace_fn trace, edit_move_fn move) override;
    bool edit_get_range(vec3* min, vec3* max) const override;
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;

    // Only standing boards can be hit; the nearest touch makes its board the current one.
    bool ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point) override;
    // The current board keeps the hit, falls when it should and the test range hears of it.
    void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                        const vec3* point) override;
    void clear_hits() override;

    // The position of board i (world units), or null past the list.
    vec3* board_position(u32 i);
    const vec3* board_position(u32 i) const;

private:
    void place_boards();
    void move_board(u32 i, f32 dt);
    void board_transform(u32 i, axial_t* out) const;
    quat_t facing_turn() const;
    void add_board(i32 index);
};
