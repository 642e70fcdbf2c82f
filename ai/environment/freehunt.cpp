/*
 * Generates the animals of a free hunt as mission objects in the request's output, with the
 * species and type values that ai_environment_t::create_animals looks up. spawn_freehunt settles
 * the random source and run does the rest: it reads a count per species entry, scales the counts
 * down if their sum is over the limit, sorts the candidate nodes by distance from the start, and
 * spawns species by species. The counts and the near and far lists are shared between these steps,
 * so they have to run in that order. A node's used mark keeps two herds of one generation off the
 * same node.
 */
#include "ai/environment/freehunt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/body/animal.h"
#include "ai/body/antler_source.h"
#include "ai/brain/ai_vocabulary.h"
#include "ai/environment/ai_environment.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/randomizer.h"

namespace {

constexpr u32 freehunt_name_size = 128;     // an animal's name, with its terminating zero
constexpr f32 full_turn = 6.28318548f;      // radians
constexpr f32 seed_range = 60000.0f;        // antler seeds lie in [0, 60000)

// Includes the height difference, and stays squared because the limits it is compared with are
// squared too.
f32 squared_distance(const vec3& a, const vec3& b)
{
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The next number of a ':'-separated list at *text; false at its end or when the element is empty.
bool next_element(const char** text, char* out, size_t capacity)
{
    // From "6:0.4" the first call yields "6" and leaves *text at "0.4"; the second yields "0.4"
    // and leaves it at the terminating zero, where the third returns false. On failure *text does
    // not move.
    const char* start = *text;
    if (!start || !*start) return false;
    const char* end = std::strchr(start, ':');
    const size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    if (length == 0 || length >= capacity) return false;
    std::memcpy(out, start, length);
    out[length] = '\0';
    *text = end ? end + 1 : start + length;
    return true;
}

// The pattern's value when the species lacks the key or it cannot be read.
f32 pattern_or(const def_obj_t* species, const char* key, f32 hour, const char* name, f32 fallback)
{
    // pattern_value has already reported the problem when it returns -1, so nothing is logged
    // here. A pattern therefore cannot use -1 as a real value.
    const f32 value = pattern_value(species, key, hour, name);
    return value == -1.0f ? fallback : value;
}

bool has_antler_parts(const def_obj_t* object)
{
    return object->get_value("antler_parts") || object->find("antler_parts");
}

}  // namespace

// Finds the two unused nodes nearest to the point in one pass and tosses a coin between them. With
// a single unused node there is no draw and that node is returned; with none the result is null.
freehunt_node_t* pick_start_node(freehunt_node_t* const* list, u32 count, const vec3& point)
{
    freehunt_node_t* nearest = nullptr;
    freehunt_node_t* second = nullptr;
    f32 nearest_d = 0.0f, second_d = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        freehunt_node_t* node = list[i];
        if (node->used) continue;
        const f32 d = squared_distance(node->position, point);
        // A new nearest node pushes the old one down to second place. Distances 9, 4, 6 give
        // nearest 9, then nearest 4 with second 9, then second 6.
        if (!nearest || d < nearest_d) {
            second = nearest;
            second_d = nearest_d;
            nearest = node;
            nearest_d = d;
        } else if (!second || d < second_d) {
            second = node;
            second_d = d;
        }
    }
    if (second && host->sys_rand() >= 0.5f) return second;
    return nearest;
}

// Starts at the place r selects and walks on, wrapping round, until it meets an unused node. With
// 5 nodes and r = 0.5 it starts at 2 and tries 2, 3, 4, 0, 1. Null means that every node is used.
freehunt_node_t* pick_random_node(freehunt_node_t* const* list, u32 count, f32 r)
{
    if (count == 0) return nullptr;
    const f32 scaled = std::floor(static_cast<f32>(count) * r);
    // The clamp keeps the start inside the list when r is 1 or negative.
    const u32 first = scaled < 0.0f ? 0u : std::min(static_cast<u32>(scaled), count - 1);
    for (u32 k = 0; k < count; ++k) {
        freehunt_node_t* node = list[(first + k) % count];
        if (!node->used) return node;
    }
    return nullptr;
}

