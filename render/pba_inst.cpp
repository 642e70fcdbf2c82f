/*
 * Plays behaviours on the channels of a model instance. A request locks the description, resolves
 * a behaviour record and starts a node whose thread runs a copy of its code; when feature states
 * differ, set_behavior first plays a chain of transitions and parks the target's code in the
 * channel. Thread events come back through on_thread_event, which settles the feature states,
 * starts the parked behaviour and tells the owner's sink. The sink may call back into the
 * instance, so channel fields are put in order before an end notice, and the channel is disabled
 * during a cut notice.
 */
#include "render/pba_inst.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "render/pba_item.h"

namespace {

bmem_manager_t node_pool;                  // node records of every instance

struct candidate_t {
    u32 score;
    i32 index;
};

// The instance was built with placement new inside the item's memory, so its destructor has to run
// before that memory is released. An item whose allocation failed has no data to destroy.
void inst_item_free(c_item_t* item)
{
    if (auto* inst = static_cast<pba_inst_t*>(item->data)) inst->~pba_inst_t();
    host->citem_gen_mem_free(item);
}

}  // namespace

size_t pba_inst_t::bytes_for(u32 channels, u32 features)
{
    // One block holds the object rounded up to 16 bytes, then the channel records, then the
    // feature states. An object of 200 bytes would put the records at offset 208. The tail pointer
    // in pba_inst_create_item must use the same rounding.
    return ((sizeof(pba_inst_t) + 15) & ~size_t(15)) + sizeof(pba_channel_state_t) * channels + 4u * features * channels;
}

pba_inst_t::pba_inst_t(c_item_t* pba, i32 look, c_item_t* owner, anim_sink_getter_fn sink, u32 channels_in, void* tail)
    : pba_vm(pba, look), channel_count(channels_in)
{
    (void)nodes.init_mm(sizeof(pba_node_t), 2, &node_pool);
    if (owner) {
        owner_item = owner;
        host->ci_inc_refs(owner);
        getter = sink;
    }
    // The description is locked just long enough to copy the count; if it cannot be acquired,
    // feature_count stays 0 and the loops over features do nothing.
    if (auto* inf = static_cast<pba_info_t*>(ci_acquire(pba_item))) {
        feature_count = inf->feature_count;
        cache_item_unlock(pba_item);
    }
    channels = static_cast<pba_channel_state_t*>(tail);
    u8* states = reinterpret_cast<u8*>(channels + channel_count);
    std::memset(states, pba_any_state, 4u * feature_count * channel_count);
    for (u32 c = 0; c < channel_count; ++c) {
        pba_channel_state_t& ch = channels[c];
        ch = {};
        ch.enabled = 1;
        ch.pending_behavior = -1;
        // The offset is relative to the channel record itself, which is what state() adds it to.
        // With 3 features, channel 1 starts 6 bytes into the state area.
        ch.states = static_cast<i32>(reinterpret_cast<char*>(states + 2u * feature_count * c) - reinterpret_cast<char*>(&ch));
    }
}

pba_inst_t::~pba_inst_t()
{
    for (u32 c = 0; c < channel_count; ++c) {
        // reset_channel returns early for a disabled channel, which would leave its nodes and
        // threads behind.
        channels[c].enabled = 1;
        reset_channel(c);
        // Needed as well, since reset_channel also returns early while the states are not valid.
        item_ref_reset(&channels[c].pending_code);
    }
    item_ref_reset(&owner_item);
    nodes.remove_all();
}

// Takes no lock, unlike ci_acquire, so the caller must already hold the description; set_behavior
// does when it calls find_transition.
pba_info_t* pba_inst_t::info() const
{
    return pba_item ? static_cast<pba_info_t*>(pba_item->data) : nullptr;
}

// The behaviour record of an index: the custom record for -1 (none while it is not set).
const pba_behavior_t* pba_inst_t::resolve(pba_info_t* inf, i32 behavior) const
{
    if (behavior == -1) return custom;
    // The sign is tested before the cast, so the -2 of a failed find_behavior ends as
    // pba_bad_index.
    if (!inf || behavior < 0 || static_cast<u32>(behavior) >= inf->behavior_count) return nullptr;
    return inf->behavior(static_cast<u32>(behavior));
}

