/*
 * Runs a row of identical boards that share one model but keep their own pose, fall state and hit
 * marks. Init loads the model first and later stands the boards on the ground, which needs the
 * model's box. A shot passes through two calls: ray_test picks the nearest standing board and
 * leaves its index in current_board, then projectile_hit reads that index to mark the board, start
 * its fall and report to the range. The handler advances the fall, lie and rise cycle, and drawing
 * combines ground pose and tilt. The editor functions work on the raw position list instead of the
 * placed boards.
 */
#include "rules/targets/static_target.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "ai/ai.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/ranges/target_hit_builder.h"
#include "rules/ranges/test_range.h"
#include "tolv/edit_draw_list.h"
#include "tolv/gfx_view.h"

namespace {

constexpr f32 degrees_to_radians = 3.14159265358979f / 180.0f;
// Close to the largest f32, so the first real touch is always nearer.
constexpr f32 no_touch = 3.37e38f;               // squared distance before the first touch
constexpr u32 edit_box_colour = 0xff00ff00u;     // the boards' outlines in the editor

// The entry with the null label ends the list.
const evalue_enum_t action_choices[] = {
    {"No action", static_target_no_action},
    {"Fall over backwards", static_target_fall_over},
    {nullptr, 0},
};

const vec3 unit_scale(1.0f, 1.0f, 1.0f);
const vec3 tilt_axis(1.0f, 0.0f, 0.0f);

}  // namespace

// Each row links to the next by index and the last one continues into object_e::defs, so inserting
// a row means renumbering the links after it. The "rotation" row writes the inherited direction,
// whose y component is the heading in degrees.
const evalue_def_t static_target_t::defs[] = {
    {"min_shooting_distance", nullptr, ev_float, ev_array, sizeof(f32),
     ev_field<&static_target_t::min_shooting_distance>, nullptr, nullptr, &defs[1]},
    {"target_position", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&static_target_t::target_position>,
     nullptr, nullptr, &defs[2]},
    {"model_skins", nullptr, ev_string, ev_array, target_name_size, ev_field<&static_target_t::model_skins>, nullptr,
     nullptr, &defs[3]},
    {"model_name", "", ev_string, 0, target_name_size, ev_field<&static_target_t::model_name>, nullptr, nullptr,
     &defs[4]},
    {"action_when_shot", "No action", ev_enum, 0, sizeof(i32), ev_field<&static_target_t::action_when_shot>, nullptr,
     action_choices, &defs[5]},
    {"rotation", "1 0 0", ev_vec3, 0, sizeof(vec3), ev_field<&object_e::direction>, nullptr, nullptr, object_e::defs},
};

const entity_stages_t static_target_t::init_stages = {4, {-10, 0, 10, 11}};

static_target_t::static_target_t()
{
    // The same value as the "rotation" default above, so the heading is defined even before
    // exposed values are applied.
    direction = vec3(1.0f, 0.0f, 0.0f);
}

static_target_t::~static_target_t()
{
    // Covers an entity deleted without destroy stage 0. After a normal destroy this is the second
    // call on the same record, so target_free_model has to accept an already freed one.
    target_free_model(&model);
}

vec3* static_target_t::board_position(u32 i)
{
    return target_position.at<vec3>(i);
}

const vec3* static_target_t::board_position(u32 i) const
{
    return target_position.at<vec3>(i);
}

// ---- Init and destroy ---------------------------------------------------------------------------

i32 static_target_t::init(i32 stage)
{
    const i32 base = target_t::init(stage);
    if (base != 0) return base;
    if (stage == 0) {
        const u32 skin_count = model_skins.count < static_target_max_skins ? model_skins.count : static_target_max_skins;
        const auto* skins = skin_count ? static_cast<const target_name_t*>(model_skins.data) : nullptr;
        // A model that fails to load is reported but does not fail init: the boards still count,
        // while ray_test, draw and the collision shapes all check model.model and do nothing
        // without it.
        if (!target_load_model_skinned(this, &model, model_name, skins, skin_count))
            host->error("Failed to load target model:  %s", model_name);
        board_count = target_position.count < static_target_max_boards ? target_position.count
                                                                       : static_target_max_boards;
        // Hit lists are created for the counted boards only, so a ninth position in the list gets
        // neither marks nor a board.
        for (u32 i = 0; i < board_count; ++i) (void)hits[i].create();
    } else if (stage == 11) {
        place_boards();
    }
    return 0;
}