// Reads the value as hour:value pairs and interpolates linearly between the two pairs around the
// hour: "6:0.2:12:0.8" at hour 9 gives t = 3 / 6 and so 0.5. Before the first pair its value
// holds, and after the last pair the last value holds, without wrapping past midnight. A missing
// key or a text without any ':' gives -1.
f32 pattern_value(const def_obj_t* species, const char* key, f32 hour, const char* species_name)
{
    const char* text = species ? species->get_value(key) : nullptr;
    if (!text) {
        host->error("cannot get (%s) value of species (%s)", key, species_name);
        return -1.0f;
    }
    if (!std::strchr(text, ':')) {
        host->error("invalid (%s) value of species (%s)", key, species_name);
        return -1.0f;
    }
    char element[64];
    i32 previous_hour = 0;
    f32 previous_value = 0.0f;
    bool first = true;
    while (next_element(&text, element, sizeof element)) {
        const i32 pair_hour = std::atoi(element);
        char value_text[64];
        // Hours must rise strictly from above 0, which also keeps the divisor of the interpolation
        // above zero. An hour that is not a number reads as 0 and is refused here.
        if (pair_hour <= previous_hour || !next_element(&text, value_text, sizeof value_text)) {
            host->error("invalid (%s) value of species (%s)", key, species_name);
            return previous_value;
        }
        const f32 value = static_cast<f32>(std::atof(value_text));
        if (hour < static_cast<f32>(pair_hour)) {
            if (first) return value;
            const f32 t = (hour - static_cast<f32>(previous_hour)) / static_cast<f32>(pair_hour - previous_hour);
            return previous_value + (value - previous_value) * t;
        }
        first = false;
        previous_hour = pair_hour;
        previous_value = value;
    }
    return previous_value;
}

freehunt_t::freehunt_t(const freehunt_request_t& request_, ai_environment_t* owner_, randomizer_t* random_)
    : request(request_), owner(owner_), random(random_)
{
}

freehunt_t::~freehunt_t()
{
    host->mem_sys_free(counts);
    host->mem_sys_free(near);
    host->mem_sys_free(far);
}

// Entries whose count is not positive are left out of the total and of the spawning, so one bad
// species does not stop the rest. A false from spawn_species does end the loop, as it means that
// memory or start positions have run out; the animals already added stay in the output.
void freehunt_t::run()
{
    if (request.species_count == 0 || !request.output) return;
    const def_obj_t* species = request.game_def ? request.game_def->find("species") : nullptr;
    if (!species) {
        owner->error("cannot find game.def (%s) section", "species");
        return;
    }
    counts = static_cast<i32*>(host->mem_sys_alloc(sizeof(i32) * request.species_count));
    if (!counts) {
        owner->error("cannot generate the freehunt: no memory for %u species", request.species_count);
        return;
    }
    i32 total = 0;
    for (u32 i = 0; i < request.species_count; ++i) {
        counts[i] = entry_count(species, i);
        if (counts[i] > 0) total += counts[i];
    }
    if (total == 0) {
        owner->warning("no animals created on the freehunt");
        return;
    }
    if (total > static_cast<i32>(freehunt_max_animals)) share_out(total);
    if (!split_candidates()) {
        owner->error("cannot generate the freehunt: no memory for %u candidates", request.candidate_count);
        return;
    }
    for (u32 i = 0; i < request.species_count; ++i) {
        if (counts[i] <= 0) continue;
        if (!spawn_species(species->find(request.species[i].name), request.species[i].name, counts[i])) break;
    }
    near_count = 0;
    far_count = 0;
}