// The caller owns one reference to the result and must drop it or hand it over to pending_code.
c_item_t* pba_inst_t::code_for(pba_info_t* inf, i32 behavior)
{
    if (behavior == -1) return custom ? pba_vm::compile_default(pba_item, custom) : nullptr;
    return pba_behavior_code_get(inf, behavior);
}

pba_node_t* pba_inst_t::append_node(u32 channel, i32 behavior, u32 kind)
{
    auto* node = static_cast<pba_node_t*>(nodes.append());
    if (node) *node = {channel, behavior, kind, nullptr};
    return node;
}

// The node comes first because its address is given to the thread as its owner value, from which
// on_thread_event finds the node again. Returns null, with no thread started, when the node cannot
// be allocated.
pba_node_t* pba_inst_t::start_node(u32 channel, i32 behavior, u32 kind, c_item_t* code, i32 priority)
{
    pba_node_t* node = append_node(channel, behavior, kind);
    if (node) node->thread = clone(code, reinterpret_cast<uintptr_t>(node), priority, 0);
    return node;
}

// Clears the channel's pointers to the node before freeing it, so none is left dangling. Null is
// accepted, which lets callers pass ch.previous or ch.current unchecked.
void pba_inst_t::remove_node(pba_node_t* node)
{
    if (!node) return;
    pba_channel_state_t& ch = channels[node->channel];
    if (node->kind == pba_node_layered) {
        --ch.layered_count;
        // A channel's layered nodes lie side by side in the list, so the next one becomes the head
        // while any remain. The count is lowered first: going from 1 to 0 gives null instead of
        // some other channel's node.
        if (ch.layered_first == node) ch.layered_first = ch.layered_count > 0 ? static_cast<pba_node_t*>(nodes.next(node)) : nullptr;
    }
    if (ch.current == node) ch.current = nullptr;
    if (ch.previous == node) ch.previous = nullptr;
    c_item_t* thread = node->thread;
    nodes.remove(node);
    if (thread) kill_thread(thread);
}

// A missing node, or a thread that no longer has code, counts as finished, the same as an idle
// one.
bool pba_inst_t::finished(const pba_node_t* node) const
{
    const pba_code_t* t = node ? pba_code_of(node->thread) : nullptr;
    return !t || t->state == pba_idle;
}

// The sink is fetched anew for each notice from the owner's locked data, and the lock is held
// until the sink returns. Without an owner, a getter or a sink the notice is dropped silently.
void pba_inst_t::notify(u32 kind, intptr_t data, u32 channel)
{
    if (!owner_item || !getter) return;
    void* owner_data = ci_acquire(owner_item);
    if (!owner_data) return;
    if (anim_event_sink_t* sink = getter(owner_data)) sink->on_pba_event(kind, data, channel);
    cache_item_unlock(owner_item);
}

void pba_inst_t::drop_cut(pba_node_t* node, u32 channel)
{
    if (!node) return;
    // Both values are read before remove_node frees the node.
    const bool cut = !finished(node);
    const i32 behavior = node->behavior;
    remove_node(node);
    if (!cut) return;
    // While the sink hears of the cut, a request on this channel gets pba_disabled. Callers are
    // often halfway through changing the channel here, and a nested request would start from
    // half-updated fields.
    channels[channel].enabled = 0;
    notify(pba_note_cut, behavior, channel);
    channels[channel].enabled = 1;
}

// Pending state [1] of every feature: what the behaviour leaves, or the current state.
void pba_inst_t::commit_pending(u32 channel, const pba_behavior_t* b)
{
    u8* st = channels[channel].state();
    const u8* pairs = b->pairs();
    // With current state 2, a left value of 255 gives pending 2 and a left value of 3 gives
    // pending 3. The pending state becomes current when the main behaviour ends.
    for (u32 f = 0; f < feature_count; ++f) st[2 * f + 1] = pairs[2 * f + 1] != pba_any_state ? pairs[2 * f + 1] : st[2 * f];
}