// Each board stands on the ground under its position, facing the entity's turn, with its own
// axes from the ground's normal; a board over no ground keeps its position and stands upright.
void static_target_t::place_boards()
{
    // The hinge lies half the model's depth behind its origin at height 0. With z from -2 to 2 it
    // is at z = -2, the back edge on the ground, since the front looks along +z.
    hinge = vec3((model.box_max.x - model.box_min.x) * 0.5f, 0.0f, (model.box_max.z - model.box_min.z) * -0.5f);
    // The half turn makes the board face against the entity's heading: direction.y = 0 gives a
    // facing of (0, 0, -1).
    const f32 a = (direction.y + 180.0f) * degrees_to_radians;
    vec3 facing(std::sin(a), 0.0f, std::cos(a));
    (void)facing.normalize();
    for (u32 i = 0; i < board_count; ++i) {
        vec3* at = board_position(i);
        vec3 normal(0.0f, 1.0f, 0.0f);
        vec3 ground;
        // The snapped point replaces the exposed position itself, so ray tests, drawing and
        // physics all read the ground point from the list afterwards.
        if (target_snap_to_ground(this, at, &ground, &normal)) *at = ground;
        static_board_t& board = boards[i];
        board.state = board_standing;
        board.tilt_angle = 0.0f;
        board.angular_speed = board_first_fall_speed;
        board.tilt = quat_t::zero();
        board.lying_timer = 0.0f;
        // Facing stays horizontal and up is rebuilt from it, so a slope only leans the board
        // sideways and never tips it forwards or back. On level ground with facing (0, 0, -1),
        // side is (-1, 0, 0) and up is (0, 1, 0).
        vec3 side = normal.cross(facing);
        (void)side.normalize();
        vec3 up = facing.cross(side);
        (void)up.normalize();
        board.rotation.identity();
        // If the three axes give no usable matrix, the board falls back to the world axes.
        if (!board.rotation.set(side, up, facing)) (void)board.rotation.set(vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1));
        placement_t turned;
        placement_from_matrix(&board.rotation.m, &turned);
        // Ray tests use the matrix and drawing and physics use the quaternion; both must describe
        // the same pose, so one is derived from the other.
        board.turn = turned.rotation;
        // Shapes are added in board order because move_board addresses the shape of board i by the
        // same index.
        if (model.model) (void)target_add_box_shape(this, &model, at, &board.turn);
    }
    current_board = -1;
}

void static_target_t::destroy(i32 stage)
{
    if (stage == 0) {
        // The shapes were built from the model, so they go before it is freed. Clearing
        // board_count afterwards turns the loops of the handler and ray_test into no-ops.
        target_remove_shapes(this);
        target_free_model(&model);
        for (target_hit_list_t& list : hits) list.release();
        board_count = 0;
    }
    target_t::destroy(stage);
}

// ---- Shots --------------------------------------------------------------------------------------

bool static_target_t::ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point)
{
    if (!model.model) return false;
    f32 best = no_touch;
    i32 nearest = -1;
    vec3 best_point;
    part_hit_t best_hit;
    for (u32 i = 0; i < board_count; ++i) {
        // The test below uses the pose without tilt, which matches what is drawn only while the
        // board stands.
        if (boards[i].state != board_standing) continue;
        vec3 touch;
        part_hit_t contact;
        if (!target_part_ray_test(&model, board_position(i), &unit_scale, &boards[i].rotation, from, to, &touch,
                                  &contact))
            continue;
        // Squared lengths are enough for comparing: touches 300 and 200 units away give 90000 and
        // 40000, and the second wins. On a tie the lower index stays.
        const f32 d = (touch - *from).length_sq();
        if (d >= best) continue;
        best = d;
        nearest = static_cast<i32>(i);
        best_point = touch;
        best_hit = contact;
    }
    // A miss leaves the outputs and current_board untouched, so the index is meaningful only after
    // a ray test that returned true.
    if (nearest < 0) return false;
    current_board = nearest;
    *point = best_point;
    *hit = best_hit;
    return true;
}

