/*
 * Runs a level's small animals as one entity: it reads the kinds from the game definition, starts
 * animals around the hunter on a timer, updates and draws them, and passes weapon reports and
 * projectile hits on to them. Three lists own the animals: the spawned ones, the ones placed by
 * name, and the spares built ahead, which move to the spawned list when needed. The kinds have to
 * be loaded before the settings, because the settings give each listed kind its frequency. A ray
 * test remembers the nearest animal, and the projectile hit that follows uses that memory.
 */
#include "ai/ambient/ambient_animals_server.h"

#include <cmath>
#include <cstring>

#include "ai/environment/ai_environment.h"
#include "ai/simple/shootable_registry.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"

namespace {

constexpr const char* game_def_path = "/defs/game.def";
constexpr u32 def_flags = 0xa00;             // resource flags of a definition file
constexpr f32 no_hit_distance = 3.37e38f;    // squared units: farther than any hit
constexpr f32 degrees_to_radians = 0.017453292f;
constexpr f32 half_circle = 180.0f;          // degrees a spawn's angle spreads over
// The spread runs from 270 to 450 degrees, so its middle, 360, is the heading itself.
constexpr f32 half_circle_start = 270.0f;    // degrees from the heading where it begins

// Grows a list of pointers to twice its capacity (ambient_first_capacity at first); false, the
// list as it was, when the host has no memory.
template <typename T>
bool grow(T** list, u32* capacity)
{
    // The new part of the block is not initialised, so whoever appends must fill the element.
    // Elements move as raw bytes; animals are held by pointer and keep their address.
    const u32 wanted = *capacity ? *capacity * 2 : ambient_first_capacity;
    void* block = host->mem_sys_realloc(*list, wanted * sizeof(T));
    if (!block) return false;
    *list = static_cast<T*>(block);
    *capacity = wanted;
    return true;
}

}  // namespace

ambient_animals_server_t::ambient_animals_server_t() = default;

// The animals go before the arrays that list them. If destroy(0) ran earlier, the counts are zero
// and game_pool is null, so nothing is deleted or unlocked twice.
ambient_animals_server_t::~ambient_animals_server_t()
{
    delete_animals();
    host->mem_sys_free(kinds);
    host->mem_sys_free(spawned);
    host->mem_sys_free(placed);
    host->mem_sys_free(spares);
    release_game_def();
}

projectile_target_t* ambient_animals_server_t::target_of(void* entity_data)
{
    // The pointer has to pass through entity_base_t: a void pointer carries no type, and the casts
    // adjust the address to the projectile_target_t base. An entity of another class gives null.
    auto* entity = static_cast<entity_base_t*>(entity_data);
    auto* server = entity ? dynamic_cast<ambient_animals_server_t*>(entity) : nullptr;
    return server ? static_cast<projectile_target_t*>(server) : nullptr;
}

i32 ambient_animals_server_t::init(i32 stage)
{
    if (const i32 result = object_e::init(stage)) return result;
    if (stage != -10) return 0;
    // A definition already mapped is kept, so a repeated stage takes no second reference or lock.
    // A failed load is reported but does not fail the stage: game_pool stays null and the kind
    // list then comes out empty.
    if (!game_def) {
        game_def = host->mm_map(game_def_path, def_flags);
        game_pool = game_def ? static_cast<def_pool_t*>(cache_item_lock(game_def)) : nullptr;
        if (!game_pool) error("cannot load %s", game_def_path);
    }
    game_bridge_t* bridge = proc ? game_world_bridge(proc) : nullptr;
    if (ai_environment_t* ai = ai_environment_of(bridge)) (void)ai->register_ambient_server(item);
    shootable_registry_t* registry = shootable_registry_of(bridge ? bridge->get(slot_shootables_manager) : nullptr);
    // The kept handle prevents a second registration and is what destroy needs to take this one
    // back.
    if (registry && item && !shootable) shootable = registry->add(item, &ambient_animals_server_t::target_of);
    return 0;
}