i32 pba_inst_t::open_request(i32 behavior, u32 channel, pba_info_t** inf, const pba_behavior_t** b)
{
    // Nothing is locked yet on this path, and the failure below undoes its own lock, so callers
    // return any error without unlocking.
    if (channel >= channel_count || !channels[channel].enabled) return pba_disabled;
    *inf = static_cast<pba_info_t*>(ci_acquire(pba_item));
    *b = resolve(*inf, behavior);
    if (*b) return pba_ok;
    if (*inf) cache_item_unlock(pba_item);
    return pba_bad_index;
}

// Layers a behaviour over the main one without searching for transitions: the current states must
// already meet its requirements. A channel whose states are not yet valid also answers pba_unmet,
// so a main behaviour has to come first.
i32 pba_inst_t::add_behavior(i32 behavior, u32 channel)
{
    pba_info_t* inf = nullptr;
    const pba_behavior_t* b = nullptr;
    i32 result = open_request(behavior, channel, &inf, &b);
    if (result != pba_ok) return result;
    pba_channel_state_t& ch = channels[channel];
    bool met = ch.state_valid;
    for (u32 f = 0; met && f < feature_count; ++f)
        met = b->pairs()[2 * f] == pba_any_state || b->pairs()[2 * f] == ch.state()[2 * f];
    c_item_t* code = met ? code_for(inf, behavior) : nullptr;
    if (!met) {
        result = pba_unmet;
    } else if (!code) {
        result = pba_bad_index;
    } else {
        // Inserting before the current head keeps the channel's layered nodes adjacent, which the
        // count and head pointer rely on in remove_node and stop_behaviors.
        auto* node = static_cast<pba_node_t*>(nodes.insert_before(ch.layered_first));
        if (node) {
            *node = {channel, behavior, pba_node_layered, nullptr};
            ++ch.layered_count;
            ch.layered_first = node;
            node->thread = clone(code, reinterpret_cast<uintptr_t>(node), 10 * static_cast<i32>(channel), 0);
        }
        // This drops the reference from code_for.
        host->ci_dec_refs(code);
    }
    cache_item_unlock(pba_item);
    return result;
}

// Makes a behaviour the channel's main one. If its required states match the current ones it
// starts at once; otherwise a chain of transitions plays first and the behaviour waits in
// pending_code until on_thread_event sees the chain end. An unfinished current behaviour gives
// pba_busy unless force is set.
i32 pba_inst_t::set_behavior(i32 behavior, u32 channel, bool force)
{
    // The index is checked before anything of the channel changes.
    pba_info_t* inf = nullptr;
    const pba_behavior_t* b = nullptr;
    const i32 opened = open_request(behavior, channel, &inf, &b);
    if (opened != pba_ok) return opened;
    pba_channel_state_t& ch = channels[channel];
    if (ch.current && !finished(ch.current) && !force) {
        cache_item_unlock(pba_item);
        return pba_busy;
    }
    c_item_t* code = code_for(inf, behavior);
    if (!code) {
        cache_item_unlock(pba_item);
        return pba_bad_index;
    }
    if (ch.current && !finished(ch.current)) {
        // A forced change breaks the running thread but keeps its node, which may still serve as
        // the previous one under a transition. Pending code belongs to the interrupted request and
        // is released.
        break_thread(ch.current->thread, false, 1.0f);
        drop_cut(ch.previous, channel);
        item_ref_reset(&ch.pending_code);
    }
    u8* st = ch.state();
    const u8* pairs = b->pairs();
    // The first behaviour on a channel defines its states, so the comparison below finds no
    // difference and no transition is played.
    if (!ch.state_valid) {
        for (u32 f = 0; f < feature_count; ++f) st[2 * f] = pairs[2 * f];
        ch.state_valid = 1;
    }
    bool differs = false;
    for (u32 f = 0; f < feature_count; ++f)
        if (pairs[2 * f] != pba_any_state && st[2 * f] != pairs[2 * f]) differs = true;
    bool started = false;
    if (differs) {
        u8 current[pba_max_table], target[pba_max_table];
        for (u32 f = 0; f < feature_count; ++f) {
            current[f] = st[2 * f];
            target[f] = pairs[2 * f];
        }
        // The index is -1 when nothing is current or the current node is itself a transition;
        // find_transition then neither looks up nor stores the chain under a pair of behaviours.
        c_item_t* chain = find_transition(ch.current ? ch.current->behavior : -1, behavior, current, target);
        if (chain) {
            // The channel has one slot for a replaced node, so it is emptied before the current
            // node moves in.
            drop_cut(ch.previous, channel);
            i32 priority = 10 * static_cast<i32>(channel);
            if (ch.current) {
                // The old node's idle event now reports a cut rather than the end of the main
                // behaviour. The transition is placed above it: on channel 1, with an old thread
                // at priority 10, it gets 10 + 10 + 1 = 21.
                ch.current->kind = pba_node_replaced;
                if (const pba_code_t* t = pba_code_of(ch.current->thread)) priority += t->priority + 1;
            }
            ch.previous = ch.current;
            ch.current = start_node(channel, -1, pba_node_transition, chain, priority);
            item_ref_reset(&ch.pending_code);
            // The reference from code_for moves to the channel here, so it is not dropped on this
            // path.
            ch.pending_code = code;
            ch.pending_behavior = behavior;
            host->ci_dec_refs(chain);
            started = true;
        } else {
            // With no chain, started stays false and the behaviour begins directly below.
            host->warning("unable to build transition. Skipped...");
        }
        // The features the behaviour changes are in its required states once the transition
        // (or, without one, the behaviour itself) has started.
        for (u32 f = 0; f < feature_count; ++f)
            if (pairs[2 * f + 1] != pba_any_state) st[2 * f] = pairs[2 * f];
    }
    if (!started) {
        remove_node(ch.current);
        ch.current = start_node(channel, behavior, pba_node_main, code, 10 * static_cast<i32>(channel));
        host->ci_dec_refs(code);
    }
    // Must follow the update of the current states, because a feature the behaviour leaves alone
    // takes its pending state from them.
    commit_pending(channel, b);
    cache_item_unlock(pba_item);
    return pba_ok;
}