void static_target_t::projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from,
                                     const vec3* to, const vec3* point)
{
    // Rejects a hit that no ray test preceded since placing, and an index left over after destroy
    // cleared the boards.
    if (current_board < 0 || static_cast<u32>(current_board) >= board_count) return;
    const u32 i = static_cast<u32>(current_board);
    static_board_t& board = boards[i];
    const vec3& at = *board_position(i);
    // Both ends of the shot go into the board's model space, where the marks are kept, so a mark
    // follows the board when it tilts.
    const vec3 start = board.rotation.inverse_point(*from - at);
    const vec3 end = board.rotation.inverse_point(*to - at);
    target_hit_t record;
    build_target_hit(model.model, projectile, hit, &end, &start, point, &record);
    (void)hits[i].append(record);
    // Only a standing board starts to fall, so a further hit cannot restart a fall or interrupt
    // lying and rising.
    if (action_when_shot == static_target_fall_over && board.state == board_standing) board.state = board_falling;
    test_range_t* range = test_range_of(bridge());
    // Without a test range the mark and the fall still happen; only the scoring is left out.
    if (!range) return;
    const hit_projectile_t* shot = hit_projectile_of(projectile);
    // The distance runs from the launch point to the touch, and is 0 when the projectile carries
    // no launch data. A board without an entry in the minimum list reports a minimum of 0.
    const f32 distance = shot ? (*point - shot->launch_point()).length() : 0.0f;
    const f32* minimum = min_shooting_distance.at<f32>(i);
    range->on_target_hit(projectile, static_cast<f32>(target_part_score(&model, static_cast<i32>(hit->part))),
                         distance, minimum ? *minimum : 0.0f);
}

void static_target_t::clear_hits()
{
    for (u32 i = 0; i < board_count; ++i) hits[i].reset();
}

// ---- Motion and drawing -------------------------------------------------------------------------

void static_target_t::handler()
{
    target_t::handler();
    const game_world_t* world = game_world_of(proc);
    // Without a world the step is 0, so the boards hold their angles.
    const f32 dt = world ? world->frame_time() : 0.0f;
    for (u32 i = 0; i < board_count; ++i) move_board(i, dt);
}

// A board that reaches the ground lies exactly flat and one that comes up stands exactly
// upright: the step that reaches the end stops there.
void static_target_t::move_board(u32 i, f32 dt)
{
    static_board_t& board = boards[i];
    switch (board.state) {
    case board_falling:
        // The angle reached in the previous call is checked before it is applied, so an overshoot
        // such as -91.5 is set to -90 and never shown. The speed is cleared as well, so later
        // falls start from 0 instead of the first fall's 1 degree per second.
        if (board.tilt_angle <= board_flat_angle) {
            board.angular_speed = 0.0f;
            board.state = board_lying;
            board.tilt_angle = board_flat_angle;
            board.lying_timer = board_lying_time;
        }
        board.tilt.set(tilt_axis, board.tilt_angle);
        if (board.state == board_falling) {
            // Speed grows before the angle uses it: from speed 1 with dt 0.1 it becomes 7 and the
            // angle -0.7, then 13 and -2.0.
            board.angular_speed += board_fall_acceleration * dt;
            board.tilt_angle -= dt * board.angular_speed;
        }
        break;
    case board_rising:
        if (board.tilt_angle >= 0.0f) {
            board.state = board_standing;
            board.tilt_angle = 0.0f;
        }
        board.tilt.set(tilt_axis, board.tilt_angle);
        // Rising is steady, so the 90 degrees back up take three seconds at 30 degrees per second.
        if (board.state == board_rising) board.tilt_angle += board_rise_speed * dt;
        break;
    case board_lying:
        // Returns without moving the shape, because the landing step already placed it flat.
        if (board.lying_timer <= 0.0f) board.state = board_rising;
        board.lying_timer -= dt;
        return;
    default:
        return;
    }
    // A board whose shape was not created still animates; only its collision box is skipped.
    if (model.model && i < shape_count) {
        const quat_t orientation = board.turn * board.tilt;
        target_move_shape(this, &model, i, board_position(i), &orientation);
    }
}

// Board position, then its turn, then the tilt about the hinge.
void static_target_t::board_transform(u32 i, axial_t* out) const
{
    out->identity();
    out->translate(*board_position(i));
    out->qrotate(boards[i].turn);
    // Moving to the hinge, tilting and moving back keeps the hinge edge fixed in the world at
    // every angle; without the pair the board would turn about its own origin.
    out->translate(hinge);
    out->qrotate(boards[i].tilt);
    out->translate(-hinge);
}

