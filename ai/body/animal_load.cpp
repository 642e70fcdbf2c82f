// The animal read from its three definition objects: the instance (where it stands, its species
// and gender, its own scale, score and weight), the species object of "/defs/game.def" and the
// species-and-gender object below it; the two size rules that give an instance its score and
// weight; the basic keys of the trophy record.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "ai/body/animal.h"
#include "ai/simple/animal_hunter.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/psm_types.h"
#include "tolv/randomizer.h"

namespace {

// The factor 0.02 in load_part_coefs is the inverse of this value, so the two must change
// together.
constexpr f32 metres = 50.0f;                   // world units per metre
// Close to the largest f32 yet still finite, so sums and comparisons with a walked distance stay
// ordinary.
constexpr f32 no_spoor = 3.37e38f;              // spoor distance that is never walked
constexpr f32 sound_near = 250.0f;              // world units: full volume inside
constexpr f32 sound_far = 6000.0f;              // world units: silent beyond
constexpr f32 call_far = 16000.0f;              // the species' call carries further
constexpr i32 animal_channels = 5;              // body, added, transient, wound, death
// Both size limits are strict: an instance with scale z of exactly 1.2 or 0.8 draws no comment.
constexpr f32 comment_large = 1.2f;             // instance scale z above: "monster"
constexpr f32 comment_small = 0.8f;             // instance scale z below: "small"
constexpr i32 comment_monster = 11;
constexpr i32 comment_tiny = 12;
// The range is measured on the length of the scale vector, so it runs from 0.7 * sqrt(3) to 1.3 *
// sqrt(3), and a scale of 1 on each axis lies exactly in its middle.
constexpr f32 size_low_scale = 0.7f;            // per axis: the smallest animal of a range
constexpr f32 size_high_scale = 1.3f;           // per axis: the largest
constexpr f32 score_spread = 0.02f;             // score factor 1 +- this
constexpr f32 weight_spread = 0.07f;            // weight factor 1 +- this
constexpr f32 pi = 3.14159265f;

// Default coefficients of the hit parts, in hit-part order: e_hit, e_perpixel (per metre),
// d_hit, d_permeter (per metre), vital, instant.
struct part_default_t {
    // The energy and damage columns are multiplied by the species' own factors in load_part_coefs,
    // while vital and instant are only fallbacks that a species key replaces outright.
    f32 e_hit, e_perpixel, d_hit, d_permeter;
    u8 vital, instant;
};
// Rows are matched to animal_part_names by index alone, so reordering either table gives parts the
// wrong coefficients. A zero here stays zero whatever multiplier the species sets. Rows 3, 11, 12
// and 13 are vital by default, and of these 12 and 13 are instant as well.
const part_default_t part_defaults[animal_hit_part_count] = {
    {50, 650, 5, 20, 0, 0},     {100, 100, 15, 120, 0, 0},  {0, 0, 0, 0, 0, 0},         {200, 100, 30, 15, 1, 0},
    {100, 600, 20, 15, 0, 0},   {200, 200, 5, 10, 0, 0},    {200, 200, 5, 10, 0, 0},    {800, 1200, 5, 10, 0, 0},
    {800, 1200, 5, 10, 0, 0},   {2000, 1000, 5, 20, 0, 0},  {300, 400, 40, 40, 0, 0},   {300, 1400, 60, 100, 1, 0},
    {400, 1500, 90, 100, 1, 1}, {300, 2000, 90, 100, 1, 1},
};

// Only the exact text "0" turns gore off; a null value or any other text leaves it on.
bool gore_off()
{
    const char* gore = cvar_t::get_value(host->cvar_get("g_gore"));
    return gore && std::strcmp(gore, "0") == 0;
}

// One draw in [0, 1): the randomizer's next real, or the host's sys_rand without one.
f32 next_draw(randomizer_t* random)
{
    return random ? random->rand() : host->sys_rand();
}

// The two values of a range "a:b" (blanks allowed around them); false unless exactly two.
bool split_range(const char* text, f32* a, f32* b)
{
    // strtof skips leading blanks itself and leaves end at the start of the text when it finds no
    // number, which is how both halves are checked. "60 : 90" gives 60 and 90, while "60", "60:"
    // and "60:90:100" are refused. The outputs may already be written when false comes back, so
    // callers must use them only on true.
    char* end = nullptr;
    *a = std::strtof(text, &end);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != ':') return false;
    const char* second = end + 1;
    *b = std::strtof(second, &end);
    if (end == second) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0';
}