// Starts a behaviour at once, with no transition and no busy check. A positive fade keeps the old
// node as the previous one with its thread breaking off; otherwise the old node is removed, with a
// cut notice if it had not finished.
i32 pba_inst_t::force_behavior(i32 behavior, u32 channel, float fade)
{
    pba_info_t* inf = nullptr;
    const pba_behavior_t* b = nullptr;
    const i32 opened = open_request(behavior, channel, &inf, &b);
    if (opened != pba_ok) return opened;
    pba_channel_state_t& ch = channels[channel];
    c_item_t* code = code_for(inf, behavior);
    if (!code) {
        cache_item_unlock(pba_item);
        return pba_bad_index;
    }
    // Empties the previous slot, which the current node may take below, and drops a behaviour
    // still waiting for a transition.
    drop_cut(ch.previous, channel);
    item_ref_reset(&ch.pending_code);
    i32 priority = 10 * static_cast<i32>(channel);
    if (ch.current) {
        if (fade > 0.0f) {
            ch.current->kind = pba_node_replaced;
            // Puts the new thread one above the old one, as set_behavior does for a transition.
            if (const pba_code_t* t = pba_code_of(ch.current->thread)) priority += t->priority + 1;
            break_thread(ch.current->thread, false, 1.0f);
            ch.previous = ch.current;
            ch.current = nullptr;
        } else {
            drop_cut(ch.current, channel);
        }
    }
    const u8* pairs = b->pairs();
    if (!ch.state_valid) {
        for (u32 f = 0; f < feature_count; ++f) ch.state()[2 * f] = pairs[2 * f];
        ch.state_valid = 1;
    }
    ch.current = start_node(channel, behavior, pba_node_main, code, priority);
    commit_pending(channel, b);
    host->ci_dec_refs(code);
    cache_item_unlock(pba_item);
    return pba_ok;
}

