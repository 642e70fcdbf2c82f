// The measure of one antler: the lengths of its beam and of every tine in inches, their totals,
// and the beam's tip and inner points under the attachment matrix, from which the pair's spreads
// are taken. A simple antler keeps its simple score here instead.
#pragma once

#include "module/base/host_alloc.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

class antler_t;
class def_obj_t;

class antler_side_score_t : public host_allocated_t {
public:
    f32 beam_length = 0.0f;            // inches
    u32 typical_count = 0;             // normal tines of the antler
    f32* typical_lengths = nullptr;    // [typical_count], inches, in list order; the front of the
                                       //   one buffer, owned, host memory
    u32 atypical_count = 0;            // abnormal tines of the antler
    f32* atypical_lengths = nullptr;   // [atypical_count], inches; the back of the same buffer
    f32 typical_total = 0.0f;          // inches
    f32 atypical_total = 0.0f;         // inches
    f32 all_total = 0.0f;              // beam length + typical total + atypical total
    vec3 tip_point;                    // world units: the beam's last trunk bone under the attachment
    vec3 inner_point;                  // world units: the beam's "inner" bone under the attachment
    f32 simple_score = 0.0f;           // simple species only

    antler_side_score_t() = default;
    antler_side_score_t(const antler_side_score_t&) = delete;
    antler_side_score_t& operator=(const antler_side_score_t&) = delete;
    virtual ~antler_side_score_t();   // frees the lengths buffer

    // Measures a measured antler (one with a main beam) under the root matrix: the lengths along
    // its display list and the tip and inner points. False when the host has no memory for the
    // lengths (reported); the record then holds what was measured without them.
    [[nodiscard]] bool measure(const antler_t* antler, const mat4& root);
    // Adds a part's length by its kind: beam, next typical length, next atypical length.
    void add_part(u32 kind, f32 length);
    // Sets the side's keys in the object.
    void write(def_obj_t* side) const;

private:
    u32 typical_next = 0;    // lengths filled so far while measuring
    u32 atypical_next = 0;
};
