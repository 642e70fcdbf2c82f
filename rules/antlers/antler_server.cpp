/*
 * Keeps the antler parts read from the game definition and builds, draws, describes and scores
 * antlers with them. Init stage -11 must have mapped and locked the definition before parts can be
 * read. init_parts_cache() then reads a species and gender on first request and returns the same
 * entry afterwards, and create_antler() builds from that entry. Antlers borrow from the entries,
 * so they must be destroyed before release_all() deletes the cache.
 */
#include "rules/antlers/antler_server.h"

#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/antlers/antler.h"
#include "rules/antlers/antler_parts_cache.h"
#include "rules/antlers/antler_score.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* game_def_path = "/defs/game.def";
constexpr u32 def_flags = 0xa00;   // resource flags of a definition file

// Indexed by antler_kind_beam (0) and antler_kind_simple_beam (1), for the message in
// create_antler().
constexpr const char* beam_kind_names[2] = {"beams", "simple beams"};

}  // namespace

// Only -11 does work here; the other two stages are passed to the base class and return its
// result.
const entity_stages_t antler_server_t::init_stages = {3, {-11, -10, 10}};
const entity_stages_t antler_server_t::destroy_stages = {1, {0}};

antler_server_t::~antler_server_t()
{
    release_all();
}

i32 antler_server_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0) return base;
    if (stage != -11) return 0;
    game_bridge_t* bridge = game_world_bridge(proc);
    if (bridge && item) (void)bridge->register_slot(slot_antler_server, item);   // a second is reported there
    // The test keeps a repeated stage -11 from taking a second reference and lock, since
    // release_all() gives back just one of each.
    if (!game_def) {
        game_def = host->mm_map(game_def_path, def_flags);
        // The pool is locked only when the mapping succeeded. A null pool is what
        // init_parts_cache() later tests for and reports.
        game_pool = game_def ? static_cast<def_pool_t*>(cache_item_lock(game_def)) : nullptr;
    }
    return 0;
}

void antler_server_t::destroy(i32 stage)
{
    if (stage == 0) release_all();
    object_e::destroy(stage);
}

// Runs from destroy stage 0 and again from the destructor. Each pointer and count is cleared after
// release, so the second run finds nothing to do.
void antler_server_t::release_all()
{
    for (u32 i = 0; i < cache_count; ++i) delete cache[i];
    if (cache) host->mem_sys_free(cache);
    cache = nullptr;
    cache_count = 0;
    cache_capacity = 0;
    // The unlock needs the item, so it comes before the reference to it is dropped.
    if (game_pool) cache_item_unlock(game_def);
    game_pool = nullptr;
    item_ref_reset(&game_def);
}

bool antler_server_t::append_entry(antler_parts_cache_t* entry)
{
    if (cache_count == cache_capacity) {
        // Room grows 3, 6, 12 and so on. The list holds pointers, so moving it leaves the entries
        // where they are and the antlers' borrowed pointers stay valid.
        const u32 grown = cache_capacity ? cache_capacity * 2 : antler_cache_initial;
        void* block = host->mem_sys_realloc(cache, grown * sizeof(antler_parts_cache_t*));
        // The members change only after this test, so a failed growth keeps the old list and its
        // capacity. The entry then still belongs to the caller.
        if (!block) {
            error("no memory for %u antler parts caches", grown);
            return false;
        }
        cache = static_cast<antler_parts_cache_t**>(block);
        cache_capacity = grown;
    }
    cache[cache_count++] = entry;
    return true;
}

antler_parts_cache_t* antler_server_t::init_parts_cache(const char* species, const char* gender)
{
    if (!game_pool) {
        error("init_parts_cache() called but game.def not loaded");
        return nullptr;
    }
    // Null keys become empty strings because they are formatted into the path and compared below.
    species = species ? species : "";
    gender = gender ? gender : "";
    char path[antler_parts_path_size];
    std::snprintf(path, sizeof path, "species.%s.%s.antler_parts", species, gender);
    // Looked up before the cache is searched, so a pair of keys without its own definition object
    // is refused even if its cut keys would match an entry.
    const def_obj_t* parts = static_cast<const def_pool_t*>(game_pool)->find(path);
    if (!parts) {
        error("There are no antler parts in game.def for species \"%s\" gender \"%s\"", species, gender);
        return nullptr;
    }
    for (u32 i = 0; i < cache_count; ++i)
        if (cache[i]->matches(species, gender)) return cache[i];
    auto* entry = new antler_parts_cache_t(species, gender);
    if (!entry) {
        error("no memory for the antler parts of species \"%s\" gender \"%s\"", species, gender);
        return nullptr;
    }
    // Appending comes last: an entry in the list is always complete, and one that fails any of
    // these tests is deleted here while nothing else points to it. Since it is not kept, the next
    // request reads the definition again.
    if (!entry->read(parts) || entry->part_total() == 0 || !append_entry(entry)) {
        delete entry;
        return nullptr;
    }
    return entry;
}