// Breaks the threads but leaves the nodes in place; a layered node goes when its idle event
// arrives. Use reset_channel to remove everything at once.
void pba_inst_t::stop_behaviors(u32 channel, float rate)
{
    if (channel >= channel_count || !channels[channel].enabled || !channels[channel].state_valid) return;
    pba_channel_state_t& ch = channels[channel];
    pba_node_t* n = ch.layered_first;
    // The count limits the walk, since the list also holds the main nodes and those of other
    // channels.
    for (u32 i = 0; i < ch.layered_count && n; ++i, n = static_cast<pba_node_t*>(nodes.next(n))) break_thread(n->thread, true, rate);
    if (ch.previous) break_thread(ch.previous->thread, true, rate);
    if (ch.current) break_thread(ch.current->thread, true, rate);
    // Without pending code, a transition that ends starts no behaviour.
    item_ref_reset(&ch.pending_code);
}

// Removes the channel's nodes and threads immediately and sends no notices. With the states no
// longer valid, the next set_behavior takes them from its own requirements.
void pba_inst_t::reset_channel(u32 channel)
{
    if (channel >= channel_count || !channels[channel].enabled || !channels[channel].state_valid) return;
    pba_channel_state_t& ch = channels[channel];
    while (ch.layered_count > 0 && ch.layered_first) remove_node(ch.layered_first);
    remove_node(ch.previous);
    remove_node(ch.current);
    item_ref_reset(&ch.pending_code);
    ch.pending_behavior = -1;
    ch.state_valid = 0;
}

void pba_inst_t::on_thread_event(u32 event, c_item_t* thread, const char* data)
{
    const pba_code_t* t = pba_code_of(thread);
    auto* node = t ? reinterpret_cast<pba_node_t*>(t->owner) : nullptr;
    if (!node) return;
    // These are copied now because the cases below may remove the node and kill its thread before
    // they are used.
    const u32 channel = node->channel;
    const i32 behavior = node->behavior;
    const float leftover = t->leftover;
    pba_channel_state_t& ch = channels[channel];
    if (event == pba_event_sound) {
        notify(pba_note_sound, reinterpret_cast<intptr_t>(data), channel);
        return;
    }
    if (event == pba_event_info) {
        notify(pba_note_info, reinterpret_cast<intptr_t>(data), channel);
        return;
    }
    if (event != pba_event_idle) return;
    switch (node->kind) {
    case pba_node_layered:
        // Removed before the notice, so a sink that adds another layer finds the list and count up
        // to date.
        remove_node(node);
        notify(pba_note_layer_ended, behavior, channel);
        break;
    case pba_node_main: {
        drop_cut(ch.previous, channel);
        u8* st = ch.state();
        // Pending states become current, so a pair (1, 2) turns into (2, 255). This comes before
        // the notice, so that a behaviour set from the sink is compared with the final states.
        for (u32 f = 0; f < feature_count; ++f) {
            st[2 * f] = st[2 * f + 1];
            st[2 * f + 1] = pba_any_state;
        }
        notify(pba_note_ended, behavior, channel);
        // ch.current is read again because the sink may have replaced it; whichever node is there
        // now gets the leftover.
        if (ch.current && ch.current->thread) run_thread(ch.current->thread, leftover);
        break;
    }
    case pba_node_transition: {
        remove_node(ch.previous);
        // The reference moves to a local and the fields are cleared before the sink is called, so
        // a new request made there cannot release or overwrite this code.
        c_item_t* code = ch.pending_code;
        const i32 target = ch.pending_behavior;
        ch.pending_code = nullptr;
        ch.pending_behavior = -1;
        notify(pba_note_target, target, channel);
        // The target starts only if the sink left this transition in place and there is still
        // code, which stop_behaviors may have dropped.
        if (ch.current && ch.current->thread == thread && code) {
            remove_node(ch.current);
            ch.current = start_node(channel, target, pba_node_main, code, 10 * static_cast<i32>(channel));
        }
        // Releases the reference taken from the channel, whether or not the target was started.
        if (code) host->ci_dec_refs(code);
        if (ch.current && ch.current->thread) run_thread(ch.current->thread, leftover);
        break;
    }
    case pba_node_replaced:
        // The node stays in the channel until the new behaviour or transition ends. By then its
        // thread is idle, so drop_cut does not report the cut a second time.
        ch.enabled = 0;
        notify(pba_note_cut, behavior, channel);
        ch.enabled = 1;
        break;
    default: break;
    }
}

