// The behaviour processors of an animal and the set that plays them: each processor is a small
// weighted state graph read from "/defs/ai.def" whose nodes name body manners, grouped in chains
// that hold for a band of the animal's alertness; the set keeps one processor per kind, walks the
// active one node by node and plays the manners it picks on the model's behaviour instance, with
// the idle addons over them.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class ai_brain_t;
class def_obj_t;
class pba_inst_t;

// ---- processor kinds (the index is the processor number every command operation uses) ----
constexpr u32 ai_proc_rest = 0;        // "rest"
constexpr u32 ai_proc_eat = 1;         // "eat"
constexpr u32 ai_proc_drink = 2;       // "drink"
constexpr u32 ai_proc_move = 3;        // "move"
constexpr u32 ai_proc_attack = 4;      // "attack"
constexpr u32 ai_proc_run_away = 5;    // "run_away"; an attacking animal uses this slot too
constexpr u32 ai_proc_scrape = 6;      // "scrape"
constexpr u32 ai_proc_injury = 7;      // "injury"
constexpr u32 ai_processor_count = 8;
constexpr u32 ai_processor_none = 8;   // no processor active

// ---- manner identifiers (names matched without regard to case) ----
constexpr u32 ai_manner_stand = 0;
constexpr u32 ai_manner_walk = 1;
constexpr u32 ai_manner_gallop = 2;
constexpr u32 ai_manner_trott = 3;
constexpr u32 ai_manner_lay = 4;
constexpr u32 ai_manner_eyes = 20;          // the first addon manner; addon group k plays 20 + k
constexpr u32 ai_manner_headshot = 31;
constexpr u32 ai_manner_heartshot = 32;
constexpr u32 ai_manner_lungshot = 33;
constexpr u32 ai_manner_spineshot = 34;
constexpr u32 ai_manner_wound2dead = 35;
constexpr u32 ai_manner_call = 40;
constexpr u32 ai_manner_food_appetite = 41;
constexpr u32 ai_manner_attack_hunter = 42;
constexpr u32 ai_manner_kill_hunter = 43;
constexpr u32 ai_manner_hit = 44;
constexpr u32 ai_manner_sstand = 45;        // the standing-up transition
constexpr u32 ai_manner_look = 50;          // then "look_nw", "look_ne", "look_sw", "look_se"
constexpr u32 ai_manner_alert = 55;         // then "alert_nw", "alert_ne", "alert_sw", "alert_se"
constexpr u32 ai_manner_limp_lf = 60;       // then "limp_rf", "limp_lr", "limp_rr"
constexpr u32 ai_manner_max = 63;           // the highest identifier
constexpr u32 ai_manner_group_count = 65;   // entries of the manner group table
constexpr u32 ai_manner_unknown = 0x7fffffff;   // what an unknown manner name yields

// ---- addon groups (idle additions over the body manner), in this order ----
constexpr u32 ai_addon_group_count = 8;     // "eyes", "ears", "shake", "head_ex", "chew", "sniff",
                                            //   "tail", "tailup"

// ---- limits ----
constexpr u32 ai_token_max = 1024;          // characters of one token of a processor value
constexpr u32 ai_node_max = 256;            // chains plus states of one processor: the edge
                                            //   matrix holds the square of it
constexpr u32 ai_behaviour_max = 100;       // model behaviours the manner table maps
constexpr u32 ai_channel_count = 5;         // 0 body, 1 direct manners, 2, 3, 4 death

// ---- body postures and head directions of the model's "body" and "head" features ----
constexpr u32 ai_posture_stand = 0;
constexpr u32 ai_posture_lay = 1;
constexpr u32 ai_posture_walk = 2;
constexpr u32 ai_posture_trott = 3;
constexpr u32 ai_posture_gallop = 4;
constexpr u32 ai_posture_ramp = 5;
constexpr u32 ai_posture_wound = 6;
constexpr u32 ai_posture_count = 7;
constexpr u32 ai_head_left = 0;
constexpr u32 ai_head_right = 1;
constexpr u32 ai_head_up = 2;
constexpr u32 ai_head_down = 3;
constexpr u32 ai_head_lay = 4;
constexpr u32 ai_head_direction_count = 5;

// ---- tokeniser results ----
constexpr i32 ai_token_comma = 0;           // the token ended at ','
constexpr i32 ai_token_colon = 1;           // the token ended at ':'
constexpr i32 ai_token_end = 2;             // the token ended with the string
constexpr i32 ai_token_too_long = -1;       // more than ai_token_max characters

