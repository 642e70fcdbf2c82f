/*
 * Keeps the list of a world's animals and passes events, smells and sights on to them. Five
 * parallel arrays share one index per animal; add_animal grows them together and release_all frees
 * them together. The handler waits for the avatar, starts the animals once, and from then on fades
 * the stimulus sources, delivers weapon reports when their sound arrives and gives two list
 * entries a movement step per call. Queries such as evaluate_sources and steer_clear work on one
 * animal by its index and read the shared sources and neighbours. The object holds references on
 * its animals and on the ambient server until release_all.
 */
#include "ai/environment/ai_environment.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "ai/ambient/ambient_animals_server.h"
#include "ai/body/animal.h"
#include "ai/simple/ai_simple.h"
#include "module/base/cache_item.h"
#include "module/base/class_cast.h"
#include "module/base/entity_debug.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vtimer.h"

namespace {

constexpr u32 source_block_records = 16;   // the source list grows by this many records at a time

// The item's data is taken as an entity without a check, so only items that carry an entity may be
// passed. Null goes through as null, which lets callers put the result straight into a
// dynamic_cast.
entity_base_t* entity_of(c_item_t* item)
{
    return item ? static_cast<entity_base_t*>(item->data) : nullptr;
}

// Both ends count as inside; a NaN fails both comparisons and is outside.
bool in_range(f32 value, f32 low, f32 high)
{
    return value >= low && value <= high;
}

f32 clamp01(f32 value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

}  // namespace

// Two stages, -11 and 0. The work of this class is done at -11; at 0 only the base class's init
// runs.
const entity_stages_t ai_environment_t::init_stages = {2, {-11, 0}};

ai_environment_t::ai_environment_t()
{
    // A list without its pool refuses every append, which add_source reports.
    (void)sources.init_mm(sizeof(stimulus_published_t), source_block_records, &source_pool);
}

ai_environment_t::~ai_environment_t()
{
    release_all();
}

intptr_t ai_environment_t::mem_move(intptr_t delta)
{
    // The list holds the address of source_pool, which is a member of this object, so the address
    // has to be given again when the object's memory moves.
    sources.relocate_pool(&source_pool);
    return delta;
}

i32 ai_environment_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    // A non-zero result of the base class is passed on before the environment is entered in its
    // slot.
    if (base != 0) return base;
    if (stage == -11) {
        game_bridge_t* bridge = game_world_bridge(proc);
        // The slot is what ai_environment_of looks the object up by, so the environment cannot be
        // found that way before this stage has run.
        if (bridge && item) (void)bridge->register_slot(slot_ai_environment, item);
        next_source_id = 0;
        started = 0;
    }
    return 0;
}

void ai_environment_t::destroy(i32 stage)
{
    // Runs before the base class is torn down. The destructor calls release_all again and then
    // finds null pointers, zero counts and an empty source list.
    release_all();
    object_e::destroy(stage);
}

void ai_environment_t::release_all()
{
    // The records go with the pool: no animal keeps a pointer into it.
    if (trophies) {
        // This has to come before the animal references are dropped, because the bodies are
        // reached through the list.
        for (u32 i = 0; i < animal_count; ++i)
            if (auto* body = dynamic_cast<animal_t*>(entity_of(animals[i]))) body->trophy = nullptr;
        delete trophies;
        trophies = nullptr;
    }
    for (u32 i = 0; i < animal_count; ++i) item_ref_reset(&animals[i]);
    if (animals) host->mem_sys_free(animals);
    if (reports) host->mem_sys_free(reports);
    if (listed) host->mem_sys_free(listed);
    if (simples) host->mem_sys_free(simples);
    if (sensed) host->mem_sys_free(sensed);
    animals = nullptr;
    reports = nullptr;
    listed = nullptr;
    simples = nullptr;
    sensed = nullptr;
    sensed_time = -1.0;
    animal_count = 0;
    animal_capacity = 0;
    // The owners are released while the records still exist; remove_all only empties the list, and
    // the references would stay counted after it.
    for (void* at = sources.first(); at; at = sources.next(at))
        item_ref_reset(&static_cast<stimulus_published_t*>(at)->owner);
    sources.remove_all();
    item_ref_reset(&ambient_server);
    areas.clear();
    script_points.clear();
    release_navigation();
}

