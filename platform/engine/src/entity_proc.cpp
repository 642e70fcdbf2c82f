// The entity processor (rules in the header).
#include "tolv/entity_proc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine_mem.h"
#include "entity_node.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"

namespace {

// Keeps a list of entities, runs their handlers, builds blocks of them from script nodes and takes
// them through their init and destroy stages. Three sets of links overlap: the processor's list,
// the parent and sibling tree, and the block chain in script order. busy counts nested operations;
// while it is above zero a removal only marks and queues the entity, so walks go on over intact
// links, and the outermost leave unlinks the queue. A block is cloned first and initialised by a
// separate call, which makes its entities ready for the handler.
constexpr u8 es_destroying = 0x20;   // member of the destroy group being run
constexpr int max_group_stages = 32; // distinct destroy stages of one group

bool lists(const entity_stages_t* list, i32 stage)
{
    if (!list) return false;
    // The entity supplies the count, so it is held to the array's length: a negative one gives an
    // empty list.
    const i32 n = std::clamp(list->count, 0, entity_max_stages);
    for (i32 i = 0; i < n; ++i)
        if (list->stage[i] == stage) return true;
    return false;
}

// Post-order walk of an entity and its children: children before their parent, siblings in
// script order. Uses the parent links only, so it needs no memory.
template <typename fn_t> void walk_tree(entity_base_t* top, fn_t fn)
{
    // Starts at the deepest first child. For top with children a and b, and c below a, the order
    // is c, a, b, top.
    entity_base_t* e = top;
    while (e->first_child) e = e->first_child;
    for (;;) {
        // The successor is worked out before fn runs, so the walk does not read the links of e
        // afterwards. At top there is none, which keeps top's own siblings out.
        entity_base_t* next = nullptr;
        if (e != top) {
            if (e->next_sibling) {
                next = e->next_sibling;
                while (next->first_child) next = next->first_child;
            } else {
                next = e->parent;
            }
        }
        fn(e);
        if (!next) return;
        e = next;
    }
}

// Walks a block from its last entity back to the one it starts at.
template <typename fn_t> void walk_block_reverse(entity_base_t* first, fn_t fn)
{
    entity_base_t* last = first;
    while (last->block_next) last = last->block_next;
    // block_prev is read after fn has run, so fn must leave e linked; the caller holds busy above
    // zero, which puts removals off.
    for (entity_base_t* e = last;; e = e->block_prev) {
        fn(e);
        if (e == first || !e->block_prev) return;
    }
}

}  // namespace

entity_proc_t::entity_proc_t(i32 priority) : vprocess_t(priority) {}

entity_proc_t::~entity_proc_t()
{
    if (head || pending_head) shutdown();
}

// Gives the entity only when this processor holds it and no removal is queued. A second removal
// therefore returns false; queueing an entity twice would overwrite its pending_next and break the
// queue.
entity_base_t* entity_proc_t::own(c_item_t* item) const
{
    entity_base_t* entity = entity_of(item);
    return entity && entity->proc == this && !(entity->proc_state & es_removing) ? entity : nullptr;
}

void entity_proc_t::leave()
{
    if (--busy > 0) return;
    while (pending_head) {
        // Taken off the queue first: remove_now may destroy e, after which its pending_next cannot
        // be read.
        entity_base_t* e = pending_head;
        pending_head = e->pending_next;
        e->pending_next = nullptr;
        remove_now(e);
    }
}

