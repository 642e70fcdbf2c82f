/*
 * Loads an animal from its definition, sets it on the navigation mesh, lets projectiles hit it,
 * answers events and computes what it senses. Loading goes from the base's load through navigation
 * and placement to the carcass; start then gives health, runs the first command and joins the
 * level's shootable list. The dead, out and bagged bits of state decide which calls still act: a
 * kill leads to dead, and the end of the death animation turns dead into out. Events meet in
 * take_event, which either feeds the noise and call handlers or changes the current command, with
 * one saved command behind an override. Hit records feed both the drawn holes and the bleeding in
 * pain_step.
 */
#include "ai/simple/ai_simple.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "ai/environment/ai_environment.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/simple/hunt_referee.h"
#include "ai/simple/shootable_registry.h"
#include "ai/simple/test_parts.h"
#include "environment/environment.h"
#include "module/base/class_cast.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"

const entity_stages_t ai_simple_t::init_stages = {1, {0}};

namespace {

// Puts a counted item into a field, dropping the one it held.
void hold(c_item_t** field, c_item_t* held)
{
    // The new item is counted before the old one is dropped, so putting back the item the field
    // already holds cannot release it in between. A null item just empties the field.
    if (held) host->ci_inc_refs(held);
    item_ref_reset(field);
    *field = held;
}

// Names of the navigation categories, by category value.
constexpr const char* nav_category_names[] = {"anywhere", "normal", "mountain"};

}  // namespace

ai_simple_t::ai_simple_t()
{
    command = ai_command_t{};
}

ai_simple_t::~ai_simple_t()
{
    destroy(1);
}

ai_environment_t* ai_simple_t::environment() const
{
    return ai_environment_of(bridge());
}

i32 ai_simple_t::init(i32 stage)
{
    const i32 base = animal_t::init(stage);
    // A base result other than 0 is passed on before anything is allocated, and later stages add
    // nothing of their own.
    if (base != 0 || stage != 0) return base;
    hit_count = 0.0f;
    // Kept if it is already there, so a repeated init does not leak it. Its length is the same
    // ai_simple_contacts that ray_test gives as the limit to test_parts.
    if (!contacts) contacts = static_cast<part_hit_t*>(host->mem_sys_alloc(sizeof(part_hit_t) * ai_simple_contacts));
    if (!contacts) {
        error("[ai_simple_t] no memory for the part contacts");
        return -1;
    }
    return 0;
}

// Stage 1 comes from the destructor: the animal's own memory is given back without the entity's
// own destroy, and the level (which may be gone by then) is not asked.
void ai_simple_t::destroy(i32 stage)
{
    if (stage == 0) {
        leave_shootables();
        carcass.withdraw(environment());
    }
    // Pointers are nulled and counts zeroed as the memory goes, so the destructor's stage 1 after
    // a normal stage 0 finds nothing left to free.
    if (hits) host->mem_sys_free(hits);
    hits = nullptr;
    trophy = nullptr;   // the AI environment's trophy pool keeps the record
    hit_count_records = hit_capacity = 0;
    if (contacts) host->mem_sys_free(contacts);
    contacts = nullptr;
    route.release();
    carcass.clear();
    item_ref_reset(&goal_entity);
    item_ref_reset(&mate);
    item_ref_reset(&command.target);
    // During an override the interrupted command waits here with a counted target of its own,
    // apart from command.target, so both have to be released.
    item_ref_reset(&override_slot.saved.target);
    override_slot.active = 0;
    animal_t::destroy(stage);
}

void ai_simple_t::pre_draw()
{
    // An animal that is out skips only this step: draw() leaves out the bagged alone, so a carcass
    // is still drawn.
    if (state & (ai_simple_bagged | ai_simple_out)) return;
    animal_t::pre_draw();
}