// Builds a chain greedily. Complex transitions that settle the most features are picked first,
// features already in their target state are then closed, and the rest each need a simple
// transition. One feature without a simple transition fails the whole chain.
c_item_t* pba_inst_t::find_transition(i32 from, i32 to, const u8* current, const u8* target)
{
    pba_info_t* inf = info();
    if (!inf) return nullptr;
    if (from >= 0 && to >= 0)
        if (c_item_t* cached = pba_transition_code_get(inf, from, to, nullptr, 0, nullptr, 0)) return cached;
    u8 work[2 * pba_max_table];
    u32 open = 0;
    for (u32 f = 0; f < feature_count; ++f) {
        // work holds a (current, target) pair per feature. 255 in both marks a feature as settled
        // or irrelevant, and open counts the others.
        const bool has = target[f] != pba_any_state;
        work[2 * f] = has ? current[f] : pba_any_state;
        work[2 * f + 1] = has ? target[f] : pba_any_state;
        if (has) ++open;
    }
    // Counts the features a complex transition brings to their target, or gives 0 if it is
    // unusable: it changes a settled feature, ends in a wrong state or starts from another state.
    // For work (1 to 2) and (0 to 3), a transition 1 to 2 that leaves the second feature alone
    // scores 1; one that also takes the second to 1 scores 0.
    auto score = [&](i32 index) {
        const u8* p = inf->complex(static_cast<u32>(index))->pairs();
        u32 count = 0;
        for (u32 f = 0; f < feature_count; ++f) {
            const u8 wf = work[2 * f], wt = work[2 * f + 1], cf = p[2 * f], ct = p[2 * f + 1];
            if (wf == pba_any_state) {
                if (ct != pba_any_state) return 0u;
            } else if (ct == wt) {
                if (cf != pba_any_state && cf != wf) return 0u;
                ++count;
            } else if (ct != pba_any_state) {
                return 0u;
            }
        }
        return count;
    };
    i32 complexes[pba_chain_max], simples[pba_chain_max];
    u32 nc = 0, ns = 0;
    bool ok = true;
    candidate_t cand[pba_max_table + 1];
    // The flag's value is 1, so the masked flag equals the pass number: transitions without it are
    // tried first, those that accept any starting state second.
    for (u32 pass = 0; pass < 2 && open > 0; ++pass) {
        u32 n = 0;
        for (u32 i = 0; i < inf->complex_count; ++i)
            if ((inf->complex(i)->flags & pba_bhv_from_any) == pass) cand[n++] = {0, static_cast<i32>(i)};
        u32 first = 0;
        while (first < n) {
            // Scores are renewed in each round because a choice settles features and so rules out
            // other candidates. The stable sort keeps table order among equal scores.
            for (u32 i = first; i < n; ++i) cand[i].score = score(cand[i].index);
            std::stable_sort(cand + first, cand + n, [](const candidate_t& a, const candidate_t& b) { return a.score > b.score; });
            if (cand[first].score == 0) break;
            if (nc >= pba_chain_max) {
                host->warning("complex transitions buffer overflow");
                break;
            }
            const i32 best = cand[first].index;
            complexes[nc++] = best;
            const u8* p = inf->complex(static_cast<u32>(best))->pairs();
            for (u32 f = 0; f < feature_count; ++f) {
                if (p[2 * f + 1] == pba_any_state) continue;
                // Lowers open once for each feature this transition settles.
                if (work[2 * f] != pba_any_state || work[2 * f + 1] != pba_any_state) --open;
                work[2 * f] = work[2 * f + 1] = pba_any_state;
            }
            // A candidate whose old score exceeds open is skipped for good. If it scored 2 and one
            // feature is left, it must change a settled one and would now score 0.
            if (open == 0) break;
            while (first < n && cand[first].score > open) ++first;
            if (first >= n || cand[first].score == 0) break;
        }
    }
    // Done after the complex search, because a complex transition may count such a feature in its
    // score.
    for (u32 f = 0; f < feature_count && open > 0; ++f) {
        if (work[2 * f] != pba_any_state && work[2 * f] == work[2 * f + 1]) {
            work[2 * f] = work[2 * f + 1] = pba_any_state;
            --open;
        }
    }
    for (u32 f = 0; f < feature_count && open > 0 && ok; ++f) {
        if (work[2 * f] == pba_any_state && work[2 * f + 1] == pba_any_state) continue;
        // The table is indexed by target state, so a simple transition does not depend on the
        // state it starts from.
        const i32 s = inf->feature(f)->simple_table()[work[2 * f + 1]];
        if (s < 0) {
            ok = false;
        } else if (ns >= pba_chain_max) {
            host->warning("feature transitions buffer overflow");
            ok = false;
        } else {
            simples[ns++] = s;
            work[2 * f] = work[2 * f + 1] = pba_any_state;
            --open;
        }
    }
    if (ok) {
        // With both behaviours known the code is requested under their pair, as in the lookup
        // above; otherwise it is compiled for this request alone.
        if (from >= 0 && to >= 0) return pba_transition_code_get(inf, from, to, complexes, nc, simples, ns);
        return pba_vm::compile(pba_item, nullptr, 0, complexes, nc, simples, ns);
    }
    host->warning("unable to complete transition:");
    for (u32 f = 0; f < feature_count; ++f) {
        if (current[f] == pba_any_state || target[f] == pba_any_state) continue;
        const pba_feature_t* feat = inf->feature(f);
        // A settled feature has both bytes at 255, so the listing shows which ones blocked the
        // chain.
        const bool resolved = work[2 * f] == pba_any_state && work[2 * f + 1] == pba_any_state;
        const char* from_name = current[f] < feat->state_count ? feat->state_name(current[f]) : "?";
        const char* to_name = target[f] < feat->state_count ? feat->state_name(target[f]) : "?";
        host->warning("%s(%s) %s -> %s%s", resolved ? "\\g" : "\\r", feat->name(), from_name, to_name, resolved ? "" : "(!!)");
    }
    return nullptr;
}