void ambient_animals_server_t::destroy(i32 stage)
{
    if (stage == 0) {
        if (shootable) {
            game_bridge_t* bridge = proc ? game_world_bridge(proc) : nullptr;
            if (shootable_registry_t* registry =
                    shootable_registry_of(bridge ? bridge->get(slot_shootables_manager) : nullptr))
                registry->remove(shootable);
            // The handle is dropped even when the registry can no longer be reached.
            shootable = nullptr;
        }
        delete_animals();
        release_game_def();
    }
    object_e::destroy(stage);
}

void ambient_animals_server_t::release_game_def()
{
    // The lock is given back only if it yielded a pool, and before the reference to the item goes.
    if (game_pool) cache_item_unlock(game_def);
    game_pool = nullptr;
    item_ref_reset(&game_def);
}

// Empties the lists but keeps their arrays and capacities for refilling. The last hit is forgotten
// too, since its index would point into an emptied list.
void ambient_animals_server_t::delete_animals()
{
    for (u32 i = 0; i < spare_count; ++i) host_delete(spares[i]);
    for (u32 i = 0; i < spawned_count; ++i) host_delete(spawned[i]);
    for (u32 i = 0; i < placed_count; ++i) host_delete(placed[i]);
    spare_count = 0;
    spares_made = false;
    spawned_count = 0;
    placed_count = 0;
    last_list = -1;
    last_index = -1;
}

// ---- kinds and settings -----------------------------------------------------------------------

void ambient_animals_server_t::load_animal_list()
{
    load_animal_list(game_pool);
}

void ambient_animals_server_t::load_animal_list(const def_pool_t* pool)
{
    // An animal stores its kind as an index into the list rebuilt here, so no animal may outlive
    // the old list.
    delete_animals();
    kind_count = 0;
    const def_obj_t* list = pool ? pool->find("ambient_animals") : nullptr;
    for (i32 i = 0; list && i < list->count(); ++i)
        if (!add_kind(list->get(i)->get_name())) break;
}

bool ambient_animals_server_t::add_kind(const char* kind_name)
{
    if (kind_count == kind_capacity && !grow(&kinds, &kind_capacity)) {
        error("no memory for %u ambient animal kinds", kind_count + 1);
        return false;
    }
    ambient_kind_t& k = kinds[kind_count++];
    k.frequency = 0.0f;
    std::strncpy(k.name, kind_name ? kind_name : "", sizeof k.name - 1);
    // strncpy writes no terminator when the name fills the space.
    k.name[sizeof k.name - 1] = '\0';
    return true;
}

void ambient_animals_server_t::load_settings(const def_obj_t* settings)
{
    // Without settings the same defaults hold, already in units: 20 m * 50 = 1000 and 5 m * 50 =
    // 250.
    spawn_frequency = settings ? settings->get_real("spawn_frequency_seconds", 100.0f) : 100.0f;
    max_animals = settings ? settings->get_int("max_simultaneous_animals", 10) : 10;
    max_distance = settings ? settings->get_real("spawn_max_distance_from_hunter", 20.0f) * ambient_units_per_metre
                            : 1000.0f;
    min_distance = settings ? settings->get_real("spawn_min_distance_from_hunter", 5.0f) * ambient_units_per_metre
                            : 250.0f;
    expiration = settings ? settings->get_real("expiration_time_seconds", 10800.0f) : 10800.0f;
    // Lets the next loading screen top up the spares for the new maximum and frequencies; spares
    // already made stay and are counted.
    spares_made = false;
    for (u32 i = 0; i < kind_count; ++i) kinds[i].frequency = 0.0f;
    // All frequencies are zero at this point, so choose_kind finds nothing and the timer starts no
    // animals; spawn by name still works.
    if (!settings || settings->count() <= 0) {
        warning("could not find ambient_animal_frequencies in map settings in game def");
        return;
    }
    const def_obj_t* frequencies = settings->find("ambient_animal_frequencies");
    if (!frequencies) return;
    f32 sum = 0.0f;
    for (u32 i = 0; i < kind_count; ++i) {
        kinds[i].frequency = static_cast<f32>(frequencies->get_int(kinds[i].name, 0));
        sum += kinds[i].frequency;
    }
    // Turns the weights into shares of 1: weights 3 and 1 become 0.75 and 0.25. When all are zero,
    // the test avoids a division by zero.
    if (sum > 0.0f)
        for (u32 i = 0; i < kind_count; ++i) kinds[i].frequency /= sum;
}