// t of a size between the smallest and the largest animal of a range.
f32 size_fraction(const vec3* size_scale)
{
    // t is 0 at 0.7 and 1 at 1.3 on each axis, and is not clamped here. A scale of (1, 1, 1) gives
    // (1.732 - 1.212) / (2.252 - 1.212) = 0.5. Only the vector's length counts, so a long thin
    // animal and a short broad one can get the same t.
    const f32 low = (vec3(1.0f, 1.0f, 1.0f) * size_low_scale).length();
    const f32 high = (vec3(1.0f, 1.0f, 1.0f) * size_high_scale).length();
    return (size_scale->length() - low) / (high - low);
}

f32 spread_factor(f32 spread, f32 r)
{
    // With r in [0, 1) the cosine runs from 1 down to nearly -1, and cubing it draws the results
    // towards the middle: r = 0 gives 1 + spread, r = 0.5 gives 1, and r = 0.25 gives only about 1
    // + 0.35 * spread. Extremes are therefore rarer than with an even draw.
    const f32 c = std::cos(r * pi);
    return 1.0f + spread * c * c * c;
}

entity_base_t* entity_of(c_item_t* item)
{
    // The cast from the item's data is unchecked, so the data must have been stored as an
    // entity_base_t pointer; load_effects checks the derived type with a dynamic_cast afterwards.
    return item ? static_cast<entity_base_t*>(item->data) : nullptr;
}

}  // namespace