// The holes are drawn in the model's frame, where the hit records keep their contacts, before
// the model itself; a downed animal shows them too.
void ai_simple_t::draw()
{
    if (state & ai_simple_bagged) return;
    bits_server_t* bits = hit_count_records ? bits_server() : nullptr;
    const f32 centre[3] = {draw_position.x, draw_position.y, draw_position.z};
    if (bits && model && gfx_sphere_visible(centre, sphere_radius)) {
        const mat4 m = animal_model_matrix(draw_position, draw_orientation, scale);
        // The pop belongs to a push that succeeded; popping after a failed one would unbalance the
        // matrix stack for what is drawn next.
        if (gfx_push_mult(&m.m[0][0], nullptr)) {
            for (u32 i = 0; i < hit_count_records; ++i) (void)draw_hole(hits[i], bits);
            (void)gfx_pop();
        }
    }
    animal_t::draw();
    note_sensed();   // a body coming into view is put onto the ground
}

// Appends a copy, growing the array by a fixed block when it is full. If memory runs out, the old
// array and its count stay as they were and false is returned. Growth moves the records, so a
// pointer into hits does not outlive this call.
bool ai_simple_t::add_hit_record(const ai_hit_record_t& record)
{
    if (hit_count_records == hit_capacity) {
        const u32 grown = hit_capacity + ai_simple_hit_block;
        auto* bigger = static_cast<ai_hit_record_t*>(host->mem_sys_alloc(sizeof(ai_hit_record_t) * grown));
        if (!bigger) {
            error("[ai_simple_t] no memory for a hit record");
            return false;
        }
        for (u32 i = 0; i < hit_count_records; ++i) bigger[i] = hits[i];
        if (hits) host->mem_sys_free(hits);
        hits = bigger;
        hit_capacity = grown;
    }
    hits[hit_count_records++] = record;
    return true;
}

// ---- loading ---------------------------------------------------------------------------------

namespace {

// A key of the animal's definition: the instance's own, else its species-and-gender object's,
// else its species object's.
const char* definition_value(const def_obj_t* instance, const def_obj_t* species_gender, const def_obj_t* species,
                             const char* key)
{
    // Objects that are null are passed over, and the first non-null value wins, so an instance's
    // key hides the same key of its species.
    for (const def_obj_t* o : {instance, species_gender, species}) {
        const char* value = o ? o->get_value(key) : nullptr;
        if (value) return value;
    }
    return nullptr;
}

}  // namespace

// The order matters: the base load comes first, and load_navigation has to set nav_category before
// place_on_mesh looks for a cell with it. A failure in either load fails the whole; a missing
// mesh, mate or carcass does not.
bool ai_simple_t::load_definition(i32 environment_index, const def_obj_t* instance, const def_obj_t* species_gender,
                                  const def_pool_t* game_pool)
{
    if (!animal_t::load_definition(environment_index, instance, species_gender, game_pool)) return false;
    heading = forward;   // the body enters facing its "orientation"
    if (!load_navigation(instance, game_pool)) return false;
    for (f32& d : part_damage) d = 0.0f;
    hit_part_mask = 0;
    const char* healing = definition_value(instance, species_gender, species, "healing_factor");
    // atof gives 0 for text that is not a number, and with a factor of 0 the bleeds in pain_step
    // never shrink.
    healing_factor = healing ? static_cast<f32>(std::atof(healing)) : ai_simple_healing;
    if (const char* mate_name = definition_value(instance, species_gender, species, "mate")) {
        ai_environment_t* env = environment();
        const u32 index = env ? env->find_animal(mate_name) : ai_no_index;
        c_item_t* found = env && index != ai_no_index ? env->animal_item(index) : nullptr;
        // The mate is held with its own reference, released in destroy. A name the environment
        // does not know stores null and drops an earlier mate.
        hold(&mate, found);
    }
    place_on_mesh();
    load_carcass();
    // The map screen shows the animal with its species' full-slot icon while a referee runs.
    hunt_referee_t* referee = hunt_referee_of(bridge());
    // Comes after place_on_mesh, so the mark gets the corrected position; marked keeps a second
    // load from marking the animal again.
    if (referee && item && species && !marked)
        marked = referee->mark_animal(item, position, species->get_dvalue("slot_full", "")) ? 1 : 0;
    if (ai_environment_t* env = environment()) dangerous_animals = env->dangerous_animals;
    return true;
}