void ai_environment_t::handler()
{
    object_e::handler();
    if (!started) {
        game_bridge_t* bridge = game_world_bridge(proc);
        // Until the avatar is in its slot nothing below runs: no source fades, no report is
        // delivered and no animal moves. The flag then makes start_animals run a single time, for
        // the animals listed at that moment.
        if (!bridge || !bridge->get(slot_avatar)) return;
        started = 1;
        start_animals();
    }
    game_world_t* world = game_world_of(proc);
    // Without a world the step is 0, so fading and report times stand still.
    const f32 dt = world ? world->frame_time() : 0.0f;
    fade_sources(dt);
    deliver_reports(dt);
    staggered_turns();
}

void ai_environment_t::start_animals()
{
    for (u32 i = 0; i < animal_count; ++i)
        if (ai_listed_animal_t* a = animal(i)) a->listed_start();
}

// Two animals a frame get their movement decision, so each gets it once every count / 2 frames.
void ai_environment_t::staggered_turns()
{
    // The modulo below needs a count above 0. With a single animal both passes pick it, and with
    // ten each one's turn comes round every fifth call.
    if (animal_count == 0) return;
    for (i32 n = 0; n < 2; ++n) {
        turn = (turn + 1) % animal_count;
        if (ai_listed_animal_t* a = animal(turn)) a->listed_move_step();
    }
}

def_obj_t* ai_environment_t::get_trophy_object(const char* name)
{
    // The pool is made on the first request. A record that was added belongs to the pool and dies
    // with it in release_all, so a caller must not delete it; a record the pool refuses is deleted
    // here and null is returned.
    if (!trophies) {
        trophies = new def_pool_t;
        if (!trophies) {
            error("cannot make the trophy pool");
            return nullptr;
        }
    }
    def_obj_t* record = def_pool_t::new_object(name);
    if (!record) return nullptr;
    if (!trophies->add_object(record)) {
        delete record;
        return nullptr;
    }
    return record;
}

// ---- Animal list ---------------------------------------------------------------------------------

// The records are a cache of what the animals hold: filling them changes nothing a caller sees.
const ai_sensed_t* ai_environment_t::sensed_at(f64 now) const
{
    // There is no array before the first add_animal, and callers get null then.
    if (!sensed) return nullptr;
    // The records are filled once per time stamp, and further calls with the same time get the
    // same array. A negative time refills on each call. Entries that are not simple animals get an
    // empty record, which keeps the indices in step with the list.
    if (now < 0.0 || now != sensed_time) {
        for (u32 i = 0; i < animal_count; ++i) sensed[i] = simples[i] ? simples[i]->sensed_record() : ai_sensed_t{};
        sensed_time = now;
    }
    return sensed;
}