// Fills the animal step by step and sets definition_loaded only at the very end. A false return
// can leave position, path, scale and score already set, so a caller must not take filled fields
// as a sign of success. A model that cannot be created is reported but does not fail the load.
bool animal_t::load_definition(i32 environment_index, const def_obj_t* instance, const def_obj_t* species_gender,
                               const def_pool_t* game_pool)
{
    env_index = environment_index;
    f32 at[3];
    if (!instance || !instance->get_point("position", at)) return false;
    position = vec3(at[0], at[1], at[2]);
    draw_position = position;
    drawn_position = position;
    f32 facing[3] = {0.0f, 0.0f, -1.0f};
    (void)instance->get_point("orientation", facing);
    // direction keeps the raw vector with its vertical part and length, while forward below is
    // flattened and normalized for use along the ground.
    direction = vec3(facing[0], facing[1], facing[2]);
    // The body faces the way "orientation" points over the ground; one with no way over the
    // ground (none, or straight up or down) faces along -z.
    forward = vec3(facing[0], 0.0f, facing[2]);
    if (!(forward.normalize() > 0.0f)) forward = vec3(0.0f, 0.0f, -1.0f);

    // The path reads "species:type". write_trophy_record splits it again at the first colon, so
    // the separator has to stay the same in both places.
    char path[animal_path_size];
    std::snprintf(path, sizeof path, "%s%c%s", instance->get_dvalue("species", ""), ':', instance->get_dvalue("type", ""));
    const size_t length = std::strlen(path);
    char* copy = static_cast<char*>(host->mem_sys_alloc(length + 1));
    if (!copy) {
        error("[animal_t] no memory for the species path %s", path);
        return false;
    }
    std::memcpy(copy, path, length + 1);
    // The old path is freed only once the new copy exists, so a failed allocation leaves the
    // previous path usable.
    if (species_path) host->mem_sys_free(species_path);
    species_path = copy;
    species_path_length = static_cast<u32>(length);

    f32 factors[3] = {1.0f, 1.0f, 1.0f};
    (void)instance->get_point("scale", factors);
    instance_scale = vec3(factors[0], factors[1], factors[2]);
    // scale is the product of the instance's and the species-and-gender factors: 1.1 and 0.9 on an
    // axis give 0.99. instance_scale stays apart because the size comments and the trophy record
    // need the instance's own share.
    scale = instance_scale;
    if (species_gender && species_gender->get_point("scale", factors))
        scale = vec3(scale.x * factors[0], scale.y * factors[1], scale.z * factors[2]);
    scale_length = scale.length();

    const char* model_path = species_gender ? species_gender->get_value("model") : nullptr;
    // A null species_gender also ends here, since it yields no model path. Everything below uses
    // species_gender without testing it and relies on this return.
    if (!model_path) {
        error("gamedef pool has no animal model !");
        return false;
    }

    dangerous = static_cast<u8>(species_gender->get_int("dangerous", 0));
    // A missing score or weight is only reported; loading goes on with 0.
    if (!instance->get_value("score")) error("cannot get animal (%s) score !", species_path);
    score = instance->get_real("score", 0.0f);
    if (!instance->get_value("weight")) error("cannot get animal (%s) weight !", species_path);
    weight = instance->get_real("weight", 0.0f);

    char species_key[animal_path_size];
    std::snprintf(species_key, sizeof species_key, "%s.%s", "species", instance->get_dvalue("species", ""));
    const def_obj_t* species_object = game_pool ? game_pool->find(species_key) : nullptr;
    if (!species_object) return false;
    // Both definition objects are kept as pointers, not copied, so they have to outlive any later
    // use through the animal.
    species = species_object;
    this->species_gender = species_gender;
    // The field's present value is the default, so a species without the key leaves score_max as
    // it was.
    score_max = species_object->get_real("score_max", score_max);
    points_factor = score;
    species_index = species_object->get_int("index", 0);
    gender = species_gender->get_int("gender", 0);

    load_interaction(species_object);
    bonus_tag = instance->get_bool("bonus_tag", false) ? 1 : 0;
    load_sounds(instance, species_gender, species_object);

    game_bridge_t* b = bridge();
    animal_hunter_t* hunter = b ? animal_hunter_of(b->get(slot_avatar)) : nullptr;
    // The comment is only stored here; it is spoken when the animal next enters near view. Unlike
    // "attacked" and "trophy", these two do not wait for the hunter to be close.
    if (gender == 1 && hunter && (hunter->hunter_flag_word() & animal_hunter_aware)) {
        if (instance_scale.z > comment_large) pending_comment = comment_monster;
        else if (instance_scale.z < comment_small) pending_comment = comment_tiny;
    }

    if (bits_server_t* bits = bits_server()) hole_bit = bits->find_bit(gore_off() ? "bullet_hole" : "blood_hole");

    // Metres become world units and grow with the animal's length: a spoor_dist of 2 at scale z
    // 1.1 gives 2 * 50 * 1.1 = 110 units. lay_spoor takes its sideways scatter from the same
    // value, here 22 units either way.
    spoor_distance = species_object->get_real("spoor_dist", 0.0f) * metres * scale.z;
    // Starting at a random point of the stride keeps animals loaded together from laying their
    // marks in step.
    spoor_counter = host->sys_rand() * spoor_distance;
    const char* trail_name = species_object->get_dvalue("trail_type", "");
    trail_type = find_trail_type(trail_name);
    if (trail_type == -1) {
        error("cannot get animal trail (%s)", trail_name);
        // Set after the counter was drawn, so the counter keeps its ordinary starting value.
        // lay_spoor also refuses a negative trail type by itself.
        spoor_distance = no_spoor;
    }
    blood_trail_type = find_trail_type(gore_off() ? "nogore_blood_trail" : "blood_trail");

    model = pba_inst_create(model_path, species_gender->get_int("look", 0), item, &sink_of, animal_channels);
    if (!model) {
        error("couldn't create animal '%s'", model_path);
    } else {
        // The root bone has to be found before init_model_parts, because the measuring there
        // expresses the box offset in that bone's frame. It also has to be read before the model
        // is posed, as its current matrix is taken as the rest.
        find_root_bone(species_object);
        load_effects(species_gender, species_object);
    }
    // Needs the final scale as well as the model, since the sphere, box and probe lengths are all
    // scaled. Without a model it only clears part_index.
    init_model_parts();
    load_part_coefs(species_object);

    // The three orientations start equal so that the first frame and the first shadow have a valid
    // turn before any drop has been made.
    orientation.set_cartes(forward);
    drawn_orientation = orientation;
    draw_orientation = orientation;
    definition_loaded = 1;
    return true;
}

