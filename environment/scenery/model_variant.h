// The variant a definition's "lod" value names in a model file: a number, or a variant's name.
#pragma once

#include <cstdlib>

#include "module/base/host_table.h"
#include "tolv/types.h"

struct c_item_t;

// The variant index a "lod" value names: its number when it is one (0 to 63), else the variant
// of that name in the model; -1 when there is none.
inline i32 model_variant_index(c_item_t* psx, const char* text)
{
    if (!psx || !text || !text[0]) return -1;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0') return n >= 0 && n < 64 ? static_cast<i32>(n) : -1;
    return host->psx_variant2idx(psx, text);
}