// ---- the tables' lookups ----
// Manner identifier of a name (without regard to case); ai_manner_unknown for none.
u32 ai_manner_id(const char* name);
// Name of a manner identifier; null for an unassigned one.
const char* ai_manner_name(u32 id);
// Addon group of a name (without regard to case), -1 for none.
i32 ai_addon_group(const char* name);
// Name of an addon group 0-7; null outside.
const char* ai_addon_group_name(u32 group);
// Name of a processor kind 0-7 as "/defs/ai.def" spells it; null outside.
const char* ai_processor_name(u32 kind);
// The death manner of a hit part (0-13): 35 "wound2dead" for a wounded body, else the part's
// shot; *undefined is set for a part without its own death manner (which gives 32 "heartshot").
u32 ai_death_manner(i32 part, bool wounded, bool* undefined);
// Reads the next token of a value list at *cursor into out (ai_token_max + 1 bytes, terminated)
// and moves *cursor past its separator; ai_token_* says how it ended.
i32 ai_next_token(const char** cursor, char* out);

// ---- processor records ----
constexpr u8 ai_edge_exists = 0x1;
constexpr u8 ai_edge_alert_factor = 0x2;
constexpr u8 ai_node_chain = 0x1;           // the node is a chain's own entry node
constexpr u8 ai_processor_valid = 0x1;      // loaded without a fatal fault (an invalid one is kept)
constexpr u8 ai_processor_switching = 0x2;  // a processor switch is being resolved

// One edge of the graph, from node i to node j.
struct ai_edge_t {
    u8 flags = 0;               // ai_edge_* bits
    u32 repeat_min = 0;         // repeat count at or below which weight_start holds
    u32 repeat_max = 0;         // repeat count from which weight_end holds
    f32 weight_start = 0.0f;
    f32 weight_end = 0.0f;
    f32 alert_low = 0.0f;       // alertness band of the factor
    f32 alert_high = 0.0f;
    f32 factor_low = 0.0f;      // factor at or below alert_low; > 0 raises to it, <= 0 scales by f + 1
    f32 factor_high = 0.0f;     // factor at or above alert_high
    u8 active = 0;              // bit 0: the weight of the last step is above 0
    f32 weight = 0.0f;          // weight of the last step
};

// One node: a chain's entry node or a state.
struct ai_node_t {
    u8 flags = 0;               // ai_node_chain
    u32 chain = 0;              // owning chain's index; ai_node_max while a state has none yet
    u32 manner = 0;             // manner identifier
    u32 addons = 0;             // bit k: addon group k may play over this node (0 for chains, and
                                //   for states until "allowed_addons")
};

// Rate of one addon group by alertness: result_low at or below value_low, result_high at or
// above value_high, linear in between.
struct ai_addon_rate_t {
    u8 defined = 0;             // the processor gives the group's parameters
    f32 value_low = 0.0f;
    f32 value_high = 0.0f;
    f32 result_low = 0.0f;      // plays per second
    f32 result_high = 0.0f;
};

// A processor: one host allocation holding this header, then the chain bands, the nodes and the
// edge matrix. Made by create(), freed by destroy().
class ai_processor_t {
public:
    u8 flags = 0;                       // ai_processor_valid, ai_processor_switching
    u32 chain_count = 0;                // nodes 0..chain_count-1 are the chains' entry nodes
    f32* bands = nullptr;               // [chain_count x 2]: low, high alertness in 0..1; in the block
    u32 node_count = 0;                 // chain_count + states_count
    ai_node_t* nodes = nullptr;         // [node_count]; in the block
    ai_edge_t* edges = nullptr;         // [node_count x node_count], i -> j at i x node_count + j; in the block
    u32 current_chain = 0;
    u32 current_node = 0;
    u32 repeat = 0;                     // how often the current node has played in a row
    ai_addon_rate_t addons[ai_addon_group_count];

    // A processor sized for the counts, every field at its empty value; null (reported) when the
    // counts exceed ai_node_max or the host has no memory.
    static ai_processor_t* create(u32 chains, u32 states);
    // Frees a processor made by create(); null is ignored.
    static void destroy(ai_processor_t* processor);
    // Reads one processor definition object ("chains_count" ... "addon"); null (reported) when
    // it lacks "chains_count" or memory is short. Faults after that are logged and leave the
    // processor with its valid flag clear.
    static ai_processor_t* load(const def_obj_t* definition);

    // ---- queries ----
    // The edge from i to j.
    const ai_edge_t* edge(u32 from, u32 to) const { return &edges[from * node_count + to]; }
    ai_edge_t* edge(u32 from, u32 to) { return &edges[from * node_count + to]; }
    // Weight of the edge from i to j at repeat count r and alertness a; 0 without an edge.
    f32 edge_weight(u32 from, u32 to, u32 repeat_count, f32 alertness) const;
    // The current chain's band holds the alertness.
    bool band_holds(f32 alertness) const;
    // Manner of the current node.
    u32 current_manner() const { return node_count ? nodes[current_node].manner : ai_manner_unknown; }