// Takes the entity out of the list, its tree and its block, then drops the processor's
// reference, which may destroy it.
void entity_proc_t::remove_now(entity_base_t* e)
{
    (e->proc_prev ? e->proc_prev->proc_next : head) = e->proc_next;
    (e->proc_next ? e->proc_next->proc_prev : tail) = e->proc_prev;
    e->proc_prev = e->proc_next = nullptr;
    if (e->parent) {
        entity_base_t** link = &e->parent->first_child;
        while (*link && *link != e) link = &(*link)->next_sibling;
        // The link may be missing: instantiate attaches a child to its parent only after the
        // child's own subtree succeeded.
        if (*link) *link = e->next_sibling;
    }
    // The children stay in the processor's list and lose only their place in the tree; otherwise
    // they would keep a parent pointer to an entity that may be gone.
    for (entity_base_t* child = e->first_child; child;) {
        entity_base_t* next = child->next_sibling;
        child->parent = nullptr;
        child->next_sibling = nullptr;
        child = next;
    }
    e->parent = e->first_child = e->next_sibling = nullptr;
    if (e->block_prev) e->block_prev->block_next = e->block_next;
    if (e->block_next) e->block_next->block_prev = e->block_prev;
    e->block_prev = e->block_next = nullptr;
    e->proc = nullptr;
    e->proc_state &= es_destroyed;
    --count;
    c_item_t* item = e->item;
    if (tolv_host()->ci_dec_refs) tolv_host()->ci_dec_refs(item);
}

void entity_proc_t::handler()
{
    enter();
    // Entities inserted by a handler go behind last and wait for the next pass. If last itself is
    // removed meanwhile, it stays linked until leave, so the loop still meets its end.
    entity_base_t* last = tail;
    for (entity_base_t* e = head; e; e = e->proc_next) {
        // The flags are tested at each step, so an entity put to sleep or queued for removal by an
        // earlier handler is passed over in the same pass.
        if ((e->proc_state & (es_ready | es_asleep | es_removing)) == es_ready) e->handler();
        if (e == last) break;
    }
    leave();
}

bool entity_proc_t::entity_insert(c_item_t* item)
{
    entity_base_t* e = entity_of(item);
    if (!e) {
        engine_error("[entity_proc_t] %s: cannot insert an item that is no entity", name);
        return false;
    }
    if (e->proc) {
        engine_error("[entity_proc_t] %s: entity %s is already in a processor", name, e->name);
        return false;
    }
    e->proc = this;
    // Without es_ready the handler does not run; init_eblock sets it after the last init stage.
    e->proc_state = 0;
    e->proc_prev = tail;
    e->proc_next = nullptr;
    (tail ? tail->proc_next : head) = e;
    tail = e;
    ++count;
    tolv_host()->ci_inc_refs(item);
    return true;
}

bool entity_proc_t::entity_remove(c_item_t* item)
{
    entity_base_t* e = own(item);
    if (!e) return false;
    // A queued entity is refused by own from here on, but stays in the list and in count until the
    // outermost leave.
    if (busy > 0) {
        e->proc_state |= es_removing;
        e->pending_next = pending_head;
        pending_head = e;
    } else {
        remove_now(e);
    }
    return true;
}

// Sleep stops the handler only: a sleeping entity still gets its init and destroy stages.
bool entity_proc_t::entity_sleep(c_item_t* item)
{
    entity_base_t* e = own(item);
    if (e) e->proc_state |= es_asleep;
    return e != nullptr;
}

bool entity_proc_t::entity_wakeup(c_item_t* item)
{
    entity_base_t* e = own(item);
    if (e) e->proc_state &= ~es_asleep;
    return e != nullptr;
}

