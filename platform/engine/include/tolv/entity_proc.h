// The entity processor: a process that runs a set of entities. It holds one reference on the
// item of every entity inserted into it, makes live entity blocks from scripts, runs their
// init and destroy stages and calls every entity's handler once a frame.
//
// Rules, fixed here for every caller:
// - Insertion order is handling order. An entity inserted while the handler loop runs is first
//   handled in the next frame.
// - An entity is handled once it is initialised (init_eblock of its block has returned), awake
//   and not removed.
// - Removal and discarding during an operation of the processor (the handler loop, init_eblock,
//   entity_destroy, shutdown) are deferred to the end of the outermost one: the entity is no
//   longer handled, initialised or destroyed from that moment, but its item keeps the
//   processor's reference until then, so every entity in use stays valid.
// - init_eblock runs stage by stage: the stages of every init list of the block, ascending;
//   within a stage the block's entities in script order (parents before their children), each
//   only for the stages its list names. An init that answers a negative value discards its
//   entity and the entity's children: their destroy stages run and they are removed. A block
//   cloned and initialised from inside an init is complete before that inner call returns.
// - entity_destroy runs the destroy stages of an entity and its children, descending; within a
//   stage children before their parent, siblings in script order; then removes them all. An
//   entity's destroy stages run once, however it is destroyed.
// - shutdown destroys every entity the same way (all of them as one group, later insertions
//   first within a stage) and drops every reference the processor holds.
#pragma once

#include "tolv/types.h"
#include "tolv/vprocess.h"

struct c_item_t;
class entity_base_t;

// Bits of entity_base_t::proc_state.
constexpr u8 es_ready = 0x1;       // init_eblock of its block has finished
constexpr u8 es_asleep = 0x2;      // entity_sleep: not handled until woken
constexpr u8 es_removing = 0x4;    // removed; leaves at the end of the outermost operation
constexpr u8 es_destroyed = 0x8;   // its destroy stages have run
constexpr u8 es_discarded = 0x10;  // its init answered -1 (or its parent's did)

class TOLV_API entity_proc_t : public vprocess_t {
public:
    entity_base_t* head = nullptr;          // inserted entities, insertion order; each item holds
    entity_base_t* tail = nullptr;          //   one reference of this processor
    entity_base_t* pending_head = nullptr;  // removals waiting for the end of the operation
    u32 count = 0;                          // entities inserted and not yet removed
    i32 busy = 0;                           // nesting of the operations that defer removals

    explicit entity_proc_t(i32 priority);
    ~entity_proc_t() override;

    // Every entity's handler once (see the rules above).
    void handler() override;
    // Destroys every entity and drops every reference; runs once, from system state 1.
    void shutdown() override;

    // Adds an entity item and takes a reference on it. False with a message for an item that is
    // not an entity or an entity already in a processor.
    virtual bool entity_insert(c_item_t* item);
    // Takes an entity out and drops the processor's reference (deferred while busy). False for
    // an entity that is not in this processor.
    virtual bool entity_remove(c_item_t* item);
    // The entity gets no handler call until woken; false when it is not in this processor.
    virtual bool entity_sleep(c_item_t* item);
    virtual bool entity_wakeup(c_item_t* item);
    // Runs the destroy stages of the entity and its children and removes them.
    virtual bool entity_destroy(c_item_t* item);

    // A new live copy of a script item's entities, inserted into this processor, values set
    // from the script after the classes' defaults. Returns the item of the block's first
    // entity (without a reference for the caller: the processor holds it), or null with a
    // message when the item is no script, the script cannot be loaded or a class is unknown.
    // flag is kept for the callers' signature; 0 is the only value used.
    [[nodiscard]] c_item_t* clone_eblock(c_item_t* block_item, i32 flag);
    // Runs the init stages of the block that starts at this entity item. False when the block's
    // first entity was discarded, or the item is no entity of this processor.
    [[nodiscard]] bool init_eblock(c_item_t* item);
    // entity_destroy of every entity of the block that starts at this entity item.
    bool destroy_eblock(c_item_t* item);

    u32 entity_count() const { return count; }

private:
    entity_base_t* own(c_item_t* item) const;
    void enter() { ++busy; }
    void leave();
    void remove_now(entity_base_t* entity);
    void destroy_group(entity_base_t* const* entities, i32 n);
    void destroy_tree(entity_base_t* top);
    entity_base_t* instantiate(const struct esc_node_t& node, const char* script, entity_base_t* parent,
                               entity_base_t** block_last, bool* ok);
};
