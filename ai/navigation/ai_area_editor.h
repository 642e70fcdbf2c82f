// The area marker of the mission editor ("ai.area_editor", default name "ai_area"): a circle
// on the ground with the food and water it offers the animals and its area type. It joins the
// bridge's list of AI areas when initialised; the "areas.ai" file the game reads is prepared
// outside the program from such markers, and its records decode through ai_area_decode below.
#pragma once

#include "module/base/object_e.h"
#include "tolv/types.h"

struct ai_area_t;

constexpr u32 ai_area_type_size = 64;             // bytes of "area_type", terminator included
constexpr u32 ai_area_colour_water = 0xFF00FFFFu; // drawn so when water is below food
constexpr u32 ai_area_colour_food = 0xFFFF0000u;  // drawn so otherwise
constexpr u32 ai_area_circle_steps = 32;          // segments of the drawn circle

// Decodes one 36-byte record of "areas.ai" (nine little-endian 32-bit words): words 0-3 are the
// centre and radius, words 4 and 5 are stored swapped, word 6 is the type, words 7 and 8 the
// food and water values, which set the flags bit by bit when above 0.0.
void ai_area_decode(const u8* record, ai_area_t* out);

class ai_area_editor_t : public object_e {
public:
    f32 radius = 500.0f;                 // circle radius, world units; "radius"
    f32 food = 0.0f;                     // food value; "food"
    f32 water = 0.0f;                    // water value; "water"
    char area_type[ai_area_type_size] = {};   // area type name; "area_type"

    // Exposed values in order: "radius", "food", "water", "area_type", then object_e's.
    static const evalue_def_t defs[];

    // Off the world's draw list: the marker is the editor's only.
    ai_area_editor_t();

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "ai_area"; }
    // Every stage of object_e; at stage 10 the marker joins the bridge's AI areas.
    i32 init(i32 stage) override;
    // The circle of the radius around the position, in its colour.
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;
    // The position plus and minus the radius in x and z; y unchanged.
    bool edit_get_range(vec3* min, vec3* max) const override;

    // The drawn colour: ai_area_colour_water when water is below food, else ai_area_colour_food.
    u32 colour() const { return water < food ? ai_area_colour_water : ai_area_colour_food; }
};
