/*
 * Decodes the stored records of AI areas and implements the editor marker that describes such an
 * area as a circle. The marker's values are exposed through a linked table, it registers with the
 * bridge late in its initialisation, and its outline and bounds are worked out from the current
 * position and radius at each call. Decoding is independent of the marker and keeps no state.
 */
#include "ai/navigation/ai_area_editor.h"

#include <cmath>
#include <cstring>

#include "ai/environment/ai_areas.h"
#include "module/module.h"
#include "tolv/edit_draw_list.h"

namespace {

constexpr f32 two_pi = 6.28318531f;

u32 word_at(const u8* at)
{
    // Assembled byte by byte, so neither the host's byte order nor the record's alignment matters.
    return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
           static_cast<u32>(at[3]) << 24;
}

// The word's bits as a float, unchanged: the record copies its words.
f32 real_at(const u8* at)
{
    const u32 bits = word_at(at);
    f32 value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void ai_area_decode(const u8* r, ai_area_t* out)
{
    out->centre = vec3(real_at(r), real_at(r + 4), real_at(r + 8));
    out->radius = real_at(r + 12);
    out->extra[0] = real_at(r + 20);
    out->extra[1] = real_at(r + 16);
    out->type = word_at(r + 24);
    out->food = real_at(r + 28);
    out->water = real_at(r + 32);
    // The flags are derived, not stored: food 2.0 with water 0.0 sets only the food bit, and a
    // negative value sets none.
    out->flags = static_cast<u8>((out->food > 0.0f ? ai_area_food : 0) | (out->water > 0.0f ? ai_area_water : 0));
}

const evalue_def_t ai_area_editor_t::defs[] = {
    {"radius", "500.0", ev_float, 0, sizeof(f32), ev_field<&ai_area_editor_t::radius>, nullptr, nullptr, &defs[1]},
    {"food", "0.0", ev_float, 0, sizeof(f32), ev_field<&ai_area_editor_t::food>, nullptr, nullptr, &defs[2]},
    {"water", "0.0", ev_float, 0, sizeof(f32), ev_field<&ai_area_editor_t::water>, nullptr, nullptr, &defs[3]},
    {"area_type", "", ev_string, 0, ai_area_type_size, ev_field<&ai_area_editor_t::area_type>, nullptr, nullptr,
     object_e::defs},
};

ai_area_editor_t::ai_area_editor_t()
{
    flags &= static_cast<u8>(~entity_on_draw_list);
}

i32 ai_area_editor_t::init(i32 stage)
{
    const i32 result = object_e::init(stage);
    if (result != 0 || stage != 10) return result;
    // Reached only when the base class succeeded at stage 10. The bridge's answer is ignored, so a
    // marker that could not be added still initialises.
    if (game_bridge_t* bridge = game_world_bridge(proc)) (void)bridge->add_ai_area(item);
    return 0;
}

void ai_area_editor_t::edit_draw(i32, edit_draw_list_t* list)
{
    if (!list) return;
    vec3 circle[ai_area_circle_steps + 1];
    for (u32 i = 0; i <= ai_area_circle_steps; ++i) {
        // The modulo brings step 32 back to angle 0, so the last of the 33 points equals the first
        // exactly and the strip closes.
        const f32 a = two_pi * static_cast<f32>(i % ai_area_circle_steps) / static_cast<f32>(ai_area_circle_steps);
        circle[i] = vec3(position.x + radius * std::cos(a), position.y, position.z + radius * std::sin(a));
    }
    (void)list->add(edit_draw_kind_t::strip, circle, ai_area_circle_steps + 1, colour());
}

bool ai_area_editor_t::edit_get_range(vec3* min, vec3* max) const
{
    if (!min || !max) return false;
    *min = vec3(position.x - radius, position.y, position.z - radius);
    *max = vec3(position.x + radius, position.y, position.z + radius);
    return true;
}
