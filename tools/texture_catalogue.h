// The textures the texture tool draws from code for the data folder: each one's name (its path
// under "/textures/" without ".png"), size, whether it tiles, and the function that paints a
// texel of it. No image is taken from elsewhere.
#pragma once

#include <string>
#include <vector>

#include "tools/texture_noise.h"

struct texture_entry_t {
    const char* name;                      // "ground/grass": "/textures/ground/grass.png" and ".tobj"
    int width, height;                     // texels, powers of two
    bool tiles;                            // repeats seamlessly across both edges
    rgba_t (*paint)(const texel_t& at);    // the colour of one texel
};

// Every texture of the data folder, in a fixed order.
const std::vector<texture_entry_t>& texture_catalogue();

// The catalogue's parts, one per family of textures.
void texture_surfaces(std::vector<texture_entry_t>* out);   // ground, plants, animals, scenery, gear
void texture_skies(std::vector<texture_entry_t>* out);      // sky, clouds, water, effects, decals
void texture_pictures(std::vector<texture_entry_t>* out);   // the UI's small images
