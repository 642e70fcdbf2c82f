// Fog state and light table of the shader library.
#include "render/shader_fog_light.h"

#include <cstring>
#include <initializer_list>

#include "module/base/host_table.h"
#include "render/shader_gfx.h"

namespace {

u32 fog_state[fog_record_words];
u32 light_table[light_table_size][light_record_words];

i32 path_of(void* context)
{
    // Without the hook the path is 0, which both setters below treat as unknown and report.
    return shader_gfx->get_path ? shader_gfx->get_path(context) : 0;
}

// A copy of the light with the red, green and blue of its first two colours halved.
void halved(const u32* light, u32* out)
{
    std::memcpy(out, light, sizeof(u32) * light_record_words);
    for (i32 word : {2, 3, 4, 6, 7, 8}) {
        // The words hold float bits, so memcpy moves them in and out without breaking the aliasing
        // rules. A red of 1.0 becomes 0.5; words 5 and 9, the fourth values of the two colours,
        // stay as they were.
        f32 c;
        std::memcpy(&c, out + word, 4);
        c *= 0.5f;
        std::memcpy(out + word, &c, 4);
    }
}

}  // namespace

void shdlib_proxy(void* context, const u32* fog)
{
    const i32 path = path_of(context);
    switch (path) {
    case 1: case 3: case 4: case 6: case 7: case 8: case 9: case 13: case 14:
        if (shader_gfx->fog) shader_gfx->fog(context, fog);
        break;
    case 5: case 10:
        break;   // the vertex programs take fog from the shaders' constants
    default:
        host->error("[shdlib_proxy] unknown path");
        break;
    }
    // The copy is made on each path, even an unknown one, so shd_fog_state does not depend on
    // whether the hook was called.
    if (fog)
        std::memcpy(fog_state, fog, sizeof fog_state);
    else
        std::memset(fog_state, 0, sizeof fog_state);
}

void shdlib_proxy_light(void* context, i32 index, const u32* light)
{
    // The index is checked before the path is asked for, since it addresses light_table below.
    if (index < 0 || index >= light_table_size) {
        host->error("[shdlib_proxy] light index %d out of 0..%d", index, light_table_size - 1);
        return;
    }
    const i32 path = path_of(context);
    u32 copy[light_record_words];
    switch (path) {
    case 1:
        if (shader_gfx->light) shader_gfx->light(context, index, light);
        // Path 1 is the one path that keeps the colours at full strength.
        if (light) std::memcpy(light_table[index], light, sizeof copy);
        break;
    case 3: case 4: case 6: case 7: case 9: case 13:
        if (light) {
            halved(light, copy);
            // The hook and the table get the same halved record, so fixed-function lighting and
            // shader constants agree.
            if (shader_gfx->light) shader_gfx->light(context, index, copy);
            std::memcpy(light_table[index], copy, sizeof copy);
        } else if (shader_gfx->light) {
            shader_gfx->light(context, index, nullptr);
        }
        break;
    // These paths never call the light hook; the table is the only place the light goes.
    case 5: case 8: case 10: case 14:
        if (light) {
            halved(light, copy);
            std::memcpy(light_table[index], copy, sizeof copy);
        }
        break;
    default:
        host->error("[shdlib_proxy] unknown path");
        break;
    }
}

const u32* shd_fog_state()
{
    return fog_state;
}

const u32* shd_light(i32 index)
{
    // Points into the live table, so a later shdlib_proxy_light or reset changes what the caller
    // reads.
    return index >= 0 && index < light_table_size ? light_table[index] : nullptr;
}

void shd_fog_light_reset()
{
    std::memset(fog_state, 0, sizeof fog_state);
    std::memset(light_table, 0, sizeof light_table);
}