// Runs the destroy stages of a group, descending, walking the members in the walker's order
// for each stage; members whose stages ran before are left out; then removes them all.
template <typename walk_t> static void run_destroy(entity_proc_t* proc, const char* proc_name, walk_t walk)
{
    // The mark fixes the group before the first stage runs, so entities that a destroy stage
    // inserts are not drawn into it.
    walk([](entity_base_t* e) {
        // An entity removed earlier in this operation has left already: it is not destroyed.
        if (!(e->proc_state & (es_destroyed | es_removing))) e->proc_state |= es_destroyed | es_destroying;
    });
    i32 stages[max_group_stages];
    i32 n = 0;
    bool too_many = false;
    walk([&](entity_base_t* e) {
        if (!(e->proc_state & es_destroying)) return;
        const entity_stages_t* list = e->get_destroy_list();
        const i32 k = list ? std::clamp(list->count, 0, entity_max_stages) : 0;
        for (i32 i = 0; i < k; ++i) {
            if (std::find(stages, stages + n, list->stage[i]) != stages + n) continue;
            if (n < max_group_stages) stages[n++] = list->stage[i];
            else too_many = true;
        }
    });
    if (too_many)
        engine_error("[entity_proc_t] %s: more than %d destroy stages in one group; the rest are skipped", proc_name,
                     max_group_stages);
    // Highest stage first, the reverse of init_eblock. With members listing 10, 30 and 20, 30 the
    // order is 30, 20, 10, and both members get 30 before 20 begins.
    std::sort(stages, stages + n, [](i32 a, i32 b) { return a > b; });
    for (i32 i = 0; i < n; ++i) {
        const i32 stage = stages[i];
        walk([stage](entity_base_t* e) {
            if ((e->proc_state & es_destroying) && lists(e->get_destroy_list(), stage)) e->destroy(stage);
        });
    }
    // Removal waits until the last stage is done, so members can still reach each other through
    // their links during the stages. The callers hold busy above zero, so entity_remove only
    // queues and this walk stays valid.
    walk([proc](entity_base_t* e) {
        if (!(e->proc_state & es_destroying)) return;
        e->proc_state &= ~es_destroying;
        proc->entity_remove(e->item);
    });
}

void entity_proc_t::destroy_tree(entity_base_t* top)
{
    enter();
    run_destroy(this, name, [top](auto fn) { walk_tree(top, fn); });
    leave();
}

bool entity_proc_t::entity_destroy(c_item_t* item)
{
    entity_base_t* e = own(item);
    if (!e) return false;
    destroy_tree(e);
    return true;
}

// Goes by the block chain and not by the tree, so later top-level entities of the same script are
// destroyed too, though the item is not their parent.
bool entity_proc_t::destroy_eblock(c_item_t* item)
{
    entity_base_t* first = own(item);
    if (!first) return false;
    enter();
    run_destroy(this, name, [first](auto fn) { walk_block_reverse(first, fn); });
    leave();
    return true;
}

void entity_proc_t::shutdown()
{
    // Destroy stages may insert new entities; they are destroyed in a further pass.
    for (int pass = 0; pass < 8 && (head || pending_head); ++pass) {
        enter();
        run_destroy(this, name, [this](auto fn) {
            for (entity_base_t* e = tail; e;) {
                entity_base_t* prev = e->proc_prev;
                fn(e);
                e = prev;
            }
        });
        // Entities whose stages ran earlier but that are still listed leave as well.
        for (entity_base_t* e = head; e; e = e->proc_next) entity_remove(e->item);
        leave();
    }
    if (head) engine_error("[entity_proc_t] %s: %u entities survive the shutdown", name, count);
}

// Makes the node's entity, then its children in script order, and chains them through block_last,
// so a parent stands before its children. When ok turns false the entity may still be returned,
// with its subtree incomplete, for clone_eblock to clear away.
entity_base_t* entity_proc_t::instantiate(const esc_node_t& node, const char* script, entity_base_t* parent,
                                          entity_base_t** block_last, bool* ok)
{
    c_item_t* item = entity_from_node(node, script, "entity_proc_t");
    entity_base_t* e = entity_of(item);
    if (!e) {
        *ok = false;
        return nullptr;
    }
    const bool inserted = entity_insert(item);
    tolv_host()->ci_dec_refs(item);   // the processor's reference is the one that counts now
    if (!inserted) {
        *ok = false;
        return nullptr;
    }
    e->parent = parent;
    // Chained before the children are made, so after a failure further down clone_eblock still
    // finds e by the block links.
    e->block_prev = *block_last;
    if (*block_last) (*block_last)->block_next = e;
    *block_last = e;
    entity_base_t* prev = nullptr;
    for (const esc_node_t& child_node : node.children) {
        entity_base_t* child = instantiate(child_node, script, e, block_last, ok);
        if (!*ok) break;
        (prev ? prev->next_sibling : e->first_child) = child;
        prev = child;
    }
    return e;
}