i32 ambient_animals_server_t::find_kind(const char* kind_name) const
{
    if (!kind_name) return -1;
    for (u32 i = 0; i < kind_count; ++i)
        if (std::strcmp(kinds[i].name, kind_name) == 0) return static_cast<i32>(i);
    return -1;
}

// Walks the running sum of the shares until it exceeds r. With 0.75 and 0.25, r = 0.6 gives kind 0
// and r = 0.8 gives kind 1. The strict comparison keeps a kind of frequency 0 from being chosen at
// r = 0. The result is -1 when the sum never passes r, as when all frequencies are zero.
i32 ambient_animals_server_t::choose_kind(f32 r) const
{
    f32 sum = 0.0f;
    for (u32 i = 0; i < kind_count; ++i) {
        sum += kinds[i].frequency;
        if (sum > r) return static_cast<i32>(i);
    }
    return -1;
}

const def_obj_t* ambient_animals_server_t::kind_definition(u32 kind_index) const
{
    const def_obj_t* list = game_pool ? game_pool->find("ambient_animals") : nullptr;
    return list && kind_index < kind_count ? list->find(kinds[kind_index].name) : nullptr;
}

// ---- animals ----------------------------------------------------------------------------------

ambient_animal_t* ambient_animals_server_t::create_animal(u32 kind_index, ambient_animal_t*** list, u32* capacity,
                                                          u32* count)
{
    // Room is made first, so the append at the end cannot fail with a finished animal in hand.
    if (*count == *capacity && !grow(list, capacity)) {
        error("no memory for %u ambient animals", *count + 1);
        return nullptr;
    }
    auto* animal = host_new<ambient_animal_t>();
    if (!animal) {
        error("no memory for an ambient animal");
        return nullptr;
    }
    // Only a completely created animal enters the list, which then owns it; a failed one is
    // deleted here.
    if (!animal->create(kind_index, kind_definition(kind_index))) {
        host_delete(animal);
        return nullptr;
    }
    (*list)[(*count)++] = animal;
    return animal;
}

ambient_world_t ambient_animals_server_t::services() const
{
    ambient_world_t s;
    game_world_t* world = proc ? game_world_of(proc) : nullptr;
    s.world = world;
    s.physics = world ? world->physics() : nullptr;
    s.ai = ai_environment_of(proc ? game_world_bridge(proc) : nullptr);
    s.expiration = expiration;
    return s;
}

// Animals placed by name do not count towards the maximum and are not reused by the timer. True
// means the animal was made, even if start left it inactive.
bool ambient_animals_server_t::spawn(const vec3& at, const char* kind_name)
{
    const i32 k = find_kind(kind_name);
    if (k < 0) {
        warning("could not spawn ambient animal with name '%s'", kind_name ? kind_name : "");
        return false;
    }
    ambient_animal_t* animal = create_animal(static_cast<u32>(k), &placed, &placed_capacity, &placed_count);
    if (!animal) return false;
    animal->start(at, services());
    return true;
}

vec3 ambient_animals_server_t::spawn_point(const vec3& hunter, f32 heading, f32 r_angle, f32 r_distance) const
{
    // r_angle 0 gives 90 degrees to one side of the heading, 0.5 the heading, 1 the other side.
    // With heading 0, both random values 0.5 and the default distances, the distance is 750 * 0.5
    // + 250 = 625 and the point lies 625 units along +z.
    const f32 angle = (r_angle * half_circle + heading + half_circle_start) * degrees_to_radians;
    const f32 distance = (max_distance - min_distance) * r_distance + min_distance;
    return vec3(hunter.x + distance * std::sin(angle), hunter.y, hunter.z + distance * std::cos(angle));
}

