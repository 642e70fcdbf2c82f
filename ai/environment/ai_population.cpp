// The AI environment's population: the animals a mission lists, spawned from their kind's
// script and loaded from their species.
#include <cstdio>
#include <strings.h>

#include "ai/environment/ai_environment.h"
#include "ai/simple/ai_simple.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* simple_script = "/scripts/animals/ai_animal.esc";
constexpr const char* deer_script = "/scripts/animals/ai_deer.esc";
constexpr u8 failed_animal_state = 0x08 | 0x10;   // out of play and bagged: nothing reaches it again
constexpr size_t species_key_size = 512;          // "<species>.<type>", with its terminating zero

// Gives null for a null item and for an item whose entity is not an ai_simple_t. The item's data
// is taken as entity_base_t first, because the run-time check needs a class to start from.
ai_simple_t* simple_of(c_item_t* item)
{
    return item ? dynamic_cast<ai_simple_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

}  // namespace

// A null or unknown kind is reported but still spawns the simple animal, so only a failed clone or
// a refused item returns false. *index is written on success alone, and it relies on the item
// overload appending at the end of the list.
bool ai_environment_t::add_animal(const char* kind, u32* index)
{
    const char* script = simple_script;
    if (kind && strcasecmp(kind, "deer") == 0) {
        script = deer_script;
    } else if (!kind || strcasecmp(kind, "simple") != 0) {
        error("unknown animal type ! falling back to simple");
    }
    game_world_t* world = game_world_of(proc);
    c_item_t* item = world ? world->clone_block(script) : nullptr;
    if (!item) {
        error("cannot spawn/init %s", script);
        return false;
    }
    if (!add_animal(item)) return false;
    *index = animal_count - 1;
    return true;
}

// The count goes down first, so it then names the slot to reset: with 5 animals it becomes 4 and
// animals[4] is released.
void ai_environment_t::drop_last_animal()
{
    if (animal_count == 0) return;
    --animal_count;
    item_ref_reset(&animals[animal_count]);
}

// Works in two passes: every child is spawned and loaded first, and only then do the scripts load,
// when all the surviving animals are in the list. A child that fails is reported and skipped
// without stopping the others.
void ai_environment_t::create_animals(const def_obj_t* animals_section, const def_pool_t* game_def)
{
    if (!animals_section) return;
    const def_obj_t* species = game_def ? game_def->find("species") : nullptr;
    // Animals already in the list stay untouched; the second pass and the final message cover only
    // those from here on.
    const u32 first = animal_count;
    const i32 children = animals_section->count();
    // The child each created animal came from, by its place behind first.
    auto* sources = static_cast<const def_obj_t**>(host->mem_sys_alloc(sizeof(def_obj_t*) * (children > 0 ? children : 1)));
    if (!sources) {
        error("error creating animals");
        return;
    }
    for (i32 i = 0; i < children; ++i) {
        const def_obj_t* child = animals_section->get(i);
        if (!child) {
            error("error creating animals");
            break;
        }
        char key[species_key_size];
        // The child's "type" names the gender object below the species. The "type" read from that
        // gender further down is another value, the kind that add_animal expects.
        std::snprintf(key, sizeof key, "%s.%s", child->get_dvalue("species", ""), child->get_dvalue("type", ""));
        const def_obj_t* gender = species ? species->find(key) : nullptr;
        if (!gender) {
            error("invalid animal species (%s)", key);
            continue;
        }
        const char* kind = gender->get_value("type");
        if (!kind) {
            error("cannot get animal (%s) type", key);
            continue;
        }
        u32 index = 0;
        if (!add_animal(kind, &index)) {
            error("cannot create animal (%s)", key);
            continue;
        }
        c_item_t* item = animals[index];
        auto* entity = static_cast<entity_base_t*>(item->data);
        entity->set_name(child->get_name());
        ai_simple_t* animal = simple_of(item);
        if (!animal || !animal->load_definition(static_cast<i32>(index), child, gender, game_def)) {
            error("cannot initialize animal (%s)!", child->get_name());
            // The state is set before the drop, while the entity is still reached through the
            // list's reference.
            if (animal) animal->state |= failed_animal_state;
            drop_last_animal();
            continue;
        }
        // A dropped animal frees its index for the next child, so places stay dense. With first =
        // 3 and the second of three children failing, children 0 and 2 get indices 3 and 4 and
        // land in sources[0] and sources[1].
        sources[index - first] = child;
    }
    for (u32 i = first; i < animal_count; ++i)
        if (ai_simple_t* animal = simple_of(animals[i])) animal->load_script(sources[i - first]);
    host->mem_sys_free(sources);
    message("%u animals created", animal_count - first);
}