bool ai_environment_t::add_animal(c_item_t* animal)
{
    if (!animal) return false;
    if (animal_count == animal_capacity) {
        const u32 capacity = animal_capacity + ai_animal_block;
        // All five arrays are allocated before an old one is touched. If one allocation fails, the
        // new blocks that did succeed are freed and the list stays as it was.
        auto* grown = static_cast<c_item_t**>(host->mem_sys_alloc(sizeof(c_item_t*) * capacity));
        auto* grown_reports = static_cast<ai_report_t*>(host->mem_sys_alloc(sizeof(ai_report_t) * capacity));
        auto* grown_listed = static_cast<ai_listed_animal_t**>(host->mem_sys_alloc(sizeof(ai_listed_animal_t*) * capacity));
        auto* grown_simples = static_cast<ai_simple_t**>(host->mem_sys_alloc(sizeof(ai_simple_t*) * capacity));
        auto* grown_sensed = static_cast<ai_sensed_t*>(host->mem_sys_alloc(sizeof(ai_sensed_t) * capacity));
        if (!grown || !grown_reports || !grown_listed || !grown_simples || !grown_sensed) {
            for (void* block : {static_cast<void*>(grown), static_cast<void*>(grown_reports),
                                static_cast<void*>(grown_listed), static_cast<void*>(grown_simples),
                                static_cast<void*>(grown_sensed)})
                if (block) host->mem_sys_free(block);
            error("cannot grow the animal list to %u animals", capacity);
            return false;
        }
        // With an empty list the old arrays may still be null, so the copy is skipped.
        if (animal_count) {
            std::memcpy(grown, animals, sizeof(c_item_t*) * animal_count);
            std::memcpy(grown_reports, reports, sizeof(ai_report_t) * animal_count);
            std::memcpy(grown_listed, listed, sizeof(ai_listed_animal_t*) * animal_count);
            std::memcpy(grown_simples, simples, sizeof(ai_simple_t*) * animal_count);
            std::memcpy(static_cast<void*>(grown_sensed), sensed, sizeof(ai_sensed_t) * animal_count);
        }
        if (animals) host->mem_sys_free(animals);
        if (reports) host->mem_sys_free(reports);
        if (listed) host->mem_sys_free(listed);
        if (simples) host->mem_sys_free(simples);
        if (sensed) host->mem_sys_free(sensed);
        animals = grown;
        reports = grown_reports;
        listed = grown_listed;
        simples = grown_simples;
        sensed = grown_sensed;
        animal_capacity = capacity;
    }
    reports[animal_count] = ai_report_t{0.0f, -ai_no_distance};   // has heard no report
    entity_base_t* entity = entity_of(animal);
    // The casts are made once here and their results kept by index. An entity of another class
    // leaves null, which is why the loops over the list test the pointer.
    listed[animal_count] = dynamic_cast<ai_listed_animal_t*>(entity);
    simples[animal_count] = dynamic_cast<ai_simple_t*>(entity);
    sensed[animal_count] = ai_sensed_t{};
    sensed_time = -1.0;   // the new animal is sensed from the next sense on
    animals[animal_count++] = animal;
    // The list holds its own reference on the animal, given up in release_all.
    host->ci_inc_refs(animal);
    return true;
}

u32 ai_environment_t::find_animal(const char* name) const
{
    // The first animal with the name wins. A null name matches nothing and gives ai_no_index.
    for (u32 i = 0; i < animal_count; ++i)
        if (name && entity_name_is(entity_of(animals[i]), name)) return i;
    return ai_no_index;
}

bool ai_environment_t::find_nearest_downed(const vec3& point, vec3* position, i32* index) const
{
    f32 best = ai_no_distance;
    i32 found = -1;
    vec3 at;
    for (u32 i = 0; i < animal_count; ++i) {
        const ai_listed_animal_t* a = animal(i);
        if (!a) continue;
        const u32 state = a->listed_state();
        // Animals that are down but already bagged are passed over.
        if (!(state & ai_state_downed) || (state & ai_state_bagged)) continue;
        const vec3 p = a->listed_position();
        const f32 d = (p - point).length_sq();
        // Squared distances are enough for the comparison and save the root. With equal distances
        // the earlier animal stays. Both outputs are optional and are left alone when none is
        // found.
        if (d < best) {
            best = d;
            found = static_cast<i32>(i);
            at = p;
        }
    }
    if (found < 0) return false;
    if (position) *position = at;
    if (index) *index = found;
    return true;
}

c_item_t* ai_environment_t::pick_animal_near(const vec3& point)
{
    f32 best = ai_no_distance;
    c_item_t* chosen = nullptr;
    for (u32 i = 0; i < animal_count; ++i) {
        const ai_listed_animal_t* a = animal(i);
        if (!a) continue;
        const f32 d = (a->listed_position() - point).length();
        // Until an animal nearer than ai_glimpse_far turns up, the nearest so far is kept. After
        // that, a farther one cannot replace it.
        if (best >= ai_glimpse_far || d >= ai_glimpse_far) {
            if (d < best) {
                best = d;
                chosen = animals[i];
            }
        } else if (host->sys_rand() > 0.5f) {
            best = d < best ? d : best;
            chosen = animals[i];
        }
    }
    return chosen;
}

