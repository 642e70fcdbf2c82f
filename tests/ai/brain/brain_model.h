// An animal with a brain over a small behaviour description: the "body" postures and "head"
// directions the manners need, one or three variants of a manner, the standing-up transition,
// an addon, two death manners, a limp and a gallop. The model reports its animation events to
// the animal; tests may also deliver events themselves.
#pragma once

#include <memory>
#include <string>

#include "ai/brain/ai_animal.h"
#include "tests/render/pba_fixture.h"

// Behaviour indices of brain_model_text, in file order.
enum brain_model_behaviour_t : i32 {
    bm_stand, bm_lay, bm_walk, bm_sstand, bm_graze1, bm_graze2, bm_graze3, bm_eyes, bm_heartshot, bm_headshot,
    bm_limp, bm_gallop, bm_count
};

inline std::string brain_model_text()
{
    auto behaviour = [](const char* name, const char* features) {
        return std::string("  \"") + name + "\" { " + features + " channels { \"c\" { 0 anim { anim : \"wave\" } } } }\n";
    };
    const std::string meta = "features { \"body\" { \"stand\" \"lay\" \"walk\" \"trott\" \"gallop\" \"ramp\" \"wound\" }\n"
                             "           \"head\" { \"left\" \"right\" \"up\" \"down\" \"lay\" } }";
    const std::string rest = "behaviors {\n" + behaviour("stand", "features { \"body\" : \"stand\" . }") +
                             behaviour("lay", "features { \"body\" : \"lay\" . }") +
                             behaviour("walk", "features { \"body\" : \"walk\" . }") +
                             behaviour("sstand", "features { \"body\" : \"lay\" -> \"stand\" }") +
                             behaviour("stand_graze", "features { \"body\" : \"stand\" . }") +
                             behaviour("stand_graze#2", "features { \"body\" : \"stand\" . }") +
                             behaviour("stand_graze#3", "features { \"body\" : \"stand\" . }") +
                             behaviour("eyes", "") + behaviour("heartshot", "") + behaviour("headshot", "") +
                             behaviour("limp_lf", "") + behaviour("gallop", "features { \"body\" : \"gallop\" . }") +
                             "}";
    return pba_text(meta, rest);
}

class brain_model_t : public pba_fixture_t {
protected:
    std::unique_ptr<ai_animal_t> animal;
    c_item_t* owner = nullptr;             // the animal's item for the model's sink (one reference)

    void SetUp() override
    {
        pba_fixture_t::SetUp();
        host_time_seed(1234);
        write_file("/models/brain.pba", brain_model_text());
        animal = std::make_unique<ai_animal_t>();
        owner = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(animal.get()));
        ASSERT_NE(owner, nullptr);
        animal->model = pba_inst_create("/models/brain.pba", 0, owner, &animal_t::sink_of, ai_channel_count);
        ASSERT_NE(animal->model, nullptr);
    }
    void TearDown() override
    {
        if (animal && animal->model) host->ci_dec_refs(animal->model);
        if (animal) animal->model = nullptr;
        if (owner) host->ci_dec_refs(owner);
        owner = nullptr;
        animal.reset();
        pba_fixture_t::TearDown();
    }
    ai_processor_set_t& set() { return animal->brain.processors; }
    // The model's behaviour instance.
    pba_inst_t* inst() const { return animal->instance(); }
    // Runs the model for some seconds in steps of 1/8 s; its events reach the animal.
    void run(double seconds)
    {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.125) pba_inst_update(animal->model, 0.125);
    }
};