// The places category is required and its absence fails the load. The navigation category is
// optional: a missing or unknown name only warns and leaves nav_normal.
bool ai_simple_t::load_navigation(const def_obj_t* instance, const def_pool_t* game_pool)
{
    const char* places = definition_value(instance, species_gender, species, "places_category");
    if (!places) {
        error("animal has no specified places category !");
        return false;
    }
    const def_obj_t* categories = game_pool ? game_pool->find("places_categories") : nullptr;
    const def_obj_t* category = categories ? categories->find(places) : nullptr;
    if (!category) {
        error("invalid animal places category (%s) !", places);
        return false;
    }
    places_category = static_cast<u8>(category->get_int("index", 0));

    nav_category = nav_normal;
    const char* nav = definition_value(instance, species_gender, species, "navigation_category");
    if (!nav) {
        warning("%s not defined for animal %s", "navigation_category", name);
        return true;
    }
    // The index of the matching name becomes the category, so "Mountain" in any letter case gives
    // 2. The bound 3 is the table's length and has to grow with it.
    for (u8 c = 0; c < 3; ++c) {
        if (strcasecmp(nav, nav_category_names[c]) == 0) {
            nav_category = c;
            return true;
        }
    }
    warning("invalid navigation category type (%s) !", nav);
    return true;
}

// Inside a cell the animal takes the cell centre's height; outside every cell it stands at the
// centre of the nearest one. Without a mesh it keeps its place and has no route.
void ai_simple_t::place_on_mesh()
{
    ai_environment_t* env = environment();
    nav_mesh_t* mesh = env ? env->navigation : nullptr;
    u32 cell = 0;
    bool inside = false;
    if (!mesh || !mesh->locate(position, nav_category, &cell, &inside)) return;
    vec3 centre;
    if (!mesh->cell_centre(cell, &centre)) return;
    if (inside) {
        // Only the height is corrected here; x and z stay where the definition put the animal
        // within the cell.
        position.y = centre.y;
    } else {
        warning("animal placed outside valid cell position !");
        position = centre;
    }
    // The drawn position follows at once, so the body is not shown at its uncorrected place.
    draw_position = position;
    // A new route has no portal to cross yet: what the animal steered for before is forgotten.
    steering_mesh = 0;
    route_complete = 0;
    route_blocked = 0;
    if (!route.init(nav_route_capacity, 0, cell)) return;
    route.set_limit(static_cast<i32>(nav_route_limit));
    route.set_current_waypoint(position);   // the search aims from where the animal stands
}

void ai_simple_t::load_carcass()
{
    if (!species) {
        error("Cannot find species object for %s", species_path ? species_path : name);
        return;
    }
    // The species-and-gender object's source, else the species object's.
    const def_obj_t* source = species_gender ? species_gender->find("carcass") : nullptr;
    // The section is taken whole from one object: a species-and-gender carcass replaces the
    // species' one and is not merged with it.
    if (!source) source = species->find("carcass");
    if (!source) {
        warning("%s section not found for animal %s", "carcass", name);
        return;
    }
    (void)carcass.load(source, environment());
}

// ---- start and the level's projectile targets -------------------------------------------------