i32 ai_environment_t::list_in_box(const vec3& min, const vec3& max, ai_box_entry_t* entries, i32 capacity) const
{
    const vec3 margin(ai_box_margin, ai_box_margin, ai_box_margin);
    const vec3 low = min - margin, high = max + margin;
    i32 count = 0;
    for (u32 i = 0; i < animal_count; ++i) {
        const ai_listed_animal_t* a = animal(i);
        if (!a || !(a->listed_state() & (ai_state_listed | ai_state_downed))) continue;
        const vec3 p = a->listed_position();
        if (!in_range(p.x, low.x, high.x) || !in_range(p.y, low.y, high.y) || !in_range(p.z, low.z, high.z)) continue;
        // A negative result tells the caller that the list was cut short. With room for 4 and 6
        // animals in the box, 4 entries are filled and -4 comes back.
        if (count >= capacity) return -count;
        entries[count++] = ai_box_entry_t{p, i, a->listed_grass_radius()};
    }
    return count;
}

i32 ai_environment_t::grass_discs(const vec3& min, const vec3& max, vec4* out, i32 capacity) const
{
    ai_box_entry_t entries[ai_grass_disc_limit];
    // The local array caps the request, so at most ai_grass_disc_limit discs are written even if
    // the caller has more room. The sign of the result is handed on, so a cut list can be told
    // from a complete one.
    const i32 found = list_in_box(min, max, entries, std::min(capacity, ai_grass_disc_limit));
    const i32 count = found < 0 ? -found : found;
    for (i32 i = 0; i < count; ++i)
        out[i] = vec4(entries[i].position.x, entries[i].position.y, entries[i].position.z, entries[i].grass_radius);
    return found;
}

// ---- Events --------------------------------------------------------------------------------------

void ai_environment_t::notify_all(i32 code, const void* data)
{
    for (u32 i = 0; i < animal_count; ++i)
        if (ai_listed_animal_t* a = animal(i)) a->notify(code, data);
}

void ai_environment_t::weapon_report(const vec3& position, f32 noise_level)
{
    game_world_t* world = game_world_of(proc);
    const vtimer_t* clock = world ? world->world_timer() : nullptr;
    // There is room for one report only: a new one replaces the position, level and start time,
    // and the count of waiting animals starts over.
    report_position = position;
    report_level = noise_level;
    report_time = clock ? clock->get_time() : report_time + report_elapsed;
    report_elapsed = 0.0f;
    pending_reports = 0;
    for (u32 i = 0; i < animal_count; ++i) {
        const ai_listed_animal_t* a = animal(i);
        // A null entry counts as distance 0 and so as waiting. deliver_reports later ticks it off
        // without notifying anyone, which keeps pending_reports in balance.
        const f32 d = a ? (a->listed_position() - position).length() : 0.0f;
        if (d < ai_report_range) {
            reports[i].arrival = d * ai_sound_seconds_per_unit + report_time;
            ++pending_reports;
        } else {
            // An animal out of range is marked as if it had been served, so deliver_reports passes
            // it over.
            reports[i].delivered = report_time;
        }
    }
    // The ambient animals hear the report at once through their server.
    if (auto* server = dynamic_cast<ambient_animals_server_t*>(entity_of(ambient_server)))
        server->weapon_report(position, noise_level);
}

void ai_environment_t::deliver_reports(f32 dt)
{
    if (pending_reports < 1) return;
    report_elapsed += dt;
    const f32 cutoff = report_time + report_elapsed;
    const ai_noise_event_t event{&report_position, report_level, 0};
    for (u32 i = 0; i < animal_count; ++i) {
        ai_report_t& r = reports[i];
        // An animal is due when it has not been served since the shot and the sound has reached
        // it. For a shot at 50 s and an arrival at 50.8 s, the event goes out on the first call
        // where the summed steps exceed 0.8 s. Setting delivered to the report's time prevents a
        // second delivery.
        if (!(r.delivered < report_time) || !(r.arrival < cutoff)) continue;
        if (ai_listed_animal_t* a = animal(i)) a->notify(ai_event_noise, &event);
        r.delivered = report_time;
        --pending_reports;
    }
}

