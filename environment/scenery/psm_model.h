// One static model chosen by a model definition file, with its own position, rotation and
// scale: the base of the editor's placed statics and of the containers. It acts only in the
// mission editor: it loads and shows its model there, drops itself onto the ground on request
// and draws a wireframe. It has no run-time behaviour of its own.
#pragma once

#include "world/entities/entities.h"

struct c_item_t;
struct psm_t;

constexpr u32 psm_model_name_size = 64;       // bytes of def_name, terminator included
constexpr f32 psm_model_drop_reach = 50000.0f;   // world units above and below a drop's trace
constexpr u32 psm_model_alloc_flags = 16;     // instance flags of a static model

class psm_model_t : public placed_entity_t {
public:
    bool editor_wireframe = false;          // the editor draws the wireframe in every draw state;
                                            //   "editor_wireframe"
    bool drop_to_ground = false;            // changing it drops the entity onto the ground;
                                            //   "drop_to_ground"
    vec3 model_scale{1.0f, 1.0f, 1.0f};     // per axis; "model_scale"
    vec3 model_rotation{0.0f, 0.0f, 0.0f};  // angle triple, degrees; "model_rotation"
    char def_name[psm_model_name_size] = {};   // model definition file; empty: no model; "def_name"
    c_item_t* model = nullptr;              // the psx instance; owned (psm_free), null without one
    edit_light_fn lights = nullptr;         // the editor's light callback; borrowed, null outside
                                            //   the editor
    vec3* wireframe = nullptr;              // edges of the visible parts' triangles, two world
                                            //   points each; owned (host memory), built on demand
    u32 wireframe_points = 0;               // points in wireframe

    // Exposed values: "editor_wireframe", "drop_to_ground", "model_scale", "model_rotation",
    // "def_name", then the spatial entity's.
    static const evalue_def_t defs[];

    psm_model_t();
    ~psm_model_t() override;
    psm_model_t(const psm_model_t&) = delete;
    psm_model_t& operator=(const psm_model_t&) = delete;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    // The wireframe (when editor_wireframe is set or in draw state 1).
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;
    // The model at the entity's transform, queued in the "default" table.
    void edit_draw_3d(i32 edit_state) override;
    // Keeps the light callback and loads the model for the editor.
    void edit_post_init(edit_trace_fn trace, edit_light_fn light) override;
    // "def_name" reloads, "drop_to_ground" drops (both answer true); "position",
    // "model_rotation" and "model_scale" drop the cached wireframe.
    bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                          edit_trace_fn trace, edit_move_fn move) override;
    // Frees the model and the wireframe.
    void edit_destroy() override;
    // The box of the model's part spheres around the position, merged into min-max.
    bool edit_get_range(vec3* min, vec3* max) const override;

    // The slot after attach_body: builds the collision of a loaded run-time model from its psx
    // item. The base builds none and answers true.
    virtual bool build_geom(c_item_t* psx_item);

    // The model's information, or null without a model.
    psm_t* info() const;
    // identity -> translate(position) -> rotate(model_rotation) -> scale(model_scale).
    void model_transform(axial_t* out) const;
    // Loads the model of def_name: the editor form made static, or the run-time form made from
    // the precached psx item (handed to build_geom). True when a model exists afterwards; an
    // empty def_name answers false without a message, as does a file that gives no model.
    [[nodiscard]] bool load_model(bool editor);
    // The editor form of a definition's level-0 model, made static; null (without a message) for
    // an empty path or a file that gives no model. The caller owns it (psm_free).
    [[nodiscard]] static c_item_t* alloc_editor_model(const char* def_path);
    // Frees the model (when any) and the wireframe.
    void free_model();

private:
    static c_item_t* alloc_model(const char* def_path, bool editor, psm_model_t* geom_owner);
    void give_callbacks();
    bool build_wireframe();
    void drop_wireframe();
};
