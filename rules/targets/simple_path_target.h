// A path target that carries one animated model and scores its "target_score" when hit; the
// eagles and squirrels of the mini games. Registered as "mini_games.simple_path_target".
#pragma once

#include "rules/targets/path_target.h"

class simple_path_target_t : public path_target_t {
public:
    char model_name[target_name_size] = {};   // exposed "model_name"
    ev_array_t model_skins;                   // exposed "model_skins": target_name_t, at most 4 used
    target_model_t own_model;                 // the model with the path's animations; empty when
                                              //   it did not load

    // Exposed values, newest first, then those of the path.
    static const evalue_def_t defs[];

    simple_path_target_t();
    ~simple_path_target_t() override;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "simple_path_target"; }
    // Stage 0 loads the model with the path's point and death animations.
    i32 init(i32 stage) override;
    // Stage 0 frees the model before the path's destroy.
    void destroy(i32 stage) override;
    // The record, the dying state and "target_score" to the range.
    void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                        const vec3* point) override;
};