void ai_environment_t::broadcast_noise(const vec3& position, f32 loudness)
{
    // Unlike a weapon report this reaches the animals at once, whatever their distance. The event
    // points at the caller's position and lives on the stack, so a receiver must not keep the
    // pointer.
    const ai_noise_event_t event{&position, loudness, 0};
    notify_all(ai_event_noise, &event);
}

bool ai_environment_t::hunter_position(vec3* out) const
{
    game_bridge_t* bridge = game_world_bridge(proc);
    const auto* avatar = dynamic_cast<const object_e*>(entity_of(bridge ? bridge->get(slot_avatar) : nullptr));
    // Without an avatar the output is left untouched, so a caller has to test the result or set a
    // default first.
    if (!avatar) return false;
    *out = avatar->position;
    return true;
}

void ai_environment_t::broadcast_attractor(c_item_t* attractor, stimulus_accessor_fn accessor)
{
    // The attractor's place is the hunter's position; without an avatar the origin is sent
    // instead.
    vec3 at(0.0f, 0.0f, 0.0f);
    (void)hunter_position(&at);
    const ai_attractor_event_t event{&at, attractor, accessor};
    notify_all(ai_event_attractor, &event);
}

bool ai_environment_t::notify_animal(c_item_t* item, i32 code, const void* data)
{
    // The item need not be in the list, it only has to be a listed animal by class; for anything
    // else nothing is sent and the result is false.
    ai_listed_animal_t* a = dynamic_cast<ai_listed_animal_t*>(entity_of(item));
    if (!a) return false;
    a->notify(code, data);
    return true;
}

void ai_environment_t::alert_herd(c_item_t* item, f32 first, f32 second)
{
    const ai_listed_animal_t* alerting = dynamic_cast<ai_listed_animal_t*>(entity_of(item));
    if (!alerting) return;
    const vec3 at = alerting->listed_position();
    const ai_herd_event_t event{&at, first, second};
    // The alert travels one step up and one step down. If a follower raises it, its leader hears
    // it but the leader's other followers do not; if the leader raises it, all its listed
    // followers do.
    if (c_item_t* leader = alerting->listed_leader()) (void)notify_animal(leader, ai_event_herd_alert, &event);
    for (u32 i = 0; i < animal_count; ++i) {
        ai_listed_animal_t* a = animal(i);
        if (a && a->listed_leader() == item) a->notify(ai_event_herd_alert, &event);
    }
}

void ai_environment_t::set_dangerous_animals(u8 on)
{
    // Animals are told only when the setting changes, so repeated calls cost nothing.
    if (on == dangerous_animals) return;
    dangerous_animals = on;
    for (u32 i = 0; i < animal_count; ++i)
        if (ai_listed_animal_t* a = animal(i)) a->set_listed_dangerous(on);
}

// ---- Stimulus sources ------------------------------------------------------------------------------

bool ai_environment_t::add_source(const stimulus_published_t& source)
{
    auto* copy = static_cast<stimulus_published_t*>(sources.append());
    if (!copy) {
        error("cannot publish stimulus source %u", source.id);
        return false;
    }
    *copy = source;
    return true;
}

void ai_environment_t::remove_sources(u32 id)
{
    // All records with the id are removed, not just the first. The loop moves on to the next
    // record before it removes the current one, whose link is no longer usable afterwards.
    for (void* at = sources.first(); at;) {
        auto* s = static_cast<stimulus_published_t*>(at);
        at = sources.next(at);
        if (s->id != id) continue;
        item_ref_reset(&s->owner);
        sources.remove(s);
    }
}

void ai_environment_t::fade_sources(f32 dt)
{
    for (void* at = sources.first(); at;) {
        auto* s = static_cast<stimulus_published_t*>(at);
        at = sources.next(at);
        // Sources without the fading bit keep their strength until remove_sources takes them out.
        if (!(s->state & stimulus_published_fading)) continue;
        s->remaining -= dt;
        if (s->remaining < 0.0f) {
            item_ref_reset(&s->owner);
            sources.remove(s);
        } else {
            // The strength falls in a straight line with the time left: a start strength of 0.8
            // and a fade time of 4 s give 0.2 when 1 s remains. It is computed from the start
            // value each time, so rounding errors do not add up.
            s->strength = s->remaining / s->fade_time * s->start_strength;
        }
    }
}

