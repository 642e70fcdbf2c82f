// The running deer of a mini game: a path target that becomes a buck or a doe of a random size at
// every reset. A buck grows a new pair of antlers from the antler server and is worth its
// abnormal tines; a doe costs 50 points. Registered as "mini_games.deer_path_target".
#pragma once

#include "rules/targets/path_target.h"
#include "tolv/randomizer.h"

class antler_t;

constexpr u32 deer_key_size = 1024;          // species, gender and bone names
constexpr u32 deer_antler_bone_count = 2;    // left, right
constexpr i32 deer_doe_score = -50;          // points of a doe
constexpr u32 deer_doe_chance = 6;           // one deer in six is a doe
constexpr u32 deer_seed_range = 20000;       // seeds are drawn below this

class deer_path_target_t : public path_target_t {
public:
    char species_name[deer_key_size] = {};        // exposed "species_name"
    char buck_gender_name[deer_key_size] = {};    // exposed "buck_gender_name"
    ev_array_t antler_bone_names;                 // exposed "antler_bone_names": char[1024], exactly 2
    char buck_model_name[target_name_size] = {};  // exposed "buck_model_name"
    ev_array_t buck_model_skins;                  // exposed "buck_model_skins": target_name_t
    char doe_model_name[target_name_size] = {};   // exposed "doe_model_name"
    ev_array_t doe_model_skins;                   // exposed "doe_model_skins": target_name_t
    target_model_t buck_model;                    // the buck with the path's animations
    target_model_t doe_model;                     // the doe likewise
    vec3 base_scale{1.0f, 1.0f, 1.0f};            // "scale" as loaded; each deer's size multiplies it
    bool is_buck = false;                         // the current deer is a buck
    antler_t* antlers[deer_antler_bone_count] = {};   // left, right; the antler server's, owned
    i32 antler_bones[deer_antler_bone_count] = {-1, -1};   // bones of the buck model, -1 none
    i32 score = 0;                                // points of the current deer
    randomizer_t random;                          // the deer's own generator, seeded at stage 0

    // Exposed values, newest first, then those of the path.
    static const evalue_def_t defs[];

    deer_path_target_t();
    ~deer_path_target_t() override;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "deer_path_target"; }
    // Stage 0 keeps the base scale, loads both models, finds the antler bones and seeds the
    // generator from the host.
    i32 init(i32 stage) override;
    // Stage 0 frees both models and both antlers before the path's destroy.
    void destroy(i32 stage) override;
    // The record, the dying state and the deer's score to the range.
    void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                        const vec3* point) override;

    // A new deer (size, sex and for a buck new antlers and their score), then idle.
    void reset() override;
    // Each antler at its bone.
    void draw_attachments() override;

private:
    void free_antlers();
    void grow_antlers();
};
