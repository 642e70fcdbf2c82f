// A simple beam: the one part of an antler of a species scored "simple", which is not measured
// but scored by its size within the beam's score range.
#pragma once

#include "rules/antlers/antler_part.h"

class antler_simple_beam_t : public antler_part_t {
public:
    f32 range_low = 0.0f;    // score of the smallest antler
    f32 range_high = 0.0f;   // score of the largest antler

    antler_simple_beam_t() = default;

    u32 kind() const override { return antler_kind_simple_beam; }

    // Reads "low:high"; a text without ':' (or none) leaves both 0.
    void set_range(const char* text);
};
