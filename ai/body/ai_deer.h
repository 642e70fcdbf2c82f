// A deer; registered as "ai.deer". It is an animal with a brain in everything it does, and it
// carries up to two antlers grown on bones of its model: built by the level's antler server from
// the instance's "left_antler" and "right_antler" descriptions, measured once at load, drawn at
// their bones every frame and written into the trophy record with their score.
#pragma once

#include "ai/brain/ai_animal.h"

class antler_t;
class antler_score_t;
class antler_source_t;

// Sides of the antlers, as the antler server numbers them.
constexpr u32 deer_antler_left = 0;
constexpr u32 deer_antler_right = 1;
constexpr u32 deer_antler_sides = 2;

class ai_deer_t : public ai_animal_t {
public:
    antler_t* antlers[deer_antler_sides] = {};   // left, right; owned, made and freed by the server
    i32 antler_bones[deer_antler_sides] = {-1, -1};   // model bone of "la_bone", "ra_bone"; -1 none
    antler_score_t* antler_score = nullptr;      // the measured pair; owned, freed by the server
    c_item_t* antler_server = nullptr;           // the server the antlers and score came from;
                                                 //   counted while they are held

    ai_deer_t();
    ~ai_deer_t() override;

    const char* get_default_name() const override { return "ai_deer"; }
    // The animal's load, then the antlers of the sides whose bone the species-and-gender object
    // names and whose description the instance holds, then their measure under the bones'
    // matrices and the combined scale. A level without an antler server leaves the deer bare
    // (said once in the log); an antler the server refuses leaves its side bare.
    [[nodiscard]] bool load_definition(i32 environment_index, const def_obj_t* instance,
                                       const def_obj_t* species_gender, const def_pool_t* game_pool) override;
    // The animal's model, then each antler at its bone's current matrix.
    void update_model(game_world_t* world) override;
    // The basic keys, a "left_antler" and "right_antler" child with the description of each
    // antler the deer carries, then the score's keys.
    void write_trophy_record() override;
    // Gives the antlers and their score back to the server, then the animal's destroy.
    void destroy(i32 stage) override;

    // ---- queries ----
    // The total of the measured pair; 0 without a score.
    f32 antler_total() const;

private:
    // The server the antlers came from, or null when none is held.
    antler_source_t* held_source() const;
    // Frees the antlers and the score through the server and lets go of it.
    void release_antlers();
};