void ai_simple_t::start()
{
    if (state & ai_simple_out) return;
    health = ai_simple_health;
    hit_count = 0.0f;
    // Each body of a herd tests the ground at its own phase of the period, by its place in the
    // list: tested all in one frame, a herd of 200 costs that frame half as much again as the
    // frames between.
    const ai_environment_t* env = environment();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. Passing the test also means animal_count is above 0, so the division holds. Animal 50
    // of 200 starts a quarter of the period in.
    if (env && env_index >= 0 && static_cast<u32>(env_index) < env->animal_count)
        ground_timer = ai_simple_ground_period * static_cast<f32>(env_index) / static_cast<f32>(env->animal_count);
    dispatch_command();
    movement_update();
    // A squared length under 0.01 is a heading shorter than 0.1, too short to give a direction, so
    // the body faces the way it wants to go.
    if (heading.length_sq() < 0.01f) heading = desired;
    join_shootables();
}

// The registry gets this as a callback. The pointer must really be an entity_base_t, as a cast
// from void* checks nothing; the dynamic cast then filters out other entities with null, and the
// last cast adjusts the address to the target base.
projectile_target_t* ai_simple_t::target_of(void* entity_data)
{
    auto* entity = static_cast<entity_base_t*>(entity_data);
    auto* animal = entity ? dynamic_cast<ai_simple_t*>(entity) : nullptr;
    return animal ? static_cast<projectile_target_t*>(animal) : nullptr;
}

// The handle in shootable shows that the animal has joined, so a second call adds nothing. Without
// a registry or an item it stays null and a later call may try again.
void ai_simple_t::join_shootables()
{
    if (shootable) return;
    game_bridge_t* b = bridge();
    shootable_registry_t* registry = shootable_registry_of(b ? b->get(slot_shootables_manager) : nullptr);
    if (registry && item) shootable = registry->add(item, &ai_simple_t::target_of);
}

void ai_simple_t::leave_shootables()
{
    if (!shootable) return;
    game_bridge_t* b = bridge();
    shootable_registry_t* registry = shootable_registry_of(b ? b->get(slot_shootables_manager) : nullptr);
    if (registry) registry->remove(shootable);
    // Cleared even when the registry is gone, so the handle is not used again.
    shootable = nullptr;
}

// ---- projectile target ------------------------------------------------------------------------

bool ai_simple_t::ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point)
{
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    if (!psm || !contacts) return false;
    const vec3 a = *from - draw_position;
    const vec3 b = *to - draw_position;
    // The bounding sphere first, its centre turned and scaled with the body.
    const vec3 centre = draw_orientation.rotate(vec3(sphere_centre.x * scale.x, sphere_centre.y * scale.y,
                                                     sphere_centre.z * scale.z));
    const vec3 ab = b - a;
    const f32 len_sq = ab.length_sq();
    // Finds the point of the segment nearest the sphere's centre. From (0,0,0) to (10,0,0) with
    // the centre at (4,3,0), t is 40 / 100 = 0.4 and the squared distance 9, so a radius of 4
    // passes and one of 2 fails. A segment of no length is tested at its start.
    const f32 t = len_sq > 0.0f ? std::clamp((centre - a).dot(ab) / len_sq, 0.0f, 1.0f) : 0.0f;
    if ((a + ab * t - centre).length_sq() > sphere_radius * sphere_radius) return false;

    // The way into the model divides by the scale and then turns back; the way out below turns and
    // then multiplies. The two must remain exact inverses, or the point returned leaves the ray.
    const quat_t back = draw_orientation.conjugate();
    const auto to_model = [&](const vec3& v) {
        return back.rotate(vec3(v.x / scale.x, v.y / scale.y, v.z / scale.z));
    };
    const i32 outer[2] = {part_index[0], part_index[1]};
    u32 count = 0;
    if (!test_parts(psm, to_model(a), to_model(b), scale, outer, 2, ai_simple_contacts, &count, contacts)) return false;
    *hit = contacts[0];
    const vec3 turned = draw_orientation.rotate(contacts[0].point);
    *point = vec3(turned.x * scale.x, turned.y * scale.y, turned.z * scale.z) + draw_position;
    return true;
}