stimulus_source_t* ai_environment_t::published_source(const c_item_t* owner) const
{
    if (!owner) return nullptr;
    for (void* at = sources.first(); at; at = sources.next(at)) {
        const auto* s = static_cast<const stimulus_published_t*>(at);
        // Records of the owner without an accessor are skipped, and the first one that has an
        // accessor decides the result.
        if (s->owner == owner && s->accessor) return s->accessor(entity_of(s->owner));
    }
    return nullptr;
}

bool ai_environment_t::evaluate_sources(u32 index, stimulus_pull_t* out)
{
    *out = stimulus_pull_t{};
    ai_listed_animal_t* a = animal(index);
    if (!a) return false;
    vec3 hunter;
    bool hunter_read = false, hunter_found = false;
    for (void* at = sources.first(); at; at = sources.next(at)) {
        const auto* s = static_cast<const stimulus_published_t*>(at);
        // The animal's own match record is used when it has one for this id, so the matching
        // result is kept between calls. Otherwise the local record serves and the match is worked
        // out anew.
        stimulus_match_t fresh{};
        stimulus_match_t* m = a->listed_match(s->id);
        if (!m) m = &fresh;
        if (!(m->state & stimulus_match_evaluated)) {
            const stimulus_source_t* source = s->accessor ? s->accessor(entity_of(s->owner)) : nullptr;
            if (source) {
                (void)source->match(a->listed_species(), a->listed_gender(), m);
            } else {
                *m = stimulus_match_t{};
                // A source that cannot be reached is marked as evaluated but not as applying, so a
                // kept record does not ask for it again.
                m->state = stimulus_match_evaluated;
            }
        }
        if (!(m->state & stimulus_match_applies)) continue;
        vec3 position = s->position;
        if (s->state & stimulus_published_attached) {
            // The hunter's position is looked up at most once per call, and only when an attached
            // source needs it. Without an avatar such sources are left out.
            if (!hunter_read) {
                hunter_found = hunter_position(&hunter);
                hunter_read = true;
            }
            if (!hunter_found) continue;
            position = hunter;
        }
        // The low two bits of the kind hold the sense. Sight gets half the range as well as the
        // full range, while smell gets the full range alone.
        const f32 sensed = (s->kind & 3u) == stimulus_visual ? a->listed_sight(position, s->effect_range * 0.5f, s->effect_range)
                                                             : a->listed_smell(position, s->effect_range);
        const f32 strength = sensed * s->strength;
        const bool has[2] = {m->has_food != 0, m->has_sexual != 0};
        const f32 weight[2] = {m->food, m->sexual};
        // Index 0 is food and 1 sexual. The weights of all sources add up, but the position is
        // that of the strongest one: food pulls of 0.3 and 0.5 give a sum of 0.8 at the second
        // source's place. A source that applies counts as found even when its pull is 0.
        for (i32 k = 0; k < 2; ++k) {
            if (!has[k]) continue;
            const f32 w = strength * weight[k];
            if (!out->found[k]) {
                out->found[k] = true;
                out->strongest[k] = w;
                out->sum[k] = w;
                out->position[k] = position;
            } else {
                out->sum[k] += w;
                if (w > out->strongest[k]) {
                    out->strongest[k] = w;
                    out->position[k] = position;
                }
            }
        }
    }
    return out->found[0] || out->found[1];
}

