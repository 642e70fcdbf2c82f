/*
 * Takes an item with animated arms through the stowed, changing and raised states. raise and lower
 * record target_state, start the arms' behaviour and announce the beginning to on_hand_state.
 * handler advances the animation, and when the behaviour ends, on_pba_event makes target_state the
 * hand state and announces the finish. The arms are thus the clock of a change, and a lower asked
 * for meanwhile waits in lower_requested.
 */
#include "actors/equipment/hand_item.h"

#include <cstdio>
#include <cstdlib>

#include "actors/hunter/hunter.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/gfx_view.h"
#include "tolv/host_api.h"
#include "tolv/render_queue.h"

namespace {

constexpr const char* player_def_path = "/defs/player.def";
constexpr u32 def_flags = 0xa00;                  // mapping flags of a definition file
constexpr const char* camo_format = "hunters.camo_types.camo%02d";
constexpr u32 arms_channels = 1;

anim_event_sink_t* sink_of(void* owner_data)
{
    // The pointer goes back to entity_base_t before the dynamic_cast, since the sink is another
    // base of the hand item and may lie at a different address.
    return owner_data ? dynamic_cast<hand_item_t*>(static_cast<entity_base_t*>(owner_data)) : nullptr;
}

pba_inst_t* instance_of(c_item_t* arms)
{
    return arms ? static_cast<pba_inst_t*>(arms->data) : nullptr;
}

}  // namespace

// Each number is the index in behaviors that play uses. pba_resolve_behaviors gets no count, so
// the empty row has to close the table.
const behavior_slot_t hand_item_t::behavior_table[] = {
    {"raise", hand_behavior_raise},
    {"lower", hand_behavior_lower},
    {"", 0},
};
const entity_stages_t hand_item_t::destroy_stages = {1, {0}};

hand_item_t::hand_item_t()
{
    // -1 marks a behaviour as unresolved; 0 would not do, because play accepts it as a real one.
    for (i32& b : behaviors) b = -1;
}

hand_item_t::~hand_item_t()
{
    if (arms) host->ci_dec_refs(arms);
}

void hand_item_t::destroy(i32 stage)
{
    if (stage == 0 && arms) {
        host->ci_dec_refs(arms);
        // Cleared so that the destructor does not release the same reference again.
        arms = nullptr;
    }
    equipment_t::destroy(stage);
}

// ---- Loading -------------------------------------------------------------------------------------

void hand_item_t::load(const def_obj_t* def)
{
    equipment_t::load(def);
    if (!def) return;
    auto_lower = def->get_bool("auto_lower", false);
    hand_state = hand_stowed;
    // 0 means that no change is pending, so an end notice arriving after a reload is ignored.
    target_state = 0;
    const char* pba = def->get_dvalue("pba", "");
    // An entry without "pba" is no error: the item simply has no arms of its own.
    if (!pba[0]) return;
    if (arms) host->ci_dec_refs(arms);
    // The instance gets this item as owner and sink_of to turn it into an event sink, which is how
    // its notices reach on_pba_event.
    arms = pba_inst_create(pba, def->get_int("look", 0), item, &sink_of, arms_channels);
    if (!arms) {
        error("couldn't create item '%s'", pba);
        return;
    }
    if (!pba_resolve_behaviors(arms, behavior_table, behaviors)) {
        error("missing required behaviors in file '%s'", pba);
        return;
    }
    apply_camouflage(def);
}

// The profile's camouflage gives the arms' skin parts, listed by "hand_part" up to the first
// negative number, the material of the hunter's clothing.
void hand_item_t::apply_camouflage(const def_obj_t* def)
{
    pprofile_t* profile = game_get_profile();
    const def_obj_t* hunter_data = profile ? profile->get_hunter() : nullptr;
    char path[64];
    // Camo 3 gives "hunters.camo_types.camo03"; without a profile or hunter data the number is 0.
    std::snprintf(path, sizeof path, camo_format, hunter_data ? hunter_data->get_int("camo", 0) : 0);
    res_lock_t player(player_def_path, def_flags);
    const auto* pool = player.get<def_pool_t>();
    const def_obj_t* camo = pool ? pool->find(path) : nullptr;
    // Reported but not fatal: the skin parts then get missing_material_path.
    if (!camo) error("cannot find %s", path);
    const char* material = camo ? camo->get_dvalue("equip_material", missing_material_path) : missing_material_path;
    pba_inst_t* inst = instance_of(arms);
    psm_t* psm = inst ? inst->psm() : nullptr;
    for (i32 i = 0;; ++i) {
        // The index i reads the key's successive values. With 2 and 5 listed, parts 2 and 5 are
        // set, and the third read falls back to "-1" and ends the loop.
        const i32 part = std::atoi(def->get_dvalue("hand_part", "-1", i));
        if (part < 0) break;
        if (psm) (void)host->psm_set_material(psm, static_cast<u32>(part), material);
    }
}