// Unlike ray_test, it misses a dead or out animal. It still runs through the shared contacts
// buffer, so the contacts of an earlier ray_test may be overwritten.
bool ai_simple_t::ray_test_quiet(const vec3* from, const vec3* to, projectile_t* projectile, vec3* point)
{
    (void)projectile;
    if (state & (ai_simple_dead | ai_simple_out)) return false;
    part_hit_t scratch;
    return ray_test(from, to, &scratch, point);
}

// Without a brain only the end of the death animation matters: a dying animal becomes a
// carcass, once.
void ai_simple_t::on_pba_event(u32 kind, intptr_t data, u32 channel)
{
    (void)data;
    if (kind != ai_pba_ended || channel != ai_channel_death || !(state & ai_simple_dead)) return;
    // The bits change before die(), so another end event, even one raised inside die(), fails the
    // dead test above.
    state = static_cast<u8>((state & ~ai_simple_dead) | ai_simple_out);
    die();
}

// ---- listed animal and events ----------------------------------------------------------------

u32 ai_simple_t::listed_state() const
{
    // The dead bit is never handed out as such; it shows as downed unless the body is bagged. A
    // state of 0 gives listed, dead alone gives downed, and out gives neither.
    u32 s = state & ~static_cast<u32>(ai_simple_dead);
    if (!(state & (ai_simple_dead | ai_simple_out | ai_simple_bagged))) s |= ai_state_listed;
    if ((state & ai_simple_dead) && !(state & ai_simple_bagged)) s |= ai_state_downed;
    return s;
}

// Only a moving animal that avoids its neighbours is steered.
bool ai_simple_t::listed_steer(ai_steer_t* steer) const
{
    if (!avoid_neighbours || (state & (ai_simple_dead | ai_simple_out)) || !(speed > 0.0f)) return false;
    steer->heading = heading;
    steer->direction = desired;
    steer->avoidance = avoidance;
    return true;
}

void ai_simple_t::set_listed_steer(const ai_steer_t& steer)
{
    // The direction is levelled before it is made unit length: (3,5,4) becomes (0.6,0,0.8). One
    // with no level part keeps the old desired, though the avoidance is still taken.
    vec3 d(steer.direction.x, 0.0f, steer.direction.z);
    if (d.normalize() > 0.0f) desired = d;
    avoidance = steer.avoidance;
}

void ai_simple_t::notify(i32 code, const void* data)
{
    (void)take_event(code, data);
}

bool ai_simple_t::notify(i32 code, intptr_t data)
{
    return take_event(code, reinterpret_cast<const void*>(data));
}

// Drops the override's target, then moves the saved command back without counting again. The saved
// slot is blanked so that destroy does not release the same target twice. The phase is set to
// start because the command was ended when the override came.
void ai_simple_t::clear_override()
{
    if (!override_slot.active) return;
    item_ref_reset(&command.target);
    command = override_slot.saved;   // the saved target's reference moves back with it
    override_slot.saved = ai_command_t{};
    command.phase = ai_phase_start;
    override_slot.active = 0;
}

