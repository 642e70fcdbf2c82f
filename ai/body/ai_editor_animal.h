// An animal figure without behaviour ("ai.editor_animal"): what the mission editor places for
// each animal of a mission. It shows the species' model at the animal's place, turned and sized
// as its instance says (three times the species' size, to be seen from the editor's heights),
// with the antlers its instance describes, and it writes the score and weight that size gives
// into the instance. The trophy room's animal builds on it.
#pragma once

#include "ai/body/animal.h"
#include "module/base/object_e.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class antler_t;
class antler_source_t;
class def_obj_t;
class def_pool_t;
class game_world_t;
class pba_inst_t;

constexpr u32 editor_animal_sides = 2;          // left and right antler
constexpr f32 editor_animal_magnify = 3.0f;     // the editor shows animals this much larger
constexpr u32 editor_animal_channels = 1;       // behaviour channels of the model

class ai_editor_animal_t : public object_e {
public:
    u8 loaded = 0;                                     // a definition has been read
    quat_t orientation;                                // from the definition's "orientation"
    vec3 scale{1.0f, 1.0f, 1.0f};                      // instance x species scale (x 3 here)
    vec3 sphere_centre{0.0f, 0.0f, 0.0f};              // bounding sphere: centre, always 0
    f32 sphere_radius = 0.0f;                          //   and radius, world units, scale applied
    i32 part_index[animal_hit_part_count];             // model part of each hit part, -1 absent
    c_item_t* model = nullptr;                         // behaviour instance; counted
    antler_t* antlers[editor_animal_sides] = {};       // left, right; owned, made and freed by
                                                       //   the antler server
    i32 antler_bones[editor_animal_sides] = {-1, -1};  // model bone of each antler, -1 none
    c_item_t* antler_server = nullptr;                 // the server the antlers came from;
                                                       //   counted while they are held

    ai_editor_animal_t();
    ~ai_editor_animal_t() override;
    ai_editor_animal_t(const ai_editor_animal_t&) = delete;
    ai_editor_animal_t& operator=(const ai_editor_animal_t&) = delete;

    const char* get_default_name() const override { return "ai_editor_animal"; }
    // Advances the model's animation by the world's frame time.
    void handler() override;
    // When loaded and the bounding sphere at the position is in view: the model and antlers
    // under the position, orientation and scale.
    void draw() override;
    // Gives the antlers and the model back.
    void destroy(i32 stage) override;

    // ---- the editor animal's own operations ----
    // Queues the model under the current transform, then each antler at its bone.
    virtual void draw_model(game_world_t* world);
    // Reads the animal from its instance: the species and gender object "species.<species>.
    // <type>" of the pool, the model and antlers, the place and turn, the "score" and "weight"
    // of its size written into the instance, the scale and the bounding sphere. An earlier
    // definition is released first. False (reported) when the species and gender are unknown.
    [[nodiscard]] virtual bool load(def_obj_t* instance, const def_pool_t* game_pool);

    // ---- queries ----
    // The behaviour instance of the model, or null.
    pba_inst_t* instance() const;

protected:
    // The species and gender object of a definition, or null with "cannot find animal %s type %s".
    const def_obj_t* find_species(const def_obj_t* definition, const def_pool_t* game_pool);
    // The model from the species and gender's "model" and "look", its hit parts (every part from
    // "lod" on hidden), the definition's scale, and the antlers of the sides the species and
    // gender names a bone for and the definition describes.
    void set_up_model(const def_obj_t* definition, const def_obj_t* species_gender);
    // Merges the visible parts' spheres from the last part to the first into the entity's
    // bounding sphere under the scale.
    void measure_sphere();
    // Each antler at its bone's current matrix under the current transform.
    void draw_antlers(game_world_t* world);
    // Gives the antlers to their server and the model back; not loaded afterwards.
    void release();

private:
    antler_source_t* held_source() const;
};