c_item_t* entity_proc_t::clone_eblock(c_item_t* block_item, i32 flag)
{
    (void)flag;
    const host_api_t* host = tolv_host();
    const esc_block_t* block = esc_block_lock(block_item);
    if (!block) {
        engine_error("[entity_proc_t] %s: cannot clone %s: no readable entity script", name,
                     block_item && host->ci_get_name ? host->ci_get_name(block_item) : "(null)");
        return nullptr;
    }
    if (block->entities.empty()) {
        engine_error("[entity_proc_t] %s: %s holds no entity", name, block->path.c_str());
        esc_block_unlock(block_item);
        return nullptr;
    }
    // Keeps busy above zero, so the clearing loop below can follow block_next past entities it has
    // just removed.
    enter();
    entity_base_t* first = nullptr;
    entity_base_t* last = nullptr;
    bool ok = true;
    for (const esc_node_t& node : block->entities) {
        entity_base_t* e = instantiate(node, block->path.c_str(), nullptr, &last, &ok);
        if (!first) first = e;
        if (!ok) break;
    }
    // The caller gets no reference of its own; the processor's keeps the item alive.
    c_item_t* result = ok && first ? first->item : nullptr;
    if (!ok && first) {
        // Nothing of a half-made block stays: no init ran, so no destroy stage runs either.
        for (entity_base_t* e = first; e; e = e->block_next) {
            e->proc_state |= es_destroyed;
            entity_remove(e->item);
        }
    }
    leave();
    esc_block_unlock(block_item);
    return result;
}

// Runs the init stages from the item to the end of its block, ascending, each stage over all
// entities before the next. With lists 10, 20 and 10, 30 the order is 10, 10, 20, 30. The result
// speaks for the item's entity alone; others may have failed and been destroyed.
bool entity_proc_t::init_eblock(c_item_t* item)
{
    entity_base_t* first = own(item);
    if (!first) {
        engine_error("[entity_proc_t] %s: init_eblock of an item that is no entity of this processor", name);
        return false;
    }
    const host_api_t* host = tolv_host();
    tolv_vector<entity_base_t*> block;   // every entity of it holds a reference until the block is done
    tolv_vector<i32> stages;
    try {
        for (entity_base_t* e = first; e; e = e->block_next) {
            if (e->proc_state & (es_ready | es_removing | es_destroyed)) continue;
            const entity_stages_t* list = e->get_init_list();
            const i32 k = list ? std::clamp(list->count, 0, entity_max_stages) : 0;
            for (i32 i = 0; i < k; ++i) stages.push_back(list->stage[i]);
            block.push_back(e);
        }
    } catch (const std::bad_alloc&) {
        // No reference has been taken and enter has not been called yet, so there is nothing to
        // undo.
        engine_error("[entity_proc_t] %s: cannot initialise the block of %s (out of memory)", name, first->name);
        return false;
    }
    for (entity_base_t* e : block) host->ci_inc_refs(e->item);
    std::sort(stages.begin(), stages.end());
    // unique drops only neighbouring duplicates, hence the sort before it.
    stages.erase(std::unique(stages.begin(), stages.end()), stages.end());
    enter();
    for (const i32 stage : stages) {
        for (entity_base_t* e : block) {
            if (e->proc_state & (es_removing | es_destroyed | es_discarded)) continue;
            if (!lists(e->get_init_list(), stage)) continue;
            // A negative result gives up the entity with its children. The destroy stages run even
            // when only some init stages did, so destroy must cope with a partly initialised
            // entity.
            if (e->init(stage) >= 0) continue;
            walk_tree(e, [](entity_base_t* d) { d->proc_state |= es_discarded; });
            destroy_tree(e);
        }
    }
    for (entity_base_t* e : block)
        if (!(e->proc_state & (es_removing | es_destroyed | es_discarded))) e->proc_state |= es_ready;
    // Read before leave, because remove_now clears es_removing and es_discarded, and a removed
    // first entity would then look like a success.
    const bool ok = !(first->proc_state & (es_removing | es_destroyed | es_discarded));
    leave();
    for (entity_base_t* e : block) host->ci_dec_refs(e->item);
    return ok;
}