// Returns whether the event was taken, which is also true for some that change nothing. Out and
// bagged animals refuse everything; a dead one whose death animation still runs does not. Unknown
// codes go to the base.
bool ai_simple_t::take_event(i32 code, const void* data)
{
    if (state & (ai_simple_out | ai_simple_bagged)) return false;
    switch (code) {
    case ai_event_noise: {
        const auto* e = static_cast<const ai_noise_event_t*>(data);
        if (!e || !e->position) return false;
        const f32 d = (*e->position - position).length();
        // Full weight up to the near distance, then a straight fall to 0 at the far one, so 0.5
        // halfway. Beyond it on_noise is still called, with a value of 0.
        const f32 w = 1.0f - ai_clamp01((d - ai_simple_noise_near) / (ai_simple_noise_far - ai_simple_noise_near));
        on_noise(w * e->value, *e->position);
        return true;
    }
    case ai_event_attractor:
        return take_attractor(static_cast<const ai_attractor_event_t*>(data));
    case ai_event_pursue:
    case ai_event_mate: {
        const auto* e = static_cast<const ai_command_event_t*>(data);
        if (!e) return false;
        if (code == ai_event_pursue && (e->flags & ai_command_kill)) {
            // An animal with a bonus_tag is spared, yet the event counts as taken.
            if (!bonus_tag) kill(false);
            return true;
        }
        if (!(e->flags & ai_command_override)) {
            clear_override();
            return true;
        }
        // Only the first override saves: the running command is dispatched once in its ended phase
        // and then set aside. A further override replaces the one in force and leaves the saved
        // command alone.
        if (!override_slot.active) {
            command.phase = ai_phase_ended;
            dispatch_command();
            override_slot.saved = command;   // the target's reference moves with it
            // Without this the reset below would release the reference that now belongs to the
            // saved copy.
            command.target = nullptr;
        }
        item_ref_reset(&command.target);
        command.code = code == ai_event_pursue ? ai_cmd_pursue_animal : ai_cmd_sex;
        command.phase = ai_phase_start;
        command.activity = ai_activity_told;
        hold(&command.target, e->target);
        override_slot.active = 1;
        return true;
    }
    case ai_event_none:
        return true;
    case ai_event_herd_alert: {
        const auto* e = static_cast<const ai_herd_event_t*>(data);
        if (!e || !e->position) return false;
        const f32 d = (*e->position - position).length();
        const f32 w = 1.0f - ai_clamp01((d - ai_simple_alert_near) / (ai_simple_alert_far - ai_simple_alert_near));
        on_near_noise(w * e->first, w * e->second, *e->position);
        return true;
    }
    case ai_event_end_command:
        command.phase = ai_phase_finish;
        return true;
    default:
        return animal_t::notify(code, reinterpret_cast<intptr_t>(data));
    }
}

// Finds the slot remembered for a source, else takes the first free one, else reuses slots in
// turn. A new slot starts blank, so its match has to be evaluated again. The pointer is good only
// until its slot goes to another source.
stimulus_match_t* ai_simple_t::listed_match(u32 source_id)
{
    const i32 id = static_cast<i32>(source_id);
    ai_source_match_t* free_slot = nullptr;
    for (ai_source_match_t& slot : source_matches) {
        if (slot.source_id == id) return &slot.match;
        if (!free_slot && slot.source_id < 0) free_slot = &slot;
    }
    if (!free_slot) {
        free_slot = &source_matches[next_source_match];
        next_source_match = (next_source_match + 1) % ai_simple_source_matches;
    }
    free_slot->source_id = id;
    free_slot->match = stimulus_match_t{};
    return &free_slot->match;
}

const stimulus_source_t* ai_simple_t::attractor_source(const ai_attractor_event_t& event) const
{
    entity_base_t* owner = event.accessor ? entity_of(event.item) : nullptr;
    return owner ? event.accessor(owner) : nullptr;
}

bool ai_simple_t::take_attractor(const ai_attractor_event_t* event)
{
    if (!event || !event->position) return false;
    const stimulus_source_t* source = attractor_source(*event);
    // A negative id marks a free slot in source_matches, so a source with such an id could not be
    // told from an empty one.
    if (!source || source->id < 0) return false;
    stimulus_match_t* m = listed_match(static_cast<u32>(source->id));
    // The match is worked out once and kept with the slot, so repeated calls from one source cost
    // only the lookup.
    if (!(m->state & stimulus_match_evaluated)) (void)source->match(listed_species(), listed_gender(), m);
    if (!(m->state & stimulus_match_applies)) return true;
    call_point = *event->position;
    call_heard = 1;
    // The fall-off runs on the squared distance, so it is slow at first: at half the reach the
    // weight is 1 - 0.25 = 0.75, and at the full reach 0.
    const f32 w = 1.0f - ai_clamp01((call_point - position).length_sq() / ai_simple_call_reach_sq);
    on_call(w * (m->has_food ? m->food : m->sexual));
    return true;
}