c_item_t* pba_inst_create_item(c_item_t* pba, i32 look, c_item_t* owner, anim_sink_getter_fn sink, u32 channels)
{
    // The item's data is read as a pba_info_t below, so its type is checked first through its
    // operations table.
    if (!pba || pba->ops != pba_file_item_ops()) {
        host->error("[pba_inst_t] %s is not a behaviour description", pba ? host->ci_get_name(pba) : "(null)");
        return nullptr;
    }
    auto* inf = static_cast<pba_info_t*>(ci_acquire(pba));
    if (!inf) return nullptr;
    // The feature count is needed in advance, since it determines the size of the instance's
    // memory.
    const u32 features = inf->feature_count;
    cache_item_unlock(pba);
    c_item_t* item = host->mm_sys_get_new_anitem(pba_inst_item_ops(&inst_item_free), nullptr);
    const size_t bytes = pba_inst_t::bytes_for(channels, features);
    void* mem = item ? host->ci_alloc_mem_fix(item, bytes) : nullptr;
    if (!mem) {
        if (item) host->ci_dec_refs(item);
        return nullptr;
    }
    void* tail = static_cast<char*>(mem) + ((sizeof(pba_inst_t) + 15) & ~size_t(15));
    auto* inst = new (mem) pba_inst_t(pba, look, owner, sink, channels, tail);
    cache_item_unlock(item);
    // Without a model instance the object is of no use; dropping the reference discards the item,
    // and null is returned.
    if (!inst->psm_inst) {
        host->ci_dec_refs(item);
        return nullptr;
    }
    return item;
}

c_item_t* pba_inst_create(const char* path, i32 look, c_item_t* owner, anim_sink_getter_fn sink, u32 channels)
{
    c_item_t* pba = path ? host->mm_precache(path) : nullptr;
    if (!pba) return nullptr;
    c_item_t* item = pba_inst_create_item(pba, look, owner, sink, channels);
    // The path's reference is dropped whether or not an instance was created.
    host->ci_dec_refs(pba);
    return item;
}

// Keeps the instance's memory locked for the whole step, and does nothing if it cannot be
// acquired.
void pba_inst_update(c_item_t* inst, double step)
{
    auto* self = static_cast<pba_inst_t*>(ci_acquire(inst));
    if (!self) return;
    self->update(step);
    cache_item_unlock(inst);
}
