// The base of the tools the hunter sets down in the world and picks up again (bait, blind, tree
// stand): the placed model with its collision body, the put and get sounds, the use that places
// a carried item or asks to pick a placed one up, and the text shown when a placing is refused.
#pragma once

#include "actors/equipment/equipment.h"
#include "tolv/vmath.h"

class cd_geo_t;
class hunter_t;
struct cd_hit_t;
struct level_marker_t;

// Where a requested pick-up is carried out.
constexpr i32 placeable_pick_in_draw = 0;      // in the draw, while the item is visible
constexpr i32 placeable_pick_in_handler = 1;   // in the handler
constexpr i32 placeable_text_size = 64;        // bytes of the refusal text, terminator included
constexpr f32 placeable_reach = 125.0f;        // world units ahead of the eye a bait or blind goes
constexpr f32 placeable_drop = 5000.0f;        // world units searched for ground below that point
constexpr u32 placeable_ground_filter = 3;     // trace filter mode of the ground search
// Refusal texts, localised in "/scripts/local.def".
constexpr const char* placeable_no_pick = "@@g_dr_pick@@";       // a pick-up is refused
constexpr const char* placeable_blocked = "@@g_eq_blocked@@";    // the way to the spot is blocked
constexpr const char* placeable_no_ground = "@@g_eq_noground@@"; // no ground below the spot
constexpr const char* placeable_too_steep = "@@g_eq_steep@@";    // the ground is too steep
constexpr const char* placeable_no_tree = "@@g_eq_notree@@";     // no tree for a stand before the hunter

class placeable_t : public equipment_t {
public:
    quat_t orientation;                       // of the placed model
    vec3 scale{1.0f, 1.0f, 1.0f};             // "scale"
    axial_t placement;                        // identity, translated to the position, rotated, scaled
    c_item_t* model = nullptr;                // static instance of "psx"; owned (psm_free)
    f32 bounding_radius = 0.0f;               // of the model's parts, scaled; world units
    i32 pick_mode = placeable_pick_in_draw;   // placeable_pick_*
    intptr_t put_sound = 0;                   // "put_sound"; owned (snd_delete)
    intptr_t get_sound = 0;                   // "get_sound"; owned (snd_delete)
    char refusal[placeable_text_size] = {};   // the last refusal's text key
    cd_geo_t* body = nullptr;                 // collision of the model; counted (one reference)
    bool body_inserted = false;               // the body is in the physics processor
    bool placed = false;
    bool pick_requested = false;
    level_marker_t* marker = nullptr;         // the map marker while placed; the level controller's

    static const entity_stages_t destroy_stages;   // stage 0

    placeable_t();
    ~placeable_t() override;
    placeable_t(const placeable_t&) = delete;
    placeable_t& operator=(const placeable_t&) = delete;

    const char* get_default_name() const override { return "placeable_t"; }
    // A pick-up requested in handler mode is carried out here.
    void handler() override;
    // While placed and visible: the model at its placement; a pick-up requested in draw mode.
    void draw() override;
    // Stage 0 frees the sounds, the model and the body.
    void destroy(i32 stage) override;
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // The base keys, "put_sound", "get_sound", "scale" and the model of "psx" in the area's look
    // ("look_<area>" when the entry has it, else "look") with its collision body.
    void load(const def_obj_t* def) override;
    // Refused while the put or get sound plays. Placed: asks for the pick-up. Carried: places
    // the item (a use) or shows the refusal text.
    bool toggle() override;

    // Finds the spot and puts the item there; false with refusal filled when there is none.
    [[nodiscard]] virtual bool place() = 0;
    // Tests whether the hunter may pick the item up and, when he may, undoes the placing.
    [[nodiscard]] virtual bool can_pick_up() = 0;

    // The hunter's eye, the heading and the view angles placing starts from.
    [[nodiscard]] static bool hunter_eye(const hunter_t* h, vec3* eye);
    // The bait's and blind's spot: the ground below the point placeable_reach ahead of the eye,
    // the way to it clear. False with refusal filled.
    [[nodiscard]] bool find_ground_ahead(const hunter_t* h, cd_hit_t* ground);
    // The bait's and blind's test by the hunter's view: first person, the model visible within
    // 200 units; external view, within 200 units and in a wide cone of the view; on a utility, never.
    [[nodiscard]] bool hunter_may_reach(const hunter_t* h) const;

protected:
    // Sets the placement from the position, orientation and scale.
    void build_placement();
    // Fills the refusal text and answers false.
    bool refuse(const char* key);
    // The model's bone carried through the placement; identity (position) when it is missing.
    void bone_placement(i32 bone, mat4* out) const;
    // Index of a bone of the model, or -1.
    i32 find_bone(const char* name) const;
    // The map marker at the position with the item's "icon".
    void add_map_marker();
    void remove_map_marker();

private:
    void finish_pick_up();
    void release_body();
    void load_model(const def_obj_t* def);
    bool sounds_playing() const;
};
