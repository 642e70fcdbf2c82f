/*
 * Runs waves of eagles along their paths and has them drop pieces while they fly. Registration
 * sorts targets by default name into eagle records and one bounce target; init then sizes the run
 * list and the bag by those records. A wave draws record indices, starts the targets and hangs
 * each record on a run node, which the per-frame update walks to time the drops. Targets report by
 * item, so a report is matched to its node through the record. A finished eagle lowers the count,
 * a returned one does not, and a count left over brings another wave.
 */
#include "rules/ranges/eagle_flak.h"

#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/level/level_ctrl.h"
#include "rules/targets/bounce_target.h"
#include "rules/targets/simple_path_target.h"
#include "tolv/c_item.h"

namespace {

constexpr i32 eagle_points = 20;           // an eagle shot down
constexpr i32 eagle_time_units = 1;
constexpr i32 piece_points = 5;            // a piece shot in the air
constexpr i32 piece_time_units = 2;
constexpr i32 miss_points = 20;            // taken off for a miss
constexpr i32 piece_miss_time_units = -2;  // a piece exploding near the hunter
constexpr i32 other_miss_time_units = -3;  // an eagle coming close
// An eagle's time scale: 0.1 a level, plus 0.7, plus up to 0.6 drawn.
constexpr f32 eagle_scale_per_level = 0.1f;
constexpr f32 eagle_scale_spread = 0.6f;
constexpr f32 eagle_scale_least = 0.7f;
// Drops come every 4 s of the eagle's own time, plus up to 1 s drawn for the first and up to
// 2 s for each later one.
constexpr f32 drop_least = 4.0f;           // s
constexpr f32 next_drop_spread = 2.0f;     // s

}  // namespace

const entity_stages_t eagle_flak_t::init_stages = {2, {-11, 10}};

eagle_flak_t::eagle_flak_t() = default;

// The eagle block lives until here, since stage 0 gives back the lists but not the records. The
// run list is destroyed after this body and reads no node data while releasing, so freeing the
// records first does not disturb it.
eagle_flak_t::~eagle_flak_t()
{
    item_ref_reset(&bounce_target);
    if (eagles) host->mem_sys_free(eagles);
}

// The game's generator is never seeded (unlike the other games'): its first draw, and so the
// bag's seed, is the same in every run.
i32 eagle_flak_t::init(i32 stage)
{
    if (const i32 base = mini_game_t::init(stage)) return base;
    if (stage != 10) return 0;
    // Both lists are sized by the eagles registered so far; one appended later gets a record but
    // no place in the bag, so it is not dealt.
    if (!runs.create(eagles_count)) return 0;
    if (!bag.create(eagles_count, random.below(mini_game_seed_bound))) runs.release();
    return 0;
}

void eagle_flak_t::destroy(i32 stage)
{
    if (stage == 0) {
        runs.clear();
        item_ref_reset(&bounce_target);
        bag.release();
        runs.release();
    }
    mini_game_t::destroy(stage);
}

bool eagle_flak_t::register_target(c_item_t* target)
{
    bool bounce = false;
    // Both flags stay false when the target does not load or has no name; such a target can still
    // join the range's list but plays no part in the waves.
    bool eagle = false;
    (void)with_target<entity_base_t>(target, [&](entity_base_t* entity) {
        const char* name = entity->get_default_name();
        bounce = name && std::strcmp(name, "bounce_target") == 0;
        eagle = name && std::strcmp(name, "simple_path_target") == 0;
    });
    if (!mini_game_t::register_target(target)) return false;
    if (bounce) {
        // A later bounce target replaces the earlier one, whose reference is given back here
        // before the new one is counted.
        item_ref_reset(&bounce_target);
        (void)host->ci_inc_refs(target);
        bounce_target = target;
    } else if (eagle && !append_eagle(target)) {
        return false;
    }
    return true;
}