void animal_t::load_interaction(const def_obj_t* species_object)
{
    const char* list = species_object->get_value("species_interaction");
    if (!list) {
        host->error("interaction coeficients not found in species (%i)", species_index);
        return;
    }
    // One slot more than is allowed, so that a surplus number can be noticed without writing past
    // the end: the first extra value fills the spare slot and the next one breaks the loop.
    f32 values[animal_interaction_count + 1];
    i32 count = 0;
    for (const char* p = list; *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // Anything that does not start a number is stepped over one character at a time, so commas
        // and blanks both separate. Values are whole tenths: "12, -3" gives 1.2 and -0.3. A
        // decimal point separates too, so "1.5" reads as two values, 0.1 and 0.5.
        if (end == p) {
            ++p;
            continue;
        }
        if (count > animal_interaction_count) break;
        values[count++] = static_cast<f32>(v) * 0.1f;
        p = end;
    }
    // Too many numbers reject the whole list and leave interaction untouched, which is why the
    // values are gathered in a local array first. Too few are accepted, and the remaining entries
    // keep what they held.
    if (count > animal_interaction_count) {
        host->error("too many interaction coeficients in species (%i)", species_index);
        return;
    }
    for (i32 i = 0; i < count; ++i) interaction[i] = values[i];
}

void animal_t::load_sounds(const def_obj_t* instance, const def_obj_t* species_gender, const def_obj_t* species_object)
{
    for (i32 i = 0; i < animal_sound_count; ++i) {
        const char* key = animal_sound_keys[i];
        const char* file = species_gender->get_value(key);
        // The species-and-gender object takes precedence; the species object supplies what both
        // genders share.
        if (!file) file = species_object->get_value(key);
        if (!file) {
            warning("no defined sound (%s) for (%s:%s)", key, species_object->get_name(), instance->get_name());
            continue;
        }
        // The old sound is deleted only when a new file is named, so on a repeated load a key
        // missing from both objects leaves the earlier sound in place.
        if (sounds[i]) host->snd_delete(sounds[i]);
        sounds[i] = host->_snd_new(file, snd_positional, reinterpret_cast<intptr_t>(proc));
        if (!sounds[i]) {
            error("cannot find soundfile (%s)", file);
            continue;
        }
        host->snd_volume(sounds[i], 1.0f);
        host->snd_distances(sounds[i], sound_near, i == animal_s_specific ? call_far : sound_far);
    }
    // The contact's sound is opened with the species' own, so that its file is decoded over the
    // frames after the load rather than in the frame a fleeing animal first meets the hunter.
    if (!contact_sound) contact_sound = host->_snd_new(animal_contact_sound, 0, reinterpret_cast<intptr_t>(proc));
    if (!contact_sound) error("cannot find soundfile (%s)", animal_contact_sound);
}

void animal_t::find_root_bone(const def_obj_t* species_object)
{
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    const char* bone = species_object->get_value("root_bone");
    const i32 index = psm && bone ? host->psm_bone_find_global(psm, bone) : -1;
    // Without a model, a key or a matching bone the animal simply has no root bone, and
    // set_carcass then falls back to the body's orientation and the offset in model space.
    if (index < 0) return;
    mat4 m;
    if (!host->psm_bone_get_matrix(psm, index, &m)) return;
    placement_t rest;
    placement_from_matrix(&m, &rest);
    // The conjugate equals the inverse only for a unit quaternion, hence the normalizing first.
    // set_carcass multiplies the bone's present rotation by this inverse, so a bone still at rest
    // gives the identity and the box turns with the body alone.
    rest.rotation.normalize();
    root_rotation = rest.rotation.conjugate();
    root_bone = index;
    has_root_bone = 1;
}

