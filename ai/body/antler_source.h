// The antler server as the animals see it: builds, draws, describes, measures and scores the
// generated antlers of a species and gender. The antler server implements it; an animal (or the
// population that draws new descriptions) finds it on the entity of the bridge's antler-server
// slot through antler_source_of, the one place it is looked up. Antlers and scores stay opaque
// here: only the server knows their records.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class def_obj_t;
class game_bridge_t;
class game_world_t;

class antler_t;         // one generated antler; its record belongs to the server's folder
class antler_score_t;   // the measured pair of antlers; same
struct psm_t;

class antler_source_t {
public:
    antler_source_t(const antler_source_t&) = delete;
    antler_source_t& operator=(const antler_source_t&) = delete;

    // Builds the antler of a description child ("left_antler" side 0, "right_antler" side 1) of
    // an animal's def object, whose "species" and "type" name the parts; null on failure
    // (reported). The caller owns the antler and gives it back through destroy_antler.
    [[nodiscard]] virtual antler_t* create_from_description(const def_obj_t* animal, const def_obj_t* description,
                                                            u32 side) = 0;
    // Beams plus simple beams of the species and gender: the exclusive bound of a new
    // "main_beam_index"; 0 when the species and gender have no antler parts.
    virtual u32 beam_choice_count(const char* species, const char* gender) = 0;
    // Frees an antler and every node it owns; null is fine.
    virtual void destroy_antler(antler_t* antler) = 0;
    // Queues the antler's parts at the current graphics transform (the caller pushes the
    // attachment bone's matrix first).
    virtual void draw_antler(const antler_t* antler, game_world_t* world) = 0;
    // Writes the antler's description keys into the object; false when a key cannot be stored.
    virtual bool write_antler_description(const antler_t* antler, def_obj_t* out) = 0;
    // Measures a pair (either may be null) under the attachment matrices and the animal's
    // combined scale; null only when the host has no memory (reported). The caller owns the
    // score and gives it back through destroy_score.
    [[nodiscard]] virtual antler_score_t* measure_pair(const antler_t* left, const antler_t* right,
                                                       const mat4& left_matrix, const mat4& right_matrix,
                                                       const vec3& animal_scale) = 0;
    // Writes the side keys into the record's "left_antler" / "right_antler" children that exist
    // and the pair's spreads and total into the record.
    virtual void write_score(const antler_score_t* score, def_obj_t* record) = 0;
    // The pair's "antlers_score_total"; 0 for a null score.
    virtual f32 score_total(const antler_score_t* score) const = 0;
    // Frees a score and its side records; null is fine.
    virtual void destroy_score(antler_score_t* score) = 0;

protected:
    antler_source_t() = default;
    ~antler_source_t() = default;   // the server is destroyed as the entity it is
};

// The source of an antler-server slot's item, or null (no item, no data, another kind).
antler_source_t* antler_source_of(c_item_t* antler_server);
// The source of the bridge's antler-server slot, or null (no bridge, no server).
antler_source_t* antler_source_of(const game_bridge_t* bridge);

// Draws each side's antler at its bone of the posed model: the bone's matrix and its inverse
// pushed on the world matrix. A side whose bone is -1 is drawn at the model's origin; one whose
// bone cannot be read (or without a model) is left out.
void draw_antlers_at_bones(antler_source_t* source, psm_t* psm, antler_t* const* antlers, const i32* bones,
                           u32 sides, game_world_t* world);