u32 antler_server_t::beam_choice_count(const char* species, const char* gender)
{
    // Asking for the count loads the parts if this species and gender has not been read yet.
    const antler_parts_cache_t* entry = init_parts_cache(species, gender);
    return entry ? entry->part_counts[antler_kind_beam] + entry->part_counts[antler_kind_simple_beam] : 0;
}

antler_t* antler_server_t::create_antler(const char* species, const char* gender, u32 side, u32 seed,
                                         u32 main_beam_index, f32 typicality, f32 atypicality, const vec3& scale,
                                         const vec3& rotation)
{
    const antler_parts_cache_t* entry = init_parts_cache(species, gender);
    if (!entry) {
        error("can't create antler because parts-cache for species \"%s\" gender \"%s\" could not be loaded",
              species ? species : "", gender ? gender : "");
        return nullptr;
    }
    if (side >= antler_side_count) {
        error("can't create antler on side %u: only 0 (left) and 1 (right) exist", side);
        return nullptr;
    }
    // The score kind decides which list the index refers to: an entry scored "simple" with 2
    // simple beams accepts 0 and 1, however many measured beams it has.
    const u32 kind = entry->score_kind == antler_score_simple ? antler_kind_simple_beam : antler_kind_beam;
    if (main_beam_index >= entry->part_counts[kind]) {
        error("can't create antler because main_beam_index %u is not below the %u %s of species \"%s\" gender \"%s\"",
              main_beam_index, entry->part_counts[kind], beam_kind_names[kind], entry->species, entry->gender);
        return nullptr;
    }
    auto* antler = new antler_t(side, seed, main_beam_index, typicality, atypicality, scale, rotation, entry);
    if (!antler) {
        error("no memory for an antler of species \"%s\" gender \"%s\"", entry->species, entry->gender);
        return nullptr;
    }
    // The constructor only takes the values; build() can run out of memory, and the unfinished
    // antler is then deleted so the caller gets either a complete one or null.
    if (!antler->build()) {   // reported where the memory ran out
        delete antler;
        return nullptr;
    }
    return antler;
}

antler_t* antler_server_t::create_from_description(const def_obj_t* animal, const def_obj_t* description, u32 side)
{
    if (!animal || !description) return nullptr;
    vec3 rotation;
    vec3 scale;
    (void)description->get_point("rotation", &rotation.x);
    (void)description->get_point("scale", &scale.x);
    const f32 atypicality = description->get_real("atypicality");
    const f32 typicality = description->get_real("typicality");
    // A negative index wraps to a huge value, -1 to 4294967295, and create_antler() refuses it as
    // not below the beam count.
    const auto main_beam_index = static_cast<u32>(description->get_int("main_beam_index"));
    const auto seed = static_cast<u32>(description->get_int("seed"));
    return create_antler(animal->get_dvalue("species", ""), animal->get_dvalue("type", ""), side, seed,
                         main_beam_index, typicality, atypicality, scale, rotation);
}

void antler_server_t::destroy_antler(antler_t* antler)
{
    delete antler;
}

void antler_server_t::draw_antler(const antler_t* antler, game_world_t* world)
{
    if (antler) antler->draw(world);
}

bool antler_server_t::write_antler_description(const antler_t* antler, def_obj_t* out)
{
    // A null antler gives false and leaves out untouched.
    return antler && antler->write_description(out);
}

antler_score_t* antler_server_t::measure_pair(const antler_t* left, const antler_t* right, const mat4& left_matrix,
                                              const mat4& right_matrix, const vec3& animal_scale)
{
    // The constructor does all the measuring, so the antlers are not needed once this returns. The
    // caller owns the score and gives it back through destroy_score().
    auto* score = new antler_score_t(left, right, left_matrix, right_matrix, animal_scale);
    if (!score) error("no memory for an antler score");
    return score;
}

void antler_server_t::write_score(const antler_score_t* score, def_obj_t* record)
{
    if (score) score->write_score(record);
}

f32 antler_server_t::score_total(const antler_score_t* score) const
{
    // A null score, as measure_pair() returns without memory, counts as 0.
    return score ? score->total : 0.0f;
}

void antler_server_t::destroy_score(antler_score_t* score)
{
    delete score;
}