// Breath in frost and dust in dry weather, by the level's environment; a level without one has
// neither.
void animal_t::load_effects(const def_obj_t* species_gender, const def_obj_t* species_object)
{
    game_bridge_t* b = bridge();
    auto* env = dynamic_cast<env_processor_t*>(entity_of(b ? b->get(slot_environment) : nullptr));
    // The cast gives null both for an empty slot and for an entity of another type, and either
    // leaves breath and dust off.
    if (!env) return;
    f32 conditions[5];
    env->get_conditions(conditions);
    const char* steam = species_object->get_value("steam_bone");
    if (steam && conditions[1] < 0.0f) {
        pba_inst_t* inst = instance();
        psm_t* psm = inst ? inst->psm() : nullptr;
        steam_bone = psm ? host->psm_bone_find_global(psm, steam) : -1;
        // A negative steam_bone also keeps breath from being moved, updated or drawn, so no other
        // flag is needed for it.
        if (steam_bone < 0) {
            error("[%s] cannot find steam bone '%s'", species_gender->get_dvalue("model", ""), steam);
        } else if (make_particle_systems()) {
            (void)breath->load("/defs/particles/breath.def");
        }
    }
    // The environment keeps no ground cover of its own: the ground flag reads clear.
    const bool ground_covered = false;
    if (conditions[4] < 0.5f && !ground_covered && make_particle_systems()) {
        (void)sand_dust->load("/defs/particles/animal_smoke_sand.def");
        (void)dirt_dust->load("/defs/particles/animal_smoke_dirt.def");
        // The drift is fixed at load from the wind at that moment; nothing here follows a later
        // change of wind.
        sand_dust->drift = env->wind_dir * conditions[2];
        dirt_dust->drift = env->wind_dir * conditions[2];
        // This flag gates the moving, updating and drawing of both dust emitters, so it is set
        // only after the systems exist and have been given their definitions.
        dust_enabled = 1;
    }
}

void animal_t::load_part_coefs(const def_obj_t* species_object)
{
    char key[64];
    for (i32 i = 0; i < animal_hit_part_count; ++i) {
        const char* part = animal_part_names[i];
        const part_default_t& d = part_defaults[i];
        animal_part_coef_t& c = part_coefs[i];
        std::snprintf(key, sizeof key, "%s_e_hit_mult", part);
        c.e_hit = d.e_hit * species_object->get_real(key, 1.0f);
        std::snprintf(key, sizeof key, "%s_e_perpixel_mult", part);
        // The per-metre defaults become per world unit here: 650 * 0.02 = 13 for the first part
        // before the species' multiplier. The hit values are amounts per hit and are not
        // converted.
        c.e_perpixel = d.e_perpixel * 0.02f * species_object->get_real(key, 1.0f);
        std::snprintf(key, sizeof key, "%s_d_hit_mult", part);
        c.d_hit = d.d_hit * species_object->get_real(key, 1.0f);
        std::snprintf(key, sizeof key, "%s_d_permeter_mult", part);
        c.d_permeter = d.d_permeter * 0.02f * species_object->get_real(key, 1.0f);
        std::snprintf(key, sizeof key, "%s_vital", part);
        // Not a multiplier: a species can make a part vital or clear it, and the table decides
        // only when the key is missing.
        c.vital = species_object->get_bool(key, d.vital != 0) ? 1 : 0;
        std::snprintf(key, sizeof key, "%s_instant", part);
        c.instant = species_object->get_bool(key, d.instant != 0) ? 1 : 0;
    }
}

// Builds two maps that mirror each other: part_index leads from a hit part to the model's part,
// hit_part_of from a model's part back to the hit part, with -1 for no match in either. Parts of
// the model that no hit part names keep the visibility they came with.
void animal_t::init_model_parts()
{
    for (i32& index : part_index) index = -1;
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    if (!psm) return;
    if (hit_part_of) host->mem_sys_free(hit_part_of);
    // Zeroed before the allocation so that a failure leaves a null map together with a count of 0,
    // and loops over the count do nothing.
    model_part_count = 0;
    // At least one entry is asked for, so that null always means a failed allocation and not a
    // model without parts.
    hit_part_of = static_cast<i32*>(host->mem_sys_alloc(sizeof(i32) * (psm->part_count ? psm->part_count : 1)));
    if (!hit_part_of) {
        error("[animal_t] no memory for the part map of %s", psm->model_name);
        return;
    }
    model_part_count = psm->part_count;
    for (u32 i = 0; i < model_part_count; ++i) hit_part_of[i] = -1;
    for (i32 h = 0; h < animal_hit_part_count; ++h) {
        part_index[h] = host->psm_part_find(psm, animal_part_names[h]);
        if (part_index[h] < 0 || static_cast<u32>(part_index[h]) >= model_part_count) continue;
        hit_part_of[part_index[h]] = h;
        // "body" and "head" are drawn; "lod" and the inner collision parts stay hidden.
        if (h >= 2) host->psm_part_set_visible(psm, static_cast<u32>(part_index[h]), 0);
    }
    // Must come after the loop, because the sphere takes in only the parts still visible.
    measure_model_parts();
}

