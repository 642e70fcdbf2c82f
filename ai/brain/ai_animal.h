// The animal with a brain; registered as "ai.animal". It is the simple animal whose perception
// inputs, command re-dispatches and animation events reach its brain, and which carries out the
// nineteen command operations the brain, its notify and its mission script choose.
#pragma once

#include "ai/brain/ai_brain.h"
#include "ai/simple/ai_simple.h"

class ai_animal_t : public ai_simple_t {
public:
    ai_brain_t brain;                       // perception, needs, processors, script and the choice

    ai_animal_t();
    ~ai_animal_t() override;

    const char* get_default_name() const override { return "ai_animal"; }
    // The simple animal's load, then the brain's parameters, its processors from "/defs/ai.def"
    // and the model's manners (the mission script comes with load_script); false (reported) when any of them fails.
    [[nodiscard]] bool load_definition(i32 environment_index, const def_obj_t* instance,
                                       const def_obj_t* species_gender, const def_pool_t* game_pool) override;
    // The mission script of the definition's "script" object, its mate's script read already
    // when the mate came earlier in the list.
    void load_script(const def_obj_t* definition) override;
    // The simple animal's start, the processors reset and the brain started. Nothing out of play.
    void start() override;
    // Gives the processors back, then the simple animal's destroy.
    void destroy(i32 stage) override;
    // True while the body channel plays a running gait.
    bool show_dust() override;

    // ---- the nineteen command operations, in table order; each returns the movement status or
    // the processor change's result, which the brain ignores ----
    i32 cmd_move(ai_command_t* command) override;
    i32 cmd_wander(ai_command_t* command) override;
    i32 cmd_feed(ai_command_t* command) override;
    i32 cmd_drink(ai_command_t* command) override;
    i32 cmd_appetite(ai_command_t* command) override;
    i32 cmd_scrape(ai_command_t* command) override;
    i32 cmd_rest(ai_command_t* command) override;
    i32 cmd_search_mate(ai_command_t* command) override;
    i32 cmd_flee_from_hunter(ai_command_t* command) override;
    i32 cmd_flee(ai_command_t* command) override;
    i32 cmd_attack_hunter(ai_command_t* command) override;
    i32 cmd_fight_animal(ai_command_t* command) override;
    i32 cmd_fight_tree(ai_command_t* command) override;
    i32 cmd_pursue_animal(ai_command_t* command) override;
    i32 cmd_hide(ai_command_t* command) override;
    i32 cmd_sex(ai_command_t* command) override;
    i32 cmd_serious_injury(ai_command_t* command) override;
    i32 cmd_play_behavior(ai_command_t* command) override;
    i32 cmd_restart_script(ai_command_t* command) override;

    // ---- the simple animal's brain seams ----
    void on_noise(f32 value, const vec3& position_at) override;
    void on_call(f32 value) override;
    void on_near_noise(f32 first, f32 second, const vec3& position_at) override;
    // The brain dispatches its running command again.
    void dispatch_command() override;
    // The heading turned by the head: looking left or right the animal sees across its body.
    vec3 view_direction() const override;
    // The model's animation events: the body channel's end ticks the brain, addons end, the
    // direct channel's end re-dispatches.
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;

    // ---- the simple animal's hit seams (ai_animal_hits.cpp) ----
    void on_hit(f32 severity) override;
    i32 play_manner(i32 manner, i32 channel, i32 flag) override;
    void play_death(i32 part) override;
    i32 current_processor() const override;
    void mark_script_hit() override;
    void stop_script() override;
    // The brain's partner reference.
    void forget_brain_mate() override;

    // ---- the command operations' own state ----
    u32 replan_counter = 0;                 // calls of a pursuit since it last planned its chase

private:
    // "feed" (food) and "drink": the best area for the animal's hunger and thirst, eating or
    // drinking there.
    i32 seek_area(ai_command_t* command, bool food);
    // "rest", "scrape" and "serious injury": at the spot with the processor given.
    i32 stay_with(ai_command_t* command, u32 processor);
    // A new flight goal away from the threat's position.
    void set_flight_goal(const vec3& threat);
    // The common start of "pursue animal" and "sex"; false when the command is over.
    bool approach_target(ai_command_t* command);
};

// Reads the species' processors from "/defs/ai.def" into the brain's processor set; false
// (logged) when the file, its "ai" object or the species' object is missing.
[[nodiscard]] bool ai_load_processors(ai_brain_t* brain, const char* species);
// The same from a pool holding the "ai" object (a read "/defs/ai.def").
[[nodiscard]] bool ai_load_processors_from(ai_brain_t* brain, const def_pool_t* pool, const char* species);
// Where a stalking animal heads, 3750 units from its prey: downwind of the prey when the wind
// does not carry the stalker's scent to it (it blows toward the stalker or across), otherwise
// beside the prey on the side the wind blows toward.
vec3 ai_stalking_point(const vec3& stalker, const vec3& prey, const vec3& wind);
