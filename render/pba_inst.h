// A behaviour instance: the per-model object through which an owner plays the behaviours of a
// description on its model. Channels are independent lanes with one main behaviour each (and
// layered ones over it); every channel knows its features' states and, when a behaviour needs
// other states, searches a chain of transitions and plays it first. Owners reach the instance
// through its cache item (pba_inst_create, pba_inst_update) and hear from it through their sink.
#pragma once

#include "render/anim_event_sink.h"
#include "render/pba_vm.h"
#include "tolv/vdatalist.h"

// Result codes of the channel operations.
constexpr i32 pba_ok = 0;
constexpr i32 pba_bad_index = -1;
constexpr i32 pba_busy = -4;
constexpr i32 pba_unmet = -5;
constexpr i32 pba_disabled = -6;

constexpr u32 pba_chain_max = 16;          // complex and simple transitions of one chain, each

// Node kinds.
constexpr u32 pba_node_layered = 1;
constexpr u32 pba_node_main = 2;
constexpr u32 pba_node_transition = 3;
constexpr u32 pba_node_replaced = 4;

struct pba_node_t {
    u32 channel;
    i32 behavior;                          // -1 for a transition or the custom record
    u32 kind;                              // pba_node_*
    c_item_t* thread;                      // the thread item running the node's code (its list holds it)
};

struct pba_channel_state_t {
    u8 state_valid;                        // the feature states are known
    u8 enabled;                            // cleared while notification 2 is delivered
    u32 layered_count;
    pba_node_t* layered_first;             // most recently added layered node
    pba_node_t* previous;                  // main behaviour being replaced
    pba_node_t* current;                   // main behaviour, or the transition leading to the next
    c_item_t* pending_code;                // code of the behaviour after the transition (counted)
    i32 pending_behavior;
    i32 states;                            // offset from this record: two bytes per feature
    u8* state() { return reinterpret_cast<u8*>(this) + states; }
};

class pba_inst_t : public pba_vm {
public:
    c_item_t* owner_item = nullptr;        // counted; may be null
    anim_sink_getter_fn getter = nullptr;  // kept only with an owner item
    u32 channel_count = 0;
    u32 feature_count = 0;
    const pba_behavior_t* custom = nullptr;    // selected by index -1; set with set_custom
    vdatalist_t nodes;                     // pba_node_t records
    pba_channel_state_t* channels = nullptr;   // [channel_count], in the instance's memory

    pba_inst_t(c_item_t* pba, i32 look, c_item_t* owner, anim_sink_getter_fn sink, u32 channels_in, void* tail);
    ~pba_inst_t() override;
    void on_thread_event(u32 event, c_item_t* thread, const char* data) override;

    i32 add_behavior(i32 behavior, u32 channel);
    i32 set_behavior(i32 behavior, u32 channel, bool force);
    i32 force_behavior(i32 behavior, u32 channel, float fade);
    void stop_behaviors(u32 channel, float rate);
    void reset_channel(u32 channel);
    // Chooses the behaviour record index -1 plays (a record of this instance's description), or none.
    void set_custom(const pba_behavior_t* behavior) { custom = behavior; }
    // A chain of transitions from the current states to the target ones (code item, one reference),
    // or null after the failure listing. from or to -1: unknown, the chain is not cached.
    c_item_t* find_transition(i32 from, i32 to, const u8* current, const u8* target);

    // Bytes the instance needs with its channel records and states.
    static size_t bytes_for(u32 channels, u32 features);

private:
    pba_info_t* info() const;
    // The common start of a request: the channel enabled, the description locked and the
    // behaviour resolved. pba_ok leaves the description locked for the caller.
    i32 open_request(i32 behavior, u32 channel, pba_info_t** inf, const pba_behavior_t** b);
    const pba_behavior_t* resolve(pba_info_t* inf, i32 behavior) const;
    c_item_t* code_for(pba_info_t* inf, i32 behavior);
    pba_node_t* append_node(u32 channel, i32 behavior, u32 kind);
    // A node appended to the list whose thread runs a copy of the code at the priority.
    pba_node_t* start_node(u32 channel, i32 behavior, u32 kind, c_item_t* code, i32 priority);
    void remove_node(pba_node_t* node);
    void notify(u32 kind, intptr_t data, u32 channel);
    // Removes a replaced main behaviour; notification 2 when its thread had not finished.
    void drop_cut(pba_node_t* node, u32 channel);
    bool finished(const pba_node_t* node) const;
    void commit_pending(u32 channel, const pba_behavior_t* b);
};

// Creates an instance of a .pba file for an owner (its item, its sink getter) with a number of
// channels; the instance item (one reference for the caller), or null.
c_item_t* pba_inst_create(const char* path, i32 look, c_item_t* owner, anim_sink_getter_fn sink, u32 channels);
c_item_t* pba_inst_create_item(c_item_t* pba, i32 look, c_item_t* owner, anim_sink_getter_fn sink, u32 channels);
// Advances the instance by a step.
void pba_inst_update(c_item_t* inst, double step);