// An expired animal of the chosen kind comes back before a new one is made; at the maximum
// nothing new is made.
void ambient_animals_server_t::spawn_attempt(const vec3& hunter, f32 heading)
{
    // Separate statements fix the order of the draws, which C++ leaves open for function
    // arguments.
    const f32 r_angle = host->sys_rand();
    const f32 r_distance = host->sys_rand();
    const ambient_world_t s = services();
    vec3 point = spawn_point(hunter, heading, r_angle, r_distance);
    vec3 ground, normal;
    // The point has the hunter's height until the probe finds ground; without a hit it keeps that
    // height.
    if (ambient_ground_probe(s.physics, point, &ground, &normal, false)) point = ground;
    const i32 k = choose_kind(host->sys_rand());
    if (k < 0) return;
    for (u32 i = 0; i < spawned_count; ++i) {
        ambient_animal_t* a = spawned[i];
        if (!a->active() && a->kind == static_cast<u32>(k)) {
            a->start(point, s);
            return;
        }
    }
    // Expired animals of other kinds count too, because they stay in the list. A negative maximum
    // becomes 0; cast directly, it would turn into a huge unsigned number.
    if (spawned_count >= static_cast<u32>(max_animals < 0 ? 0 : max_animals)) return;
    ambient_animal_t* made = take_spare(static_cast<u32>(k));
    if (!made) made = create_animal(static_cast<u32>(k), &spawned, &spawned_capacity, &spawned_count);
    if (!made) {
        warning("failed to create an ambient animal");
        return;
    }
    made->start(point, s);
}

// A kind never has more animals alive than the maximum, and expired ones are reused: so the
// spares of a kind, with the spawned ones, are never more than the maximum.
void ambient_animals_server_t::make_spares()
{
    if (spares_made) return;
    spares_made = true;   // once: a kind that cannot be made is reported once, not every frame
    const u32 most = static_cast<u32>(max_animals < 0 ? 0 : max_animals);
    for (u32 k = 0; k < kind_count; ++k) {
        // A kind without frequency is never chosen by the timer, so spares of it would lie idle.
        if (kinds[k].frequency <= 0.0f) continue;
        // With a maximum of 10, 3 spawned and 2 spare animals of the kind, 5 more are made. A
        // failure ends the loop for this kind only.
        u32 have = 0;
        for (u32 i = 0; i < spawned_count; ++i) have += spawned[i]->kind == k ? 1 : 0;
        for (u32 i = 0; i < spare_count; ++i) have += spares[i]->kind == k ? 1 : 0;
        for (; have < most; ++have)
            if (!create_animal(k, &spares, &spare_capacity, &spare_count)) break;   // reported
    }
}

ambient_animal_t* ambient_animals_server_t::take_spare(u32 kind_index)
{
    for (u32 i = spare_count; i-- > 0;) {
        ambient_animal_t* spare = spares[i];
        if (spare->kind != kind_index) continue;
        // Growing comes before the spare leaves its list, so on failure it still has an owner.
        if (spawned_count == spawned_capacity && !grow(&spawned, &spawned_capacity)) return nullptr;
        // The last spare fills the gap, so order is not kept: taking b from a, b, c leaves a, c.
        spares[i] = spares[--spare_count];
        spawned[spawned_count++] = spare;
        return spare;
    }
    return nullptr;
}

