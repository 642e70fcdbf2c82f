/*
 * Turns a mission's animal instance into an animated figure with antlers, and works out the sphere
 * used to cull it. load drives the work in a fixed order: release the old figure, find the species
 * object, set up model and antlers, write score and weight, combine the scales, measure the
 * sphere. After that, handler advances the animation and draw shows the figure under one pushed
 * matrix. The model and the antler server are counted references, and release gives both back.
 */
#include "ai/body/ai_editor_animal.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "ai/body/animal.h"
#include "ai/body/antler_source.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

namespace {

// Per side: the species-and-gender key naming the bone and the definition's description child.
struct antler_side_keys_t {
    const char* bone;
    const char* description;
};
// The row number is the side, used as the index into antlers and antler_bones and passed to the
// antler server; left is 0 and right is 1.
constexpr antler_side_keys_t side_keys[editor_animal_sides] = {{"la_bone", "left_antler"},
                                                                {"ra_bone", "right_antler"}};

// Bytes for the whole "species.<species>.<type>" key with its terminator; snprintf cuts a longer
// key to 511 characters, and the lookup then uses the cut one.
constexpr u32 species_key_size = 512;

}  // namespace

// part_index has no initializer in the class, and 0 is a valid part, so the array is filled with
// -1 here.
ai_editor_animal_t::ai_editor_animal_t()
{
    for (i32& p : part_index) p = -1;
}

// The entity may be deleted without its destroy stages (a failed init); what it holds goes here.
ai_editor_animal_t::~ai_editor_animal_t()
{
    release();
}

// The cast relies on model holding only an item made by pba_inst_create.
pba_inst_t* ai_editor_animal_t::instance() const
{
    return model ? static_cast<pba_inst_t*>(model->data) : nullptr;
}

antler_source_t* ai_editor_animal_t::held_source() const
{
    return antler_server ? antler_source_of(antler_server) : nullptr;
}

// Runs from load, destroy and the destructor, so it leaves the fields at their starting values for
// the next run. The antlers go back first, because held_source needs antler_server still set.
void ai_editor_animal_t::release()
{
    if (antler_source_t* source = held_source())
        for (antler_t*& antler : antlers) source->destroy_antler(antler);
    for (antler_t*& antler : antlers) antler = nullptr;
    for (i32& bone : antler_bones) bone = -1;
    item_ref_reset(&antler_server);
    item_ref_reset(&model);
    for (i32& p : part_index) p = -1;
    loaded = 0;
}

void ai_editor_animal_t::destroy(i32 stage)
{
    release();
    object_e::destroy(stage);
}

// Looks at neither loaded nor visibility, so the animation also advances while the figure is out
// of view.
void ai_editor_animal_t::handler()
{
    const game_world_t* world = game_world_of(proc);
    if (model && world) pba_inst_update(model, world->frame_time());
}

void ai_editor_animal_t::draw()
{
    // Both tests are needed: load sets loaded even when the model could not be created.
    if (!loaded || !model) return;
    const f32 centre[3] = {position.x, position.y, position.z};
    if (!gfx_sphere_visible(centre, sphere_radius)) return;
    const mat4 m = animal_model_matrix(position, orientation, scale);
    // The early returns all come before a successful push, so each push is matched by the pop
    // below.
    if (!gfx_push_mult(&m.m[0][0], nullptr)) return;
    draw_model(game_world_of(proc));
    (void)gfx_pop();
}

void ai_editor_animal_t::draw_model(game_world_t* world)
{
    if (world && model) (void)world->queue_instance_model(model);
    draw_antlers(world);
}

void ai_editor_animal_t::draw_antlers(game_world_t* world)
{
    pba_inst_t* inst = instance();
    draw_antlers_at_bones(held_source(), inst ? inst->psm() : nullptr, antlers, antler_bones, editor_animal_sides, world);
}

// A species "deer" of type "male" is looked up as "species.deer.male". A null definition gives two
// empty names, and a null pool counts as not found.
const def_obj_t* ai_editor_animal_t::find_species(const def_obj_t* definition, const def_pool_t* game_pool)
{
    const char* species = definition ? definition->get_dvalue("species", "") : "";
    const char* type = definition ? definition->get_dvalue("type", "") : "";
    char key[species_key_size];
    std::snprintf(key, sizeof key, "species.%s.%s", species, type);
    const def_obj_t* found = game_pool ? game_pool->find(key) : nullptr;
    if (!found) error("cannot find animal %s type %s", species, type);
    return found;
}