bool eagle_flak_t::append_eagle(c_item_t* target)
{
    if (eagles_count == eagles_capacity) {
        const u32 capacity = eagles_capacity ? eagles_capacity * 2 : eagle_flak_first_capacity;
        auto* grown = static_cast<eagle_record_t*>(host->mem_sys_realloc(eagles, sizeof(eagle_record_t) * capacity));
        // On failure the records, their count and the capacity keep their values, and the new
        // eagle is not added.
        if (!grown) {
            host->error("[eagle_flak_t] no memory for %u eagles", capacity);
            return false;
        }
        // Running nodes point into the block: carry them over to where it moved.
        for (run_node_t* node = runs.first(); node; node = runs.next(node))
            node->data = grown + (static_cast<eagle_record_t*>(node->data) - eagles);
        // Assigned after the loop, which needs the old base to work out each record's index: a
        // node at eagles + 3 ends up at grown + 3.
        eagles = grown;
        eagles_capacity = capacity;
    }
    eagles[eagles_count++] = {target, 0.0f};
    return true;
}

// Nodes hold records, not items, so the run list's own remove cannot find an eagle by its item;
// this walks the active nodes and compares through the record.
run_node_t* eagle_flak_t::node_of(const c_item_t* target) const
{
    for (run_node_t* node = runs.first(); node; node = runs.next(node))
        if (static_cast<const eagle_record_t*>(node->data)->target == target) return node;
    return nullptr;
}

void eagle_flak_t::on_target_finished(c_item_t* target)
{
    run_node_t* node = node_of(target);
    // An item without a running node is ignored, so a second report for the same eagle cannot take
    // another one off the count.
    if (!node) return;
    runs.give_back(node);
    (void)with_target<path_target_t>(target, [](path_target_t* eagle) { eagle->reset(); });
    count_down(&remaining);
}

void eagle_flak_t::on_target_removed(c_item_t* target)
{
    // The count is left alone on purpose of the rule above update_state: once no eagle runs and
    // some still count, a new wave is requested.
    run_node_t* node = node_of(target);
    if (!node) return;
    (void)with_target<path_target_t>(target, [](path_target_t* eagle) { eagle->reset(); });
    runs.give_back(node);
}

void eagle_flak_t::on_minigame_hit(c_item_t* target, f32, f32, const vec3* position)
{
    level_ctrl_t* controller = level_ctrl();
    if (!controller || !position) return;
    // The null test keeps a report without an item from matching an unset bounce target; it scores
    // as an eagle instead.
    if (target && target == bounce_target)
        controller->eval_minigame_hit(piece_points, 1, piece_time_units, *position, true);
    else
        controller->eval_minigame_hit(eagle_points, 1, eagle_time_units, *position, true);
}

void eagle_flak_t::on_target_missed(c_item_t* target)
{
    level_ctrl_t* controller = level_ctrl();
    if (!controller) return;
    if (controller->hunter_voice) controller->hunter_voice->play_hit_feedback();
    const i32 units = target && target == bounce_target ? piece_miss_time_units : other_miss_time_units;
    // The amount stays positive and the -1 beside it marks the loss, while the time units carry
    // their own sign.
    controller->eval_minigame_hit(miss_points, -1, units, miss_label_position(), false);
}

vec3 eagle_flak_t::miss_label_position() const
{
    const game_bridge_t* bridge = game_world_bridge(proc);
    const c_item_t* item = bridge ? bridge->get(slot_avatar) : nullptr;
    const auto* entity = item ? static_cast<const entity_base_t*>(item->data) : nullptr;
    const auto* avatar = entity ? dynamic_cast<const object_e*>(entity) : nullptr;
    const vec3 from = avatar ? avatar->position : position;
    const vec3 turn{0.0f, angles.y, angles.z};   // the range's yaw and roll, level
    // The offset starts as (0, 0, -500) in the range's own axes and is then turned, so the label
    // follows the way the range faces, not the way the hunter looks.
    return from + normal_rotate(vec3{0.0f, 0.0f, -eagle_label_distance}, turn);
}