    // ---- the walk ----
    // Chooses the chain for the alertness and the manner playing now (-1 none); on_switch when a
    // processor switch is resolved. False (logged) when no chain holds the alertness.
    bool choose_chain(f32 alertness, i32 playing_manner, bool on_switch);
    // One weighted random step from the current node (host's sys_rand).
    void random_step(f32 alertness);

private:
    ai_processor_t() = default;
};

// A behaviour channel of the model as the set plays it.
struct ai_channel_play_t {
    i32 behaviour = -1;         // playing now, -1 none
    i32 queued = -1;            // to follow it, -1 none
};

// The consecutive behaviours of one manner in the model's behaviour list.
struct ai_manner_group_t {
    u32 first = 0;              // behaviour index of the first variant
    u32 count = 0;              // variants; 0 when the model lacks the manner
};

// An addon group's play state.
struct ai_addon_play_t {
    u8 playing = 0;             // a behaviour of the group plays now
    f32 accumulator = 0.0f;     // grows with the rate; a play at 1.0
};

// The processors of one animal and the manner playing over its behaviour instance.
class ai_processor_set_t {
public:
    u32 current = ai_processor_none;            // active processor 0-7, ai_processor_none
    i32 current_behaviour = -1;                 // model behaviour played by the walk, -1 none
    ai_channel_play_t channels[ai_channel_count];
    ai_processor_t* processors[ai_processor_count] = {};   // by kind; owned, null where the species
                                                           //   defines none
    ai_manner_group_t groups[ai_manner_group_count];
    i32 behaviour_manner[ai_behaviour_max];     // manner of model behaviour b, -1 none
    u32 behaviour_count = 0;                    // behaviours of the model the table maps
    i32 body_feature = -1;                      // the model's "body" feature, -1 before identify
    i32 postures[ai_posture_count];             // feature values of "stand" ... "wound"
    i32 head_feature = -1;                      // the model's "head" feature
    i32 head_directions[ai_head_direction_count];   // feature values of "left" ... "lay"
    i32 current_manner = -1;                    // manner last chosen by the first rule, -1 none
    i32 manner_behaviour = -1;                  // its behaviour, -1 none
    u32 manner_repeat = 0;                      // plays of that behaviour in a row
    ai_addon_play_t addon_play[ai_addon_group_count];
    ai_brain_t* brain = nullptr;                // the brain holding the set; borrowed (its owner)

    ai_processor_set_t();
    virtual ~ai_processor_set_t();
    ai_processor_set_t(const ai_processor_set_t&) = delete;
    ai_processor_set_t& operator=(const ai_processor_set_t&) = delete;

    // ---- processors ----
    // Frees every processor; none is active afterwards.
    void free_processors();
    // The active processor, null for none.
    ai_processor_t* active() const { return current < ai_processor_count ? processors[current] : nullptr; }
    // The manner of the behaviour playing on the body channel, -1 none.
    i32 playing_manner() const;
    // Switches the active processor; a bad number or a processor the species lacks is logged and
    // leaves the active one.
    void change_processor(u32 number);
    // Switches to "rest" (logged when the species lacks it).
    void reset_processor();
    // One step of the active processor, then plays its manner (replay: the second playing rule).
    // The player's result; negative (logged) when it failed, 0 without a processor.
    i32 next_manner(f32 alertness, bool replay);

    // ---- manners and addons ----
    // Groups the model's behaviours by manner and finds the "body" postures and "head" directions;
    // false (logged) when the instance, its description, a feature or a value is missing.
    [[nodiscard]] bool identify_manners(pba_inst_t* instance);
    // First playing rule: a variant of the manner (the current one again while a draw x repeat
    // stays below 0.7) on the channel; the behaviour index or a negative value.
    i32 play_manner(u32 manner, u32 channel, u32 flag);
    // Second playing rule: chosen alike, played with flag 1 behind a standing transition.
    i32 replay_manner(u32 manner, u32 channel);
    // Plays a model behaviour on a channel with the standing transition and the queue; the
    // instance's result.
    i32 play_behaviour(i32 behaviour, u32 channel, u32 flag);
    // Idle addons over the body manner for t seconds at alertness a (near view only).
    virtual void update_addons(f32 time_step, f32 alertness);
    // An addon behaviour ended: its group stops or plays again.
    void on_addon_finished(i32 behaviour);
    // Plays the death manner of a hit part on channel 4.
    i32 play_death(i32 part);
    // The head's looking direction in the model's frame.
    vec3 get_head_direction() const;
    // The body channel plays a gallop or trot variant.
    bool is_running_gait() const;
};