// Returns -1 for an entry that cannot be used, after reporting why. For group 2 of "3,5,8" the
// loop steps past two commas and atoi reads 8; for group 0 atoi reads 3 and stops at the comma. A
// negative group counts as not specified.
i32 freehunt_t::entry_count(const def_obj_t* species, u32 entry) const
{
    const freehunt_species_t& e = request.species[entry];
    const def_obj_t* object = species->find(e.name);
    if (!object) {
        owner->error("invalid species (%s) for the freehunt", e.name);
        return -1;
    }
    const char* list = object->get_value("freehunt_counts");
    if (!list) {
        owner->error("cannot get freehunt counts for species (%s)", e.name);
        return -1;
    }
    // The group's element of the comma-separated list.
    const char* element = e.group >= 0 ? list : nullptr;
    for (i32 i = 0; element && i < e.group; ++i) {
        element = std::strchr(element, ',');
        if (element) ++element;
    }
    if (!element) {
        owner->error("count for group (%i) not specified in (%s)", e.group, e.name);
        return -1;
    }
    const i32 count = std::atoi(element);
    if (count == 0) {
        owner->error("count for group (%i) is 0 in (%s)", e.group, e.name);
        return -1;
    }
    return count;
}

// Each entry keeps one animal and gets its share of the rest by the ratio, as long as spare
// animals are left; the spare never falls below 0.
void freehunt_t::share_out(i32 total)
{
    // With a limit of 10 and counts 15 and 5, the ratio is 0.5 and the spare 8. The first entry
    // takes floor(14 * 0.5) = 7 and ends with 8; the second would take 2, but only 1 is left, so
    // it ends with 2.
    const f32 ratio = static_cast<f32>(freehunt_max_animals) / static_cast<f32>(total);
    // One animal is set aside for each entry of the request, including those without a usable
    // count. With more entries than the limit the spare is 0 and each usable entry keeps just its
    // one animal.
    i32 spare = std::max(0, static_cast<i32>(freehunt_max_animals) - static_cast<i32>(request.species_count));
    for (u32 i = 0; i < request.species_count; ++i) {
        if (counts[i] <= 0) continue;
        const i32 share = static_cast<i32>(std::floor(static_cast<f32>(counts[i] - 1) * ratio));
        const i32 extra = std::min(share, spare);
        spare -= extra;
        counts[i] = extra + 1;
    }
}

// Each list is allocated for all the candidates, since they may all fall on one side. Having no
// candidates is not an error here; the first pick_centre then finds nothing and the spawning stops
// with its own message.
bool freehunt_t::split_candidates()
{
    if (request.candidate_count == 0) return true;
    const size_t bytes = sizeof(freehunt_node_t*) * request.candidate_count;
    near = static_cast<freehunt_node_t**>(host->mem_sys_alloc(bytes));
    far = static_cast<freehunt_node_t**>(host->mem_sys_alloc(bytes));
    if (!near || !far) return false;
    for (u32 i = 0; i < request.candidate_count; ++i) {
        freehunt_node_t* node = &request.candidates[i];
        // Clears marks left from earlier use, so the caller can pass the same candidates again.
        node->used = 0;
        const f32 d = squared_distance(node->position, request.start);
        // Nodes this close to the start go into neither list, so no herd is centred on them.
        if (d < freehunt_too_near_sq) continue;
        if (d < freehunt_near_sq) {
            near[near_count++] = node;
        } else {
            far[far_count++] = node;
        }
    }
    return true;
}

// The first herd of the generation starts by the hunter, the later ones at random; the near
// candidates first, then the far ones.
freehunt_node_t* freehunt_t::pick_centre()
{
    if (first_herd) {
        freehunt_node_t* node = pick_start_node(near, near_count, request.start);
        return node ? node : pick_start_node(far, far_count, request.start);
    }
    // One draw serves both lists, so falling back to the far nodes does not take another number
    // from the sequence.
    const f32 r = random->rand();
    freehunt_node_t* node = pick_random_node(near, near_count, r);
    return node ? node : pick_random_node(far, far_count, r);
}