void eagle_flak_t::enter_state()
{
    mini_game_t::enter_state();
    if (state != mini_game_wave) return;
    send_out(remaining);
    requested_state = mini_game_playing;
}

void eagle_flak_t::update_state()
{
    mini_game_t::update_state();
    if (state != mini_game_playing) return;
    const game_world_t* world = game_world_of(proc);
    // Without a world the step is 0 and the drop timers stand still.
    drop_pieces(world ? world->frame_time() : 0.0f);
    if (remaining == 0) {
        // With the count done, play goes on until the last piece is no longer active, so a piece
        // in flight can still be scored before the pause.
        if (!bounce_in_flight()) requested_state = mini_game_pause;
    } else if (!runs.first()) {
        requested_state = mini_game_wave;
    }
}

void eagle_flak_t::leave_state()
{
    // The base part comes first because it raises the level when a pause ends, and the wave size
    // below depends on the new level.
    mini_game_t::leave_state();
    if (state == mini_game_idle || state == mini_game_pause) {
        // The level has already advanced; one eagle always stays home, and with none there is
        // nothing to send.
        const u32 ready = eagles_count > 0 ? eagles_count - 1 : 0;
        // With four eagles three are ready, so level 2 sends two and level 7 sends three.
        remaining = level < ready ? level : ready;
        requested_state = mini_game_wave;
    }
}

void eagle_flak_t::send_out(u32 k)
{
    const u32 dealt = begin_deal(&bag, k);
    for (u32 i = 0; i < dealt; ++i) {
        u32 index = 0;
        if (!bag.draw(&index) || index >= eagles_count) continue;
        eagle_record_t* eagle = &eagles[index];
        // At level 3 the fixed part is 0.3 + 0.7 = 1.0; a draw of 0.5 adds 0.3 and gives 1.3.
        const f32 scale = eagle_scale_per_level * static_cast<f32>(level) + eagle_scale_spread * host->sys_rand() +
                          eagle_scale_least;
        // Dividing by the scale turns the eagle's own time into frame time, which is what
        // drop_pieces subtracts: 4 s at a scale of 1.6 pass in 2.5 s.
        const f32 drop = (host->sys_rand() + drop_least) / scale;
        const bool sent = send_path_target(eagle->target, [scale](path_target_t* target) { target->time_scale = scale; });
        // An eagle that was not sent gets no node and no new timer, and the count stays as it was.
        if (!sent) continue;
        eagle->drop_timer = drop;
        (void)runs.take(eagle);
    }
}

void eagle_flak_t::drop_pieces(f32 dt)
{
    for (run_node_t* node = runs.first(); node; node = runs.next(node)) {
        auto* eagle = static_cast<eagle_record_t*>(node->data);
        eagle->drop_timer -= dt;
        if (eagle->drop_timer > 0.0f) continue;
        vec3 from{};
        vec3 velocity{};
        f32 scale = 1.0f;
        bool flying = false;
        (void)with_target<path_target_t>(eagle->target, [&](path_target_t* target) {
            flying = target->state == path_running;
            from = target->current_position;
            velocity = target->velocity;
            scale = target->time_scale;
        });
        // The expired timer is kept, so the eagle is tried again each frame and drops as soon as
        // it is running its path.
        if (!flying) continue;
        // Without a bounce target the eagle only keeps its rhythm.
        (void)with_target<bounce_target_t>(bounce_target,
                                           [&](bounce_target_t* bounce) { (void)bounce->launch(&from, &velocity); });
        eagle->drop_timer = (next_drop_spread * host->sys_rand() + drop_least) / scale;
    }
}

bool eagle_flak_t::bounce_in_flight() const
{
    // Stays false without a bounce target, so a game that has none is not held back from its
    // pause.
    bool active = false;
    (void)with_target<bounce_target_t>(bounce_target, [&active](bounce_target_t* bounce) { active = bounce->is_active(); });
    return active;
}
