// The water-noise texture's life in the module.
#include "render/proc_textures.h"

#include <new>

#include "module/base/host_table.h"
#include "render/water_noise.h"

namespace {
water_noise_t* water_noise = nullptr;   // owned (host memory); listed in the dynamic textures
}

water_noise_t* proc_textures_start()
{
    // Repeated starts return the texture already made.
    if (water_noise) return water_noise;
    void* memory = host->mem_sys_alloc(sizeof(water_noise_t));
    if (!memory) {
        host->error("[water_noise_t] no memory for %s", water_noise_name);
        return nullptr;
    }
    water_noise = new (memory) water_noise_t(water_noise_side, water_noise_side, water_noise_name);
    // If listing fails, the stop frees the texture and clears the pointer, so null is returned.
    if (!dyn_texture_add(water_noise)) proc_textures_stop();
    return water_noise;
}

void proc_textures_stop()
{
    if (!water_noise) return;
    // The texture leaves the list before its memory goes; the explicit destructor call pairs with
    // the placement new.
    dyn_texture_remove(water_noise);
    water_noise->~water_noise_t();
    host->mem_sys_free(water_noise);
    water_noise = nullptr;
}