// Writes count animals of one species, gender by gender, and opens a new herd whenever the last
// one is full. Returns false when an object cannot be made or added, or when no start node is
// left, and run then stops.
bool freehunt_t::spawn_species(const def_obj_t* object, const char* name, i32 count)
{
    const f32 hour = request.hour;
    // The order hunger, thirst, rest, sex must match need_keys in write_moods, which pairs the two
    // arrays by index.
    const f32 needs[4] = {pattern_or(object, "hunger_pattern", hour, name, 0.3f),
                          pattern_or(object, "thirst_pattern", hour, name, 0.2f),
                          pattern_or(object, "rest_pattern", hour, name, 0.1f),
                          pattern_or(object, "sex_pattern", hour, name, 0.1f)};
    i32 herd_limit = freehunt_default_herd_limit;
    if (object->get_value("maximal_herd_size")) {
        herd_limit = object->get_int("maximal_herd_size", freehunt_default_herd_limit);
    } else {
        owner->error("%s not defined for species %s", "maximal_herd_size", name);
    }
    // Gender 2 gets k of the n animals: 1 <= k <= n - 1 for two or more, an even draw for one.
    const f32 r = random->rand();
    // For 10 animals and r = 0.5, k = int(0.5 * 8 + 1) = 5; for 2 animals k is 1 whatever r is.
    const i32 k = count >= 2 ? static_cast<i32>(r * static_cast<f32>(count - 2) + 1.0f) : (r < 0.5f ? 0 : 1);
    const i32 per_gender[2] = {count - k, k};
    bool gender_done[2] = {false, false};
    const def_obj_t* presets_object = object->find("ai_presets.default");
    antler_source_t* antlers = antler_source_of(game_world_bridge(owner->proc));
    // Lives outside the gender loop, so a herd begun with one gender is filled up with the next.
    // At 0 it makes the first animal open a herd.
    i32 members_left = 0;
    for (i32 g = 0; g < object->count(); ++g) {
        const def_obj_t* gender = object->get(g);
        const i32 which = gender->get_int("gender", 0);
        if (which != 1 && which != 2) continue;
        // Only the first child of each gender gets animals; a later child with the same gender
        // number gets none, so the share is not handed out twice.
        const i32 m = gender_done[which - 1] ? 0 : per_gender[which - 1];
        gender_done[which - 1] = true;
        // The antler parts are listed per gender, or for the whole species.
        const bool antlered = has_antler_parts(gender) || has_antler_parts(object);
        char leader[freehunt_name_size] = "";
        for (i32 j = 0; j < m; ++j) {
            char animal_name[freehunt_name_size];
            std::snprintf(animal_name, sizeof animal_name, "%s_%s%.2i", name, gender->get_name(), j);
            // The first animal of a gender is the leader that the later ones name as their "mate".
            // Both buffers have the same size, so the whole array can be copied.
            if (j == 0) std::memcpy(leader, animal_name, sizeof leader);
            def_obj_t* out = def_pool_t::new_object(animal_name);
            if (!out) return false;
            // Until add_object succeeds the object has to be deleted here; after that it belongs
            // to the output and is taken back with remove_object.
            if (!request.output->add_object(out)) {
                delete out;
                return false;
            }
            (void)out->set_value("name", animal_name);
            (void)out->set_value("species", name);
            (void)out->set_value("type", gender->get_name());
            if (j > 0) (void)out->set_value("mate", leader);
            if (members_left == 0) {
                // The herd size is 5 to 100 percent of the limit, and at least 1. With a limit of
                // 20, a draw of 0.5 gives int(0.525 * 20) = 10.
                members_left =
                    std::max(1, static_cast<i32>((random->rand() * 0.95f + 0.05f) * static_cast<f32>(herd_limit)));
                freehunt_node_t* node = pick_centre();
                if (!node) {
                    owner->error("cannot find any more valid start positions!");
                    (void)request.output->remove_object(out);
                    return false;
                }
                // Cleared only once a node was found, and it stays cleared for the following
                // species, so one herd per generation is placed by distance.
                first_herd = false;
                node->used = 1;
                centre = node->position;
            }
            // The circle is divided by the herd limit and not by the herd's own size, so a smaller
            // herd fills only an arc. With a limit of 8 and a herd of 4, the animals stand at 180,
            // 135, 90 and 45 degrees.
            const f32 angle = full_turn * static_cast<f32>(members_left) / static_cast<f32>(herd_limit);
            const f32 position[3] = {centre.x + freehunt_herd_radius * std::sin(angle), centre.y,
                                     centre.z + freehunt_herd_radius * std::cos(angle)};
            (void)out->set_point("position", position);
            --members_left;
            write_moods(out, presets_object, needs);
            // One factor from 0.8 to 1.2 for all three axes keeps the animal's proportions; weight
            // and score are derived from the same scale.
            const f32 s = random->rand() * 0.4f + 0.8f;
            const vec3 scale(s, s, s);
            (void)out->set_point("scale", &scale.x);
            animal_t::set_weight_from_size(out, gender, &scale, random);
            if (antlered) write_antlers(out, antlers, name, gender->get_name());
            // Runs after write_antlers, so the object already carries its antlers when the score
            // is set.
            animal_t::set_score_from_size(out, gender, &scale, random);
        }
    }
    return true;
}