// ---- Hand states ---------------------------------------------------------------------------------

void hand_item_t::play(i32 slot)
{
    pba_inst_t* inst = instance_of(arms);
    if (!inst || behaviors[slot] < 0) return;
    (void)inst->set_behavior(behaviors[slot], 0, false);
}

void hand_item_t::raise()
{
    // Ignored unless stowed, so repeated calls cannot restart a running raise.
    if (hand_state != hand_stowed) return;
    target_state = hand_raised;
    // Both states are set before the behaviour and the notice, so whatever those trigger already
    // sees the change running.
    hand_state = hand_changing;
    play(hand_behavior_raise);
    // A starting notice names the state being left, with false; a finishing one names the state
    // reached, with true.
    on_hand_state(hand_stowed, false);
}

void hand_item_t::lower()
{
    if (hand_state == hand_changing) {
        // Remembered, not refused: handler carries it out once the change has settled.
        lower_requested = true;
        return;
    }
    if (hand_state != hand_raised) return;
    lower_requested = false;
    target_state = hand_stowed;
    hand_state = hand_changing;
    play(hand_behavior_lower);
    on_hand_state(hand_raised, false);
}

bool hand_item_t::toggle()
{
    if (hand_state == hand_raised) {
        lower();
    } else if (hand_state == hand_stowed) {
        raise();
    } else {
        return false;
    }
    // Both directions count, so one raise and one lower add 2, while a call during a change adds
    // nothing.
    ++use_count;
    return true;
}

// A lower asked for during a change is taken in a frame that starts with the change done, so
// a raise that completes in this frame's update stays raised until the next frame.
void hand_item_t::handler()
{
    equipment_t::handler();
    const bool settled = hand_state != hand_changing;
    // Stowed arms are not advanced, but raised ones are, so behaviours other than the two changes
    // keep running too.
    if (arms && hand_state != hand_stowed) {
        const game_world_t* world = game_world_of(proc);
        pba_inst_update(arms, world ? world->frame_time() : 0.0);
    }
    if (lower_requested && settled) lower();
    // A request made while a lower was already running is met by now; if kept, it would lower the
    // item again right after its next raise.
    if (hand_state == hand_stowed) lower_requested = false;
}

// ---- Events --------------------------------------------------------------------------------------

void hand_item_t::on_pba_event(u32 kind, intptr_t data, u32)
{
    if (kind == pba_note_ended) {
        // The ended behaviour was not a raise or lower, so the hand state stays.
        if (target_state == 0) return;
        hand_state = target_state;
        // Cleared before the calls below, because lower sets it to hand_stowed again. Clearing it
        // afterwards would wipe that out, and the automatic lower would never finish.
        target_state = 0;
        on_hand_state(hand_state, true);
        // The state is tested again since on_hand_state may already have started another change.
        if (hand_state == hand_raised && auto_lower) lower();
    } else if (kind == pba_note_sound) {
        play_event_sound(reinterpret_cast<const char*>(data));
    } else if (kind == pba_note_info) {
        arms_text(reinterpret_cast<const char*>(data));
    }
}

// ---- Drawing -------------------------------------------------------------------------------------

void hand_item_t::draw()
{
    if (!arms || !draw_arms || hand_state == hand_stowed) return;
    game_world_t* world = game_world_of(proc);
    pba_inst_t* inst = instance_of(arms);
    if (!world || !inst || !inst->psm_inst) return;
    if (game_bridge_t* bridge = world->world_bridge()) bridge->fov_1st = hand_arms_fov;
    c_item_t* model = inst->psm_inst;
    // From here to the unlock there must be no return, or the model would stay locked.
    if (!cache_item_lock(model)) return;
    // The camera matrix is the camera's frame in the world: the arms, described in that frame,
    // are placed by it unchanged and so stay fixed to the view.
    const auto* fixed = static_cast<const f32*>(world->frame_copy(gfx_camera_matrix(), 16 * sizeof(f32)));
    // A failed frame copy gives a count of 0, which skips the loop but still reaches the unlock.
    const i32 parts = fixed ? host->psm_get_num_parts_item(model) : 0;
    const r_shader_inst_t* first_person = gfx_shader_inst_find(first_person_instance);
    for (i32 i = 0; i < parts; ++i) {
        r_proto_t* proto = host->_psm_draw_part(model, i, 0, 0, -1);
        if (!proto) continue;
        // The proto stores only the pointer, so the matrix must outlive this function; a local
        // array would not. The parts share the one copy.
        proto->world = fixed;
        // If the instance is not found, the parts keep the one they were made with.
        if (first_person) proto->inst = first_person;   // the first-person queue, with its near clip
        (void)world->queue_proto(proto);
        (void)gfx_proto_release(proto);
    }
    cache_item_unlock(model);
}