void ambient_animals_server_t::handler()
{
    object_e::handler();
    game_world_t* world = proc ? game_world_of(proc) : nullptr;
    const f32 dt = world ? world->frame_time() : 0.0f;
    // The countdown runs even while the switch below is off, so an attempt may come in the first
    // frame after it is turned on.
    spawn_countdown -= dt;
    game_bridge_t* bridge = world ? world->world_bridge() : nullptr;
    // With the switch off the animals are not updated, yet draw does not ask for it and still
    // draws them.
    if (!bridge || !bridge->ambient_switch) return;
    // The loading screen's frames read the spawns' files, which a frame of play would notice.
    if (ui_get_splash()) make_spares();
    vec3 hunter(0.0f, 0.0f, 0.0f);
    f32 heading = 0.0f;
    if (auto* avatar = dynamic_cast<object_e*>(entity_of(bridge->get(slot_avatar)))) {
        hunter = avatar->position;
        heading = avatar->angles.y;
    }
    if (spawn_countdown <= 0.0f) {
        // Set anew rather than added to, so a very long frame leads to one attempt, not several. A
        // failed attempt also waits the full time.
        spawn_countdown = spawn_frequency;
        spawn_attempt(hunter, heading);
    }
    const ambient_world_t s = services();
    for (u32 i = 0; i < spawned_count; ++i) {
        spawned[i]->hunter = hunter;
        spawned[i]->update(dt, s);
    }
    for (u32 i = 0; i < placed_count; ++i) {
        placed[i]->hunter = hunter;
        placed[i]->update(dt, s);
    }
}

void ambient_animals_server_t::draw()
{
    game_world_t* world = proc ? game_world_of(proc) : nullptr;
    if (!world) return;
    for (u32 i = 0; i < spawned_count; ++i) spawned[i]->draw(world);
    for (u32 i = 0; i < placed_count; ++i) placed[i]->draw(world);
}

void ambient_animals_server_t::weapon_report(const vec3& at, f32 noise_level)
{
    for (u32 i = 0; i < spawned_count; ++i) spawned[i]->weapon_report(at, noise_level);
    for (u32 i = 0; i < placed_count; ++i) placed[i]->weapon_report(at, noise_level);
}

// ---- projectile target ------------------------------------------------------------------------

bool ambient_animals_server_t::ray_test(const vec3* from, const vec3* to, part_hit_t*, vec3* point)
{
    // Cleared first, so a miss cannot leave an older animal for projectile_hit.
    last_list = -1;
    last_index = -1;
    if (!from || !to) return false;
    f32 best = no_hit_distance;
    vec3 nearest;
    // The position here is stored in last_list and compared with ambient_spawned_list and
    // ambient_placed_list later, so the order must match those constants.
    ambient_animal_t** lists[2] = {spawned, placed};
    const u32 counts[2] = {spawned_count, placed_count};
    for (i32 l = 0; l < 2; ++l) {
        for (u32 i = 0; i < counts[l]; ++i) {
            vec3 at;
            if (!lists[l][i]->ray_test(*from, *to, &at)) continue;
            const f32 d = (at - *from).length_sq();
            // Squared distances order the hits just as well without a root. On a tie the first one
            // found stays, a spawned animal before a placed one.
            if (d < best) {
                best = d;
                nearest = at;
                last_list = l;
                last_index = static_cast<i32>(i);
            }
        }
    }
    if (last_list < 0) return false;
    if (point) *point = nearest;
    return true;
}

// The animal the last ray test kept is looked up again: the lists may have been emptied (a new
// level's list) or the animal may have expired since, and then the hit is dropped.
void ambient_animals_server_t::projectile_hit(const part_hit_t*, projectile_t*, const vec3*, const vec3*, const vec3*)
{
    // Taken and cleared at once, so one ray test serves at most one hit.
    const i32 list = last_list;
    const i32 index = last_index;
    last_list = -1;
    last_index = -1;
    ambient_animal_t* animal = nullptr;
    if (list == ambient_spawned_list && index >= 0 && static_cast<u32>(index) < spawned_count) animal = spawned[index];
    if (list == ambient_placed_list && index >= 0 && static_cast<u32>(index) < placed_count) animal = placed[index];
    if (animal && animal->active()) animal->projectile_hit();
}
