// Localised texts of the level with their values filled in. A translation is data, so it is
// never handed to printf: each "%s", "%d", "%i" or "%u" it holds takes the next value as text,
// "%f" and "%.<n>f" take it as a real written with 6 or n decimals, "%%" writes '%', any other
// '%' stays as written, and a conversion past the last value is left
// out, so no translation can read what it was not given.
#pragma once

#include "tolv/types.h"

// The translation of key with the values filled in, cut to size - 1 bytes.
void level_text_fill(const char* key, const char* const* values, u32 count, char* out, u32 size);