// ---- sense tests -----------------------------------------------------------------------------

f32 ai_simple_t::sight_factor(const vec3& point, f32 visibility) const
{
    const vec3 to = point - position;
    return ai_sight(to, to.length(), visibility, view_direction(), ai_narrow_sight(species_index));
}

// Uses the direction stored in the view, so the view must come from this animal's own sense_view
// and be no older than its last turn.
f32 ai_simple_t::sight_factor(const vec3& point, f32 visibility, const ai_sense_view_t& view) const
{
    const vec3 to = point - position;
    return ai_sight(to, to.length(), visibility, view.view, ai_narrow_sight(species_index));
}

ai_sense_view_t ai_simple_t::sense_view(env_processor_t* environment) const
{
    ai_sense_view_t v;
    v.view = view_direction();
    v.environment = environment;
    if (environment) v.wind = environment->wind_dir;
    return v;
}

f32 ai_simple_t::in_view(const vec3& to) const
{
    return in_view(to, view_direction());
}

f32 ai_simple_t::in_view(const vec3& to, const vec3& view) const
{
    return ai_in_view(to, to.length(), view, ai_narrow_sight(species_index));
}

// A source seen (a decoy) is seen as the brain's sight sees, over the source's own reach.
f32 ai_simple_t::listed_sight(const vec3& point, f32 inner, f32 outer) const
{
    const vec3 to = point - position;
    const f32 d = to.length();
    if (!(d < outer)) return 0.0f;
    // Here d lies between inner and outer, so the divisor is above 0. With inner 10, outer 30 and
    // d 15 the reach is 15 / 20 = 0.75, before the field of view is applied.
    const f32 reach = d <= inner ? 1.0f : ai_clamp01((outer - d) / (outer - inner));
    return reach * in_view(to);
}

f32 ai_simple_t::hearing_factor(const vec3& point, f32 range) const
{
    return ai_hearing((point - position).length(), range);
}

env_processor_t* ai_simple_t::level_environment() const
{
    game_bridge_t* b = bridge();
    return class_cast<env_processor_t>(entity_of(b ? b->get(slot_environment) : nullptr));
}

f32 ai_simple_t::scent_factor(const vec3& point, f32 range) const
{
    // With no range the scent is 0 whatever the wind, so the environment is not looked up.
    return scent_factor(point, range, range > 0.0f ? level_environment() : nullptr);
}

f32 ai_simple_t::scent_factor(const vec3& point, f32 range, env_processor_t* env) const
{
    ai_sense_view_t once;   // lines taken afresh for this point alone
    once.environment = env;
    if (env) once.wind = env->wind_dir;
    return scent_factor(point, range, &once);
}

f32 ai_simple_t::scent_factor(const vec3& point, f32 range, ai_sense_view_t* view) const
{
    const vec3 to = point - position;
    return ai_scent(to, to.length(), range, view);
}

// Takes each wound's bleed from health, then lets the wound heal. With dt 0.5, a bleed of 10 and a
// healing factor of 2, health loses 5, the bleed drops to 9 and the result is 0.09. Healed records
// stay in the array, since draw() still needs their holes.
f32 ai_simple_t::pain_step(f32 dt)
{
    f32 total = 0.0f;
    for (u32 i = 0; i < hit_count_records; ++i) {
        f32& b = hits[i].bleed;
        if (!(b > 0.0f)) continue;
        health -= dt * b;
        b = std::max(0.0f, b - dt * healing_factor);
        total += b;
    }
    // Exactly 0 health is still alive. The dead test keeps a body that goes on bleeding from being
    // killed again at each step.
    if (health < 0.0f && !(state & ai_simple_dead)) kill(true);
    bleed_total = total * 0.01f;
    return bleed_total;
}