void ai_editor_animal_t::set_up_model(const def_obj_t* definition, const def_obj_t* species_gender)
{
    const char* model_path = species_gender->get_value("model");
    model = model_path ? pba_inst_create(model_path, species_gender->get_int("look", 0), nullptr, nullptr,
                                         editor_animal_channels)
                       : nullptr;
    // Reported but not fatal: without a model the part loop is skipped, while the scale and
    // antlers are still read.
    if (!model) error("couldn't create animal '%s'", model_path ? model_path : "");

    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    for (i32 h = 0; psm && h < animal_hit_part_count; ++h) {
        part_index[h] = host->psm_part_find(psm, animal_part_names[h]);
        // An index beyond the model's part count is treated like a missing part, so the visibility
        // call below gets only indices in range.
        if (part_index[h] < 0 || static_cast<u32>(part_index[h]) >= psm->part_count) {
            part_index[h] = -1;
            error("cannot find animal part (%s)", animal_part_names[h]);
            continue;
        }
        // "body" and "head" are shown; "lod" and the inner collision parts stay hidden.
        if (h >= 2) host->psm_part_set_visible(psm, static_cast<u32>(part_index[h]), 0);
    }

    f32 factors[3] = {1.0f, 1.0f, 1.0f};
    (void)definition->get_point("scale", factors);
    scale = vec3(factors[0], factors[1], factors[2]);

    bool wanted = false;
    for (const antler_side_keys_t& keys : side_keys)
        wanted |= species_gender->get_value(keys.bone) && definition->find(keys.description);
    if (!wanted) return;
    game_bridge_t* b = game_world_bridge(proc);
    c_item_t* server = b ? b->get(slot_antler_server) : nullptr;
    antler_source_t* source = server ? antler_source_of(server) : nullptr;
    if (!source) {
        warning("[ai_editor_animal_t] no antler server in the level: the figure grows no antlers");
        return;
    }
    // The reference is taken once however often this runs before release, and the antlers[side]
    // test below likewise keeps an antler from being made twice.
    if (!antler_server) {
        host->ci_inc_refs(server);
        antler_server = server;
    }
    for (u32 side = 0; side < editor_animal_sides; ++side) {
        const char* bone = species_gender->get_value(side_keys[side].bone);
        const def_obj_t* description = definition->find(side_keys[side].description);
        if (!bone || !description || antlers[side]) continue;
        antlers[side] = source->create_from_description(definition, description, side);
        antler_bones[side] = psm ? host->psm_bone_find_global(psm, bone) : -1;
    }
}

// Of two spheres the larger is the base; the other, when it does not fit inside, widens it to
// the sphere through both far sides.
void ai_editor_animal_t::measure_sphere()
{
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    bool any = false;
    vec3 centre(0.0f, 0.0f, 0.0f);
    f32 radius = 0.0f;
    // Counts down from the last part to 0; without a psm, or with no visible part, the radius
    // stays 0.
    for (u32 i = psm ? psm->part_count : 0; i-- > 0;) {
        if (!host->psm_part_get_visible(psm, i)) continue;
        const vec4& s = psm->parts[i].bsphere;
        vec3 c(s.x, s.y, s.z);
        f32 r = s.w;
        if (!any) {
            centre = c;
            radius = r;
            any = true;
            continue;
        }
        // After the swap radius is at least r, so getting past the containment test below means d
        // is above 0 and the division by d is sound.
        if (r > radius) {
            std::swap(c, centre);
            std::swap(r, radius);
        }
        const f32 d = (c - centre).length();
        if (d + r <= radius) continue;
        // With radius 3 at x = 0 and r = 1 at x = 4, d is 4 and merged is (4 + 3 + 1) / 2 = 4. The
        // centre moves by (4 - 3) / 4 of the way to x = 1, and the new sphere spans -3 to 5, both
        // far sides.
        const f32 merged = (d + radius + r) * 0.5f;
        centre = centre + (c - centre) * ((merged - radius) / d);
        radius = merged;
    }
    sphere_centre = vec3(0.0f, 0.0f, 0.0f);
    // Adding the centre's distance makes a sphere around the model's origin, which holds however
    // the figure is turned and lets draw test at position. The largest axis scale covers uneven
    // scaling: centre distance 1, radius 4 and a largest scale of 3 give 15.
    sphere_radius = (centre.length() + radius) * std::fmax(scale.x, std::fmax(scale.y, scale.z));
}

bool ai_editor_animal_t::load(def_obj_t* instance_def, const def_pool_t* game_pool)
{
    // Released before the lookup, so an unknown species leaves an empty figure with loaded at 0,
    // not the previous animal.
    release();
    const def_obj_t* species_gender = find_species(instance_def, game_pool);
    if (!species_gender) return false;
    set_up_model(instance_def, species_gender);

    f32 v[3];
    if (instance_def->get_point("position", v)) position = vec3(v[0], v[1], v[2]);
    f32 facing[3] = {0.0f, 0.0f, -1.0f};
    (void)instance_def->get_point("orientation", facing);
    orientation.set_cartes(vec3(facing[0], facing[1], facing[2]));

    // The size rules read the instance's own scale, before the species' and the editor's.
    animal_t::set_score_from_size(instance_def, species_gender, &scale, nullptr);
    animal_t::set_weight_from_size(instance_def, species_gender, &scale, nullptr);
    f32 factors[3];
    // Multiplied per axis: an instance scale of 1.1 and a species scale of 0.9 give 0.99, and the
    // magnification below makes it 2.97.
    if (species_gender->get_point("scale", factors)) scale = vec3(scale.x * factors[0], scale.y * factors[1], scale.z * factors[2]);
    scale = scale * editor_animal_magnify;
    // Must follow the last change to scale, which is folded into sphere_radius, and set_up_model,
    // which hides the parts the sphere leaves out.
    measure_sphere();
    loaded = 1;
    return true;
}
