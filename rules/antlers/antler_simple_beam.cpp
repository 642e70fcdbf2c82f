/*
 * Parses the score range of a simple beam from text.
 */
#include "rules/antlers/antler_simple_beam.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

void antler_simple_beam_t::set_range(const char* text)
{
    range_low = 0.0f;
    range_high = 0.0f;
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    if (!colon) return;
    // strtof stops at the first character that is no number, so "10:85" gives 10 here and 85
    // below.
    const f32 low = std::strtof(text, nullptr);
    const f32 high = std::strtof(colon + 1, nullptr);
    range_low = std::isfinite(low) ? low : 0.0f;     // a range that is no number scores 0
    range_high = std::isfinite(high) ? high : 0.0f;
}