// The bounding sphere over the visible parts, the box over "body" and "head" and the ground
// probes that follow from the box.
void animal_t::measure_model_parts()
{
    // Instance and psm are used without a test; init_model_parts has already checked them before
    // calling.
    psm_t* psm = instance()->psm();
    bool any = false;
    vec3 centre(0.0f, 0.0f, 0.0f);
    f32 radius = 0.0f;
    for (u32 i = 0; i < psm->part_count; ++i) {
        if (!host->psm_part_get_visible(psm, i)) continue;
        const vec4& s = psm->parts[i].bsphere;
        const vec3 c(s.x, s.y, s.z);
        if (!any) {
            centre = c;
            radius = s.w;
            any = true;
            continue;
        }
        const f32 d = (c - centre).length();
        // A sphere wholly inside the present one changes nothing, and one that encloses it
        // replaces it. These two tests also catch d = 0, so the division below cannot be by zero.
        if (d + s.w <= radius) continue;
        if (d + radius <= s.w) {
            centre = c;
            radius = s.w;
            continue;
        }
        // The smallest sphere around both. With radius 10 and a sphere of 6 at distance 8, merged
        // is (8 + 10 + 6) / 2 = 12, and the centre moves (12 - 10) / 8 = a quarter of the way, 2
        // units, so the result reaches from -10 to 14.
        const f32 merged = (d + radius + s.w) * 0.5f;
        centre = centre + (c - centre) * ((merged - radius) / d);
        radius = merged;
    }
    sphere_centre = centre;
    // The view tests place this sphere at the body's position and not at sphere_centre, so the
    // radius is enlarged by the centre's offset. It then holds the model however the body is
    // turned, and the largest axis scale covers uneven scaling.
    sphere_radius = (centre.length() + radius) * std::fmax(scale.x, std::fmax(scale.y, scale.z));

    vec3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    bool boxed = false;
    for (i32 h = 0; h < 2; ++h) {
        if (part_index[h] < 0) continue;
        const u32 p = static_cast<u32>(part_index[h]);
        const psm_part_t& part = psm->parts[p];
        // Deformed parts are brought up to date before their points are read, otherwise the box
        // would be taken from stale corners.
        if (part.flags & psm_part_deformed) (void)host->psm_update_gdata(psm, p);
        const vec3* points = part.current ? part.current : part.corners;
        for (u32 v = 0; v < part.vertex_count; ++v) {
            const vec3& q = points[v];
            // The first point seeds both corners, so the box is not stretched to include the
            // origin. With no points at all both stay zero and the box is empty.
            if (!boxed) {
                lo = hi = q;
                boxed = true;
                continue;
            }
            lo = vec3(std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z));
            hi = vec3(std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z));
        }
    }
    const vec3 extent = hi - lo;
    box_size = vec3(extent.x * scale.x, extent.y * scale.y, extent.z * scale.z);
    // The offset is left unscaled while the size is scaled, because set_carcass applies the scale
    // to the offset itself; scaling here would count it twice.
    box_offset = (hi + lo) * 0.5f;
    mat4 to_root;
    // Stored in the root bone's frame so that set_carcass can carry it along with the bone's later
    // pose. With the bone at rest the two steps cancel out.
    if (has_root_bone && host->psm_bone_comp_inv_matrix(psm, root_bone, &to_root)) box_offset = mult_point(to_root, box_offset);
    front_length = 0.36f * box_size.z;
    back_length = 0.4f * box_size.z;
    // This is 0.36 / (0.36 + 0.4), so that drop's blend of the two ground points falls back under
    // the position. For a box 100 long the probes lie 36 ahead and 40 behind, and 0.4736842 * 76 =
    // 36 back from the front one. Changing either length factor means recomputing it.
    blend = 0.4736842f;
    // Used by drop as the depth the body sinks to in water: a box 100 high lies with its position
    // 56.6 below the surface.
    lying_height = 0.566f * box_size.y;
}