// Steers away from the nearest other animal or listed obstacle within reach: the direction is
// turned by up to ai_steer_angle degrees, less the farther the neighbour stands, to the side the
// neighbour is not on.
void ai_environment_t::steer_clear(u32 index)
{
    ai_listed_animal_t* self = animal(index);
    if (!self) return;
    ai_steer_t steer{};
    // When the animal gives no steering data the search is skipped, but the movement update at the
    // end still runs.
    if (self->listed_steer(&steer)) {
        const vec3 own = self->listed_position();
        f32 best = ai_no_distance;
        vec3 nearest;
        bool found = false;
        for (u32 i = 0; i < animal_count; ++i) {
            const ai_listed_animal_t* other = i == index ? nullptr : animal(i);
            if (!other) continue;
            // A herd's animals are simple ones, whose place is read without a virtual call.
            const ai_simple_t* simple = simple_animal(i);
            const vec3 p = simple ? simple->listed_position() : other->listed_position();
            const f32 d2 = (p - own).length_sq();
            if (d2 < ai_neighbour_reach_sq && d2 < best) {
                best = d2;
                nearest = p;
                found = true;
            }
        }
        // Obstacles compete with the nearest animal found above, so the animal is turned away from
        // one neighbour only.
        if (game_bridge_t* bridge = game_world_bridge(proc)) {
            for (const vptrlist_node_t* n = bridge->obstacles.first(); n; n = n->next) {
                const auto* o = static_cast<const bridge_obstacle_t*>(n->data);
                if (!o || !o->obstacle) continue;
                const f32 d2 = (o->position - own).length_sq();
                if (d2 <= ai_neighbour_reach_sq && d2 < best) {
                    best = d2;
                    nearest = o->position;
                    found = true;
                }
            }
        }
        if (found) turn_from(nearest - own, &steer, self);
    }
    self->listed_movement_update();
}

void ai_environment_t::turn_from(const vec3& offset, ai_steer_t* steer, ai_listed_animal_t* self)
{
    const f32 d = offset.length();
    // A neighbour behind the heading matters only when it is closer than ai_neighbour_close.
    if (offset.dot(steer->heading) < 0.0f && d >= ai_neighbour_close) return;
    const f32 c1 = offset.cross(steer->direction).y;
    // The angle shrinks with the square of this factor: at 500 units it is 0.5, which leaves a
    // quarter of ai_steer_angle.
    const f32 fall = 1.0f - d * 0.001f;
    const f32 angle = fall * fall * ai_steer_angle;
    // The turn carries the neighbour's bearing away from the direction: with c1 > 0 the
    // neighbour stands to the right of it, and a clockwise turn (negative about +y, tolv/vmath.h)
    // moves the bearing further right. The new direction passes the neighbour by the angle.
    quat_t q;
    q.set(vec3(0.0f, 1.0f, 0.0f), c1 > 0.0f ? -angle : angle);
    vec3 turned = q.rotate(offset);
    const f32 c2 = turned.cross(steer->direction).y;
    if ((c2 < 0.0f) == (c1 > 0.0f)) return;
    (void)turned.normalize();
    steer->direction = turned;
    // The push is 1 up to ai_neighbour_close and falls to 0 over the next 600 units, so 300 units
    // beyond it gives 0.5. The larger of this and the present avoidance is kept, so this step
    // never lowers a value within 0 to 1.
    const f32 push = clamp01(1.0f - (d - ai_neighbour_close) * 0.0016666667f);
    steer->avoidance = clamp01(steer->avoidance > push ? steer->avoidance : push);
    self->set_listed_steer(*steer);
}

// ---- Areas and script points ------------------------------------------------------------------

bool ai_environment_t::load_areas(const char* path)
{
    char reason[ai_area_reason_size];
    // A failed load leaves no areas at all, because the old ones are cleared before the file is
    // opened.
    if (!areas.load(path, reason, sizeof reason)) {
        error("cannot load ai_areas file (%s) (%s)", path, reason);
        return false;
    }
    message("%u areas loaded from %s", areas.count, path);
    return true;
}

bool ai_environment_t::load_script_points(const def_obj_t* section)
{
    return script_points.load(section);
}

bool ai_environment_t::register_ambient_server(c_item_t* server)
{
    if (!server) return false;
    // The first server stays registered and a second is refused. Its reference is held until
    // release_all, and weapon_report passes shots on to it.
    if (ambient_server) {
        error("ambient_animals_server already registered");
        return false;
    }
    ambient_server = server;
    host->ci_inc_refs(server);
    return true;
}

ai_environment_t* ai_environment_of(game_bridge_t* bridge)
{
    return class_cast<ai_environment_t>(entity_of(bridge ? bridge->get(slot_ai_environment) : nullptr));
}