void static_target_t::draw()
{
    target_t::draw();
    game_bridge_t* level = bridge();
    game_world_t* world = game_world_of(proc);
    if (!model.model || !level || !level->get(slot_avatar) || !world) return;
    for (u32 i = 0; i < board_count; ++i) {
        axial_t xf;
        board_transform(i, &xf);
        // The sphere is tested at its tilted place, and before the push, so a culled board costs
        // no matrix work.
        const vec3 centre = xf.transform_point(model.sphere_centre);
        const f32 c[3] = {centre.x, centre.y, centre.z};
        if (!gfx_sphere_visible(c, model.sphere_radius)) continue;
        // A failed push skips the board before the pop, which keeps the matrix stack balanced. The
        // marks are drawn inside the transform because they are in model space.
        if (!gfx_push_mult(&xf.m.m[0][0], &xf.inv.m[0][0])) continue;
        (void)world->queue_model_parts(model.model);
        target_draw_hit_marks(this, &hits[i], &unit_scale);
        (void)gfx_pop();
    }
}

// ---- Editor -------------------------------------------------------------------------------------

quat_t static_target_t::facing_turn() const
{
    // A plain turn about the vertical with the same half turn as place_boards, but without the
    // ground's slope, so editor boxes stand upright.
    quat_t turn;
    turn.set(vec3(0.0f, 1.0f, 0.0f), direction.y + 180.0f);
    return turn;
}

void static_target_t::edit_init()
{
    target_t::edit_init();
    // The reference for the next move: edit_val_changed shifts the boards by the difference from
    // this position.
    edit_position = position;
}

// The new board copies its neighbour before it (the one after when it is the first, the
// entity when it is alone) one step along x, and gets a minimum distance of its own.
void static_target_t::add_board(i32 index)
{
    // A null here means the index lies past the list, and nothing is added.
    vec3* added = board_position(static_cast<u32>(index));
    if (!added) return;
    const vec3* neighbour = index > 0 ? board_position(static_cast<u32>(index - 1))
                                      : board_position(static_cast<u32>(index + 1));
    *added = (neighbour ? *neighbour : position) + vec3(board_editor_step, 0.0f, 0.0f);
    // Catches up however many entries are missing; the break on a failed append prevents an
    // endless loop.
    while (min_shooting_distance.count < target_position.count)
        if (!min_shooting_distance.append(sizeof(f32))) break;
}

bool static_target_t::edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                                       edit_trace_fn trace, edit_move_fn move)
{
    if (!value_name) return false;
    if (strcasecmp(value_name, "position") == 0) {
        // Moving the entity from x = 100 to 150 shifts each board by 50. The reference is then
        // renewed, so a further move to 170 adds only 20 and not 70.
        const vec3 offset = position - edit_position;
        for (u32 i = 0; i < target_position.count; ++i) *board_position(i) += offset;
        edit_position = position;
        return true;
    }
    // An empty old text marks a newly added element; changes to an existing position go to the
    // base.
    if (strcasecmp(value_name, "target_position") == 0 && (!old_text || !old_text[0])) {
        add_board(index);
        return true;
    }
    return target_t::edit_val_changed(value_name, index, old_text, new_text, trace, move);
}

bool static_target_t::edit_get_range(vec3* min, vec3* max) const
{
    if (target_position.count == 0) return target_t::edit_get_range(min, max);
    const quat_t turn = facing_turn();
    *min = vec3(1e9f, 1e9f, 1e9f);
    *max = vec3(-1e9f, -1e9f, -1e9f);
    // Covers every listed position, also those beyond the eight that become boards. The bits of
    // corner choose max or min per axis: 5 is binary 101, so max x, min y and max z.
    for (u32 i = 0; i < target_position.count; ++i) {
        for (u32 corner = 0; corner < 8; ++corner) {
            const vec3 local((corner & 1) ? model.box_max.x : model.box_min.x,
                             (corner & 2) ? model.box_max.y : model.box_min.y,
                             (corner & 4) ? model.box_max.z : model.box_min.z);
            const vec3 p = *board_position(i) + turn.rotate(local);
            for (int k = 0; k < 3; ++k) {
                if (p[k] < (*min)[k]) (*min)[k] = p[k];
                if (p[k] > (*max)[k]) (*max)[k] = p[k];
            }
        }
    }
    return true;
}

void static_target_t::edit_draw(i32 edit_state, edit_draw_list_t* list)
{
    target_t::edit_draw(edit_state, list);
    if (!list) return;
    axial_t xf;
    for (u32 i = 0; i < target_position.count; ++i) {
        // Reset for each board, since translate and qrotate build on what the transform already
        // holds.
        xf.identity();
        xf.translate(*board_position(i));
        xf.qrotate(facing_turn());
        (void)list->add_box(model.box_min, model.box_max, edit_box_colour, &xf.m);
    }
}