void animal_t::write_trophy_record()
{
    if (!trophy) return;
    const char* colon = species_path ? std::strchr(species_path, ':') : nullptr;
    if (!colon) {
        error("cannot create trophy animal");
        // Clearing the pointer makes any later call return at once instead of reporting again.
        trophy = nullptr;
        return;
    }
    char species_name[animal_path_size];
    const size_t n = static_cast<size_t>(colon - species_path);
    // The path was built in a buffer of this same size, so the part before its colon fits with its
    // terminator.
    std::memcpy(species_name, species_path, n);
    species_name[n] = '\0';
    const char* type = colon + 1;
    (void)trophy->set_value("species", species_name);
    (void)trophy->set_value("type", type);
    res_lock_t game_def("/defs/game.def", 0xa00);
    // Only the display names and the "african" flag depend on the pool. If the species is not
    // found there, the measured values below are still written.
    if (const auto* pool = game_def.get<def_pool_t>()) {
        char key[animal_path_size + 16];
        std::snprintf(key, sizeof key, "species.%s", species_name);
        if (const def_obj_t* object = pool->find(key)) {
            (void)trophy->set_value("species_name", object->get_dvalue("name", "unknown"));
            (void)trophy->set_bool("african", object->get_bool("african", false));
            if (const def_obj_t* kind = object->find(type))
                (void)trophy->set_value("type_name", kind->get_dvalue("name", "unknown"));
        }
    }
    // The instance's own scale is recorded, not the product with the species-and-gender factors.
    const f32 scale3[3] = {instance_scale.x, instance_scale.y, instance_scale.z};
    (void)trophy->set_point("scale", scale3);
    (void)trophy->set_real("score", score);
    (void)trophy->set_real("weight", weight);
    (void)trophy->set_real("points_factor", points_factor);
}

void animal_t::set_score_from_size(def_obj_t* instance, const def_obj_t* species_gender, const vec3* size_scale,
                                   randomizer_t* random)
{
    const char* kind = species_gender->get_dvalue("scoring_type", "size");
    // These kinds get an explicit 0 instead of no key, so load_definition does not report a
    // missing score. They return before any random number is drawn.
    if (strcasecmp(kind, "antlers") == 0 || strcasecmp(kind, "none") == 0) {
        (void)instance->set_real("score", 0.0f);
        return;
    }
    // An unknown kind is reported and then scored by size all the same.
    if (strcasecmp(kind, "size") != 0) host->error("invalid animal scoring type (%s) - falling back to size", kind);
    const char* range = species_gender->get_value("score_range");
    if (!range) {
        host->error("cannot get animal scoring range !");
        return;
    }
    f32 a = 0.0f, b = 0.0f;
    if (!split_range(range, &a, &b)) {
        host->error("invalid animal scoring range (%s)", range);
        return;
    }
    // Clamped, so a size outside the range scores like its nearest end. For "100:200" and a scale
    // of 1, t = 0.5 gives 150, and the spread of 2 percent puts the score between 147 and 153.
    const f32 t = std::fmin(std::fmax(size_fraction(size_scale), 0.0f), 1.0f);
    const f32 value = (a + t * (b - a)) * spread_factor(score_spread, next_draw(random));
    (void)instance->set_real("score", value);
}

void animal_t::set_weight_from_size(def_obj_t* instance, const def_obj_t* species_gender, const vec3* size_scale,
                                    randomizer_t* random)
{
    const char* range = species_gender->get_value("weight_range");
    if (!range) {
        // On a missing or malformed range the weight key is left as it was, and no random number
        // is used up.
        host->error("cannot get animal weight range !");
        return;
    }
    f32 a = 0.0f, b = 0.0f;
    if (!split_range(range, &a, &b)) {
        host->error("invalid animal weight range (%s)", range);
        return;
    }
    // Unlike the score, t is not clamped, so the weight runs on past the range: a scale of 1.5 on
    // each axis gives t = 1.333, and "60:90" then yields 100 before the spread of 7 percent.
    const f32 t = size_fraction(size_scale);
    const f32 value = (a + t * (b - a)) * spread_factor(weight_spread, next_draw(random));
    (void)instance->set_real("weight", value);
}