void freehunt_t::write_moods(def_obj_t* out, const def_obj_t* presets_object, const f32 needs[4])
{
    // Every generated animal carries every base factor: the species' "default" preset's value,
    // else the table's default.
    for (u32 k = 0; k < animal_factor_count; ++k) {
        // A preset is looked up under the same key that the value is written to, so the table row
        // alone ties the two together.
        const factor_def_t& row = animal_factor_table[k];
        const char* preset = presets_object ? presets_object->get_value(row.key) : nullptr;
        (void)out->set_real(row.key, preset ? static_cast<f32>(std::atof(preset)) : factor_value(row, row.def));
    }
    const char* need_keys[4] = {"val_hunger", "val_thirst", "val_tiredness", "val_sex"};
    // Spreads each need by up to 10 percent either way, so animals of one species differ: a hunger
    // of 0.3 becomes 0.27 to 0.33.
    for (u32 i = 0; i < 4; ++i) (void)out->set_real(need_keys[i], (random->rand() * 0.2f + 0.9f) * needs[i]);
    (void)out->set_real("val_aggression", random->rand() * 0.2f);
    (void)out->set_real("val_stress", random->rand() * 0.2f);
}

// Both antler descriptions share the main beam; each has its own seed and shape.
void freehunt_t::write_antlers(def_obj_t* out, antler_source_t* antlers, const char* species, const char* gender)
{
    // Stays 0 without an antler source. Otherwise the draw is scaled by the number of beams and
    // cut to an integer, so 4 choices and a draw of 0.6 give index 2.
    i32 main_beam = 0;
    if (antlers)
        main_beam = static_cast<i32>(random->rand() * static_cast<f32>(antlers->beam_choice_count(species, gender)));
    for (const char* side : {"left_antler", "right_antler"}) {
        def_obj_t* antler = out->find(side, -1, true);
        if (!antler) return;
        (void)antler->set_int("seed", static_cast<i32>(random->rand() * seed_range));
        (void)antler->set_int("main_beam_index", main_beam);
        (void)antler->set_real("typicality", random->rand());
        // The product of two draws makes low atypicality commoner than high.
        const f32 a = random->rand();
        (void)antler->set_real("atypicality", a * random->rand());
        const f32 t = random->rand() * 0.3f + 0.7f;
        const f32 scale[3] = {t, t, t};
        (void)antler->set_point("scale", scale);
        // The rotation comes out as zero, but the draw still advances the random sequence;
        // removing it would change every later value for the same seed.
        const f32 rotation[3] = {random->rand() * 0.0f, 0.0f, 0.0f};
        (void)antler->set_point("rotation", rotation);
    }
}

// A random source in the request is used directly, so its sequence moves on for the caller.
// Without one, a local generator is seeded from the host's; it is declared before generation,
// which keeps a pointer to it, and so outlives it.
void ai_environment_t::spawn_freehunt(const freehunt_request_t& request)
{
    randomizer_t own;
    randomizer_t* random = request.random;
    if (!random) {
        own.seed(static_cast<u32>(static_cast<f64>(host->sys_rand()) * 2147483648.0));
        random = &own;
    }
    freehunt_t generation(request, this, random);
    generation.run();
}
