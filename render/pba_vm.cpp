/*
 * Turns behaviours and transitions of a description into small instruction programs and runs them
 * against a model instance. Compiling fills a stack buffer with threads and instructions, which
 * link() packs into one code item. clone() copies the header and threads into a thread item that
 * keeps a reference on the code, so copies share instructions but have their own clocks and
 * weights. update() then steps each listed item: step_thread() executes instructions up to the
 * current time, while run_thread() moves the item between running, breaking and idle. Killed items
 * stay listed until update() or the destructor drops them.
 */
#include "render/pba_vm.h"

#include <cmath>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "render/pba_item.h"
#include "render/psm_info.h"

namespace {

bmem_manager_t thread_nodes;               // list nodes of every VM's thread list

// The stack buffers of one compile.
struct compile_buf_t {
    // The instructions of successive threads lie end to end here; each thread's code_offset tells
    // where its own run begins.
    pba_insn_t insns[pba_code_bytes / sizeof(pba_insn_t)];
    u32 insn_count = 0;
    pba_thread_t threads[pba_max_threads];
    u32 thread_count = 0;
};

bool emit(compile_buf_t* b, u32 op, float value)
{
    if (b->insn_count >= pba_code_bytes / sizeof(pba_insn_t)) {
        host->error("[pba_vm] code compile buffer overflow [%d bytes]", static_cast<int>(pba_code_bytes));
        return false;
    }
    pba_insn_t& i = b->insns[b->insn_count++];
    i.op = op;
    i.arg.f = value;
    return true;
}

// Goes through emit() for the capacity check, then overwrites the argument of the instruction just
// added, because f and u share one slot.
bool emit_u(compile_buf_t* b, u32 op, u32 value)
{
    if (!emit(b, op, 0.0f)) return false;
    b->insns[b->insn_count - 1].arg.u = value;
    return true;
}

pba_thread_t* new_thread(compile_buf_t* b)
{
    if (b->thread_count >= pba_max_threads) return nullptr;
    pba_thread_t& t = b->threads[b->thread_count++];
    t = {};
    t.weight = 1.0f;
    t.adesc = -1;
    t.alive = 1;
    // The offset is in bytes and is taken from the current end of the buffer, so a thread has to
    // be opened before its first instruction is emitted.
    t.code_offset = b->insn_count * sizeof(pba_insn_t);
    return &t;
}

const char* item_name(c_item_t* item)
{
    return host->ci_get_name(item);
}

// The first pass of a behaviour's compile, on its copy bhv: proportional anim events stretch to
// their animation, and the events after them shift by what the stretch added.
bool stretch_proportional_events(pba_info_t* info, const pba_behavior_t* orig, const pba_behavior_t* bhv)
{
    bool ok = true;
    for (u32 c = 0; c < bhv->channel_count && ok; ++c) {
        pba_channel_t* ch = bhv->channel(c);
        auto* ev = pba_at<char>(ch, ch->first_event);
        // shift is the delay gathered from stretches already passed and applies to the events that
        // follow. wstart and wend bound the stretched animation currently open, d is the time it
        // gained and factor its scale.
        float shift = 0.0f, wstart = 0.0f, wend = 0.0f, d = 0.0f, factor = 1.0f;
        bool window = false;
        for (u32 e = 0; e < ch->event_count; ++e) {
            auto* head = reinterpret_cast<pba_event_t*>(ev);
            const u32 size = pba_event_size(head->type);
            if (size == 0) {
                host->error("[pba_vm:%s] unknown event type %d", "compile", static_cast<int>(head->type));
                ok = false;
                break;
            }
            float t = head->time + shift;
            if (window) {
                // t + d < wend means the event lay inside the animation's original length, so it
                // keeps its relative place. With an animation of 4 s and an event at 1.0 of length
                // 0.5, len is 2.0, d 1.5, factor 4 and wend 3.0; an event at 1.25 moves to 0.25 *
                // 4 + 1 = 2.0.
                if (t + d + 0.001f < wend) {
                    t = (t - wstart) * factor + wstart;
                } else {
                    // The first event beyond the window closes it and adds d to shift. In the same
                    // example an event at 1.5 moves to 3.0, and one at 2.0 after it, now shifted
                    // by 1.5, to 3.5.
                    t += d;
                    window = false;
                    shift += d;
                }
            }
            head->time = t;
            if (head->type == pba_ev_anim) {
                pba_anim_body_t& body = reinterpret_cast<pba_ev_anim_t*>(ev)->body;
                // The index is checked here because the stretch reads the animation's length; an
                // anim event that is not proportional passes without one, and play() later skips
                // it.
                if ((body.flags & pba_anim_proportional) && (body.animation < 0 || static_cast<u32>(body.animation) >= info->animation_count)) {
                    host->error("[pba_vm:%s] proportional event without an animation in %s:%s", "compile_bhv",
                                item_name(info->owner), orig->name());
                    ok = false;
                    break;
                }
                if (body.flags & pba_anim_proportional) {
                    // For a proportional event body.length is a multiple of the animation's own
                    // length; from here on the copy holds seconds, which the second pass relies
                    // on.
                    const float len = info->animation(static_cast<u32>(body.animation))->length * body.length;
                    wstart = t;
                    wend = t + len;
                    d = len - body.length;
                    factor = len / body.length;
                    body.length = len;
                    window = true;
                }
            }
            ev += size;
        }
    }
    return ok;
}

// The second pass: one thread per channel of the copy bhv, whose code waits for each event and
// plays, weighs and reports it. copy is the copy's first byte and offset the record's offset in
// the description, so that the instructions point into the description.
bool emit_channel_threads(const pba_behavior_t* orig, const pba_behavior_t* bhv, const char* copy, u32 offset,
                          compile_buf_t* b)
{
    bool ok = true;
    for (u32 c = 0; c < bhv->channel_count && ok; ++c) {
        if (!new_thread(b)) {
            host->error("[pba_vm:%s] maximum number of threads reached in behavior %s", "compile_bhv", orig->name());
            ok = false;
            break;
        }
        const pba_channel_t* ch = bhv->channel(c);
        const char* ev = pba_at<const char>(ch, ch->first_event);
        float cur = 0.0f, max = 0.0f;
        bool ramp = false;
        // State of the weight ramp in progress: where it ends and at what weight, and the time and
        // weight at which its current segment began. rate_at is the index of that segment's
        // set_rate instruction, kept so that a later weight event can correct it.
        float ramp_end = 0.0f, target = 0.0f, rstart = 0.0f, rweight = 0.0f;
        u32 rate_at = 0;
        // Waits hold absolute times on the thread's clock. One within 0.01 of the last is left
        // out, so an event at time 0 starts without any wait, which lets prime_thread() reach its
        // instructions.
        auto wait_to = [&](float t) {
            if (std::fabs(cur - t) <= 0.01f) return true;
            cur = t;
            return emit(b, pba_op_wait, t);
        };
        for (u32 e = 0; e < ch->event_count && ok; ++e) {
            const auto* head = reinterpret_cast<const pba_event_t*>(ev);
            const u32 at = static_cast<u32>(ev - copy) + offset;   // the event's offset in the description
            const float t = head->time;
            // A ramp that ended before this event is closed first, in time order, and pinned to
            // its exact target, so rounding in the stepped ramp does not carry on.
            if (ramp && t >= ramp_end) {
                ok = emit(b, pba_op_wait, ramp_end) && emit(b, pba_op_set_weight, target);
                cur = ramp_end;
                ramp = false;
            }
            if (t > max) max = t;
            switch (head->type) {
            case pba_ev_warp:
                // The random factor drawn here is fixed into the code item and shared by its
                // clones; step_thread() multiplies by another draw each time the instruction runs.
                ok = ok && wait_to(t) && emit(b, pba_op_warp, host->sys_rand() * reinterpret_cast<const pba_ev_value_t*>(ev)->value);
                break;
            case pba_ev_anim: {
                const pba_anim_body_t& body = reinterpret_cast<const pba_ev_anim_t*>(ev)->body;
                ramp_end = t + body.length;
                target = body.e_weight;
                ok = ok && wait_to(t) && emit(b, pba_op_set_weight, body.s_weight);
                rate_at = b->insn_count;
                // The slope assumes a straight run from start to end weight; a weight event inside
                // the ramp patches it later. The play argument is the offset of the event's body,
                // just past the common event head.
                ok = ok && emit(b, pba_op_set_rate, (body.e_weight - body.s_weight) / body.length) &&
                     emit_u(b, pba_op_play, at + sizeof(pba_event_t));
                ramp = true;
                rstart = t;
                rweight = body.s_weight;
                if (ramp_end > max) max = ramp_end;
                break;
            }
            case pba_ev_info:
            case pba_ev_sound:
                ok = ok && wait_to(t) && emit_u(b, pba_op_event, at);
                break;
            case pba_ev_weight: {
                // A weight event shapes a running ramp and has no effect outside one. The break
                // leaves only the switch, so the walk still moves on to the next event.
                if (!ramp) break;
                const float w = reinterpret_cast<const pba_ev_value_t*>(ev)->value;
                ok = ok && wait_to(t);
                // Bends the segment already emitted so that it arrives at w at time t. For a ramp
                // from 0 to 1 over 2 s with a weight event of 0.8 at 1 s, the first rate changes
                // from 0.5 to 0.8 and the next one becomes (1 - 0.8) / 1 = 0.2. Spans of 0.01 or
                // less are not divided by.
                if (ok && t - rstart > 0.01f) b->insns[rate_at].arg.f = (w - rweight) / (t - rstart);
                ok = ok && emit(b, pba_op_set_weight, w);
                if (ok && ramp_end - t > 0.01f) {
                    rate_at = b->insn_count;
                    ok = emit(b, pba_op_set_rate, (target - w) / (ramp_end - t));
                    rstart = t;
                    rweight = w;
                } else if (ok) {
                    // Too little time remains for another slope, so the weight jumps to the target
                    // and the ramp is over.
                    ok = emit(b, pba_op_set_weight, target);
                    ramp = false;
                }
                break;
            }
            default:
                host->error("[pba_vm:%s] unknown event type %d", "compile", static_cast<int>(head->type));
                ok = false;
            }
            ev += pba_event_size(head->type);
        }
        if (!ok) break;
        // An open ramp is run to its end and target; otherwise the thread waits for max, the
        // latest event time or ramp end seen, so that an animation is not cut short. Either way a
        // wait comes before the end instruction, and step_thread() measures the time left over
        // from it.
        ok = ramp ? emit(b, pba_op_wait, ramp_end) && emit(b, pba_op_set_weight, target) : emit(b, pba_op_wait, max);
        ok = ok && emit_u(b, pba_op_end, 0);
    }
    return ok;
}

// One behaviour (or complex transition) record at its offset in the description.
bool compile_bhv(pba_info_t* info, u32 offset, compile_buf_t* b)
{
    // offset counts bytes from the start of the description, the form in which the behaviour and
    // complex tables store their records.
    const pba_behavior_t* orig = pba_at<const pba_behavior_t>(info, static_cast<i32>(offset));
    // Event times and lengths are adjusted in a copy of the whole record; the instructions point
    // into the description.
    auto* copy = static_cast<char*>(host->mem_sys_alloc(orig->size));
    if (!copy) {
        host->error("[pba_vm:%s] not enough memory to compile behavior %s:%s", "compile_bhv", item_name(info->owner), orig->name());
        return false;
    }
    std::memcpy(copy, orig, orig->size);
    const auto* bhv = reinterpret_cast<const pba_behavior_t*>(copy);
    // The stretch has to come first, since the second pass reads its adjusted times from the copy.
    // With the record at offset 800, an event 120 bytes into the copy is addressed as 920 in the
    // description. The copy is freed on success and failure alike.
    const bool ok = stretch_proportional_events(info, orig, bhv) && emit_channel_threads(orig, bhv, copy, offset, b);
    host->mem_sys_free(copy);
    return ok;
}

bool compile_trn(pba_info_t* info, u32 index, compile_buf_t* b)
{
    if (!new_thread(b)) {
        host->error("[pba_vm:%s] maximum number of threads reached [%d]", "compile_trn", static_cast<int>(pba_max_threads));
        return false;
    }
    const pba_simple_t* s = info->simple(index);
    // Simple transitions are stepped through at 40 bytes each, so index 3 lies 120 bytes after
    // simple_first; the result addresses the body, which is what play() expects.
    const u32 body = static_cast<u32>(info->simple_first) + 40 * index + offsetof(pba_simple_t, body);
    // A simple transition is one thread with a single ramp. The hold comes after the play because
    // it acts on the descriptor that the play creates, and the last set_weight pins the end value
    // whatever the steps added up to.
    return emit(b, pba_op_set_weight, s->body.s_weight) &&
           emit(b, pba_op_set_rate, (s->body.e_weight - s->body.s_weight) / s->body.length) &&
           emit_u(b, pba_op_play, body) && emit_u(b, pba_op_hold, s->single_frame ? 1 : 0) &&
           emit(b, pba_op_wait, s->body.length) && emit(b, pba_op_set_weight, s->body.e_weight) && emit_u(b, pba_op_end, 0);
}

// A new code or thread item with its memory of size bytes, locked; null (reported for the
// operation) when memory is short.
void* new_code_item(size_t size, const char* operation, c_item_t** item)
{
    *item = host->mm_sys_get_new_anitem(pba_code_item_ops(), nullptr);
    // The item and its memory are obtained separately, so a failure of the second has to release
    // the item; *item is null whenever null is returned.
    void* mem = *item ? host->ci_alloc_mem_fix(*item, size) : nullptr;
    if (!mem) {
        host->error("[pba_vm:%s] cannot allocate memory [%zu bytes]", operation, size);
        if (*item) host->ci_dec_refs(*item);
        *item = nullptr;
    }
    return mem;
}

c_item_t* link(const compile_buf_t* b)
{
    // One block holds the header, then the threads, then the instructions. Only the used part of
    // each buffer array is copied.
    const size_t size = sizeof(pba_code_t) + sizeof(pba_thread_t) * b->thread_count + sizeof(pba_insn_t) * b->insn_count;
    c_item_t* item = nullptr;
    void* mem = new_code_item(size, "link", &item);
    if (!mem) return nullptr;
    auto* code = static_cast<pba_code_t*>(mem);
    *code = {};
    code->weight = 1.0f;
    code->weight2 = 1.0f;
    code->thread_count = b->thread_count;
    code->self = item;
    std::memcpy(code->threads(), b->threads, sizeof(pba_thread_t) * b->thread_count);
    std::memcpy(const_cast<pba_insn_t*>(code->insns()), b->insns, sizeof(pba_insn_t) * b->insn_count);
    cache_item_unlock(item);
    return item;
}

}  // namespace

pba_vm::pba_vm(c_item_t* pba, i32 look) : pba_item(pba)
{
    // The node pool is shared by all VMs, so only the first constructor to run sets it up; a
    // record size of 0 means that has not happened yet.
    if (thread_nodes.get_record_size() == 0) (void)thread_nodes.set_pars(vptrlist_t::node_size, 8);
    (void)threads.set_pool(&thread_nodes);
    if (!pba_item) return;
    host->ci_inc_refs(pba_item);
    auto* info = static_cast<pba_info_t*>(ci_acquire(pba_item));
    // If the description cannot be made resident, the reference stays for the destructor to
    // release and psm_inst stays null, which makes clone() refuse to start threads.
    if (!info) return;
    psm_inst = psm_info_t::instantiate_psm(info, look, 16);
    cache_item_unlock(pba_item);
}

pba_vm::~pba_vm()
{
    // The threads go before the model instance because kill_thread() needs the model to remove
    // their descriptors. The item is read from the node before the node is removed.
    while (vptrlist_node_t* n = threads.first()) {
        auto* item = static_cast<c_item_t*>(n->data);
        kill_thread(item);
        threads.remove(n);
        host->ci_dec_refs(item);
    }
    if (psm_inst) host->psm_free(psm_inst);
    if (pba_item) host->ci_dec_refs(pba_item);
}

// The base ignores events; a subclass overrides this to react to them.
void pba_vm::on_thread_event(u32, c_item_t*, const char*) {}

psm_t* pba_vm::psm() const
{
    return psm_inst ? host->psm_get_info(psm_inst) : nullptr;
}

c_item_t* pba_vm::compile(c_item_t* pba, const i32* behaviors, u32 behavior_count, const i32* complexes,
                          u32 complex_count, const i32* simples, u32 simple_count)
{
    auto* info = static_cast<pba_info_t*>(cache_item_lock(pba));
    if (!info) return nullptr;
    compile_buf_t b;
    // One list of definitions: each index checked against its table, then compiled.
    auto each = [&](const i32* list, u32 count, u32 limit, const char* missing, const char* failed, auto compile_one) {
        for (u32 i = 0; i < count; ++i) {
            if (list[i] < 0 || static_cast<u32>(list[i]) >= limit) {
                host->error(missing, "compile", list[i]);
                return false;
            }
            if (!compile_one(static_cast<u32>(list[i]))) {
                host->error(failed, "compile", item_name(pba));
                return false;
            }
        }
        return true;
    };
    // The tables hold byte offsets of the records, whereas simple transitions are found by index
    // alone.
    auto behavior = [&](u32 i) { return compile_bhv(info, pba_at<const u32>(info, info->behavior_table)[i], &b); };
    auto complex = [&](u32 i) { return compile_bhv(info, pba_at<const u32>(info, info->complex_table)[i], &b); };
    auto simple = [&](u32 i) { return compile_trn(info, i, &b); };
    // The first failing definition stops the rest, and no code item is made from a partly filled
    // buffer. The description is unlocked in both cases.
    const bool ok =
        each(behaviors, behavior_count, info->behavior_count, "[pba_vm:%s] cannot find behavior %d",
             "[pba_vm:%s] behavior compile error in %s", behavior) &&
        each(complexes, complex_count, info->complex_count, "[pba_vm:%s] cannot find complex transition %d",
             "[pba_vm:%s] behavior compile error in %s", complex) &&
        each(simples, simple_count, info->simple_count, "[pba_vm:%s] cannot find simple transition %d",
             "[pba_vm:%s] transition compile error in %s", simple);
    cache_item_unlock(pba);
    return ok ? link(&b) : nullptr;
}

c_item_t* pba_vm::compile_default(c_item_t* pba, const pba_behavior_t* behavior)
{
    auto* info = static_cast<pba_info_t*>(cache_item_lock(pba));
    if (!info || !behavior) {
        if (info) cache_item_unlock(pba);
        return nullptr;
    }
    compile_buf_t b;
    // The address is turned into an offset from the locked record, so behavior has to point into
    // this same description.
    const u32 offset = static_cast<u32>(reinterpret_cast<const char*>(behavior) - reinterpret_cast<const char*>(info));
    const bool ok = compile_bhv(info, offset, &b);
    if (!ok) host->error("[pba_vm:%s] behavior compile error in %s", "compile", item_name(pba));
    cache_item_unlock(pba);
    return ok ? link(&b) : nullptr;
}

c_item_t* pba_vm::clone(c_item_t* code_item, uintptr_t owner, i32 priority, u32 flags, float fade_in_rate, float fade_out_rate)
{
    if (!psm_inst) {
        host->error("[pba_vm:%s] model not loaded", "clone");
        return nullptr;
    }
    const pba_code_t* code = pba_code_of(code_item);
    if (!code) return nullptr;
    // Instructions are not copied: the thread item is sized for header and threads only and reads
    // its code through t->code, hence the reference taken on code_item.
    const size_t size = sizeof(pba_code_t) + sizeof(pba_thread_t) * code->thread_count;
    c_item_t* item = nullptr;
    void* mem = new_code_item(size, "clone", &item);
    if (!mem) return nullptr;
    std::memcpy(mem, code, size);
    auto* t = static_cast<pba_code_t*>(mem);
    t->code = code_item;
    host->ci_inc_refs(code_item);
    t->self = item;
    t->state = pba_running;
    t->priority = priority;
    t->owner = owner;
    // Only the two fade bits are accepted from the caller; run_thread() sets pba_scale_weights
    // itself.
    t->flags = flags & (pba_fade_in | pba_fade_out);
    t->fade_in_rate = (flags & pba_fade_in) ? fade_in_rate : 0.0f;
    t->fade_out_rate = (flags & pba_fade_out) ? fade_out_rate : 0.0f;
    t->leftover = 0.0f;
    cache_item_unlock(item);
    for (u32 i = 0; i < t->thread_count; ++i) prime_thread(t, &t->threads()[i]);
    // The list takes over the item's only reference, so the returned pointer is borrowed. If the
    // insert fails, the descriptors that priming may have created are removed before the item is
    // released.
    if (!threads.insert(item)) {
        kill_thread(item);
        host->ci_dec_refs(item);
        return nullptr;
    }
    return item;
}

void pba_vm::break_thread(c_item_t* item, bool fade, float rate)
{
    pba_code_t* t = pba_code_of(item);
    if (!t) return;
    if (t->state == pba_running) t->state = pba_breaking;
    if (fade) {
        t->flags |= pba_fade_out;
        t->fade_out_rate = rate;
        // An idle item may still show its last pose; fading it needs a breaking state, because
        // run_thread() does nothing for idle ones.
        if (t->state == pba_idle) t->state = pba_breaking_idle;
    }
}

void pba_vm::remove_descriptors(pba_code_t* t)
{
    psm_t* model = psm();
    for (u32 i = 0; i < t->thread_count; ++i) {
        pba_thread_t& th = t->threads()[i];
        // -1 marks a thread without a descriptor, and the other methods test for it before
        // touching the model.
        if (th.adesc >= 0 && model) host->psm_adesc_remove(model, th.adesc);
        th.adesc = -1;
    }
}

// Only marks the item and removes its descriptors; the node stays listed, so killing from an event
// handler does not disturb the walk in update(). Killing twice has no further effect.
void pba_vm::kill_thread(c_item_t* item)
{
    pba_code_t* t = pba_code_of(item);
    if (!t || t->state == pba_killed) return;
    remove_descriptors(t);
    t->state = pba_killed;
}

// Threads started during the update (by the owner's event handling) are not stepped by it: the
// handler already ran them with the time left over.
void pba_vm::update(double step)
{
    // The last node is noted before anything runs, which bounds the walk to items listed at the
    // start. An empty list gives null for both and skips the loop.
    vptrlist_node_t* const stop = threads.last();
    vptrlist_node_t* n = threads.first();
    while (n) {
        const bool last = n == stop;
        auto* item = static_cast<c_item_t*>(n->data);
        run_thread(item, step);
        // next is read after the run, when handlers may have changed the list, but before the node
        // can be removed.
        vptrlist_node_t* next = n->next;
        const pba_code_t* t = pba_code_of(item);
        if (!t || t->state == pba_killed) {
            threads.remove(n);
            host->ci_dec_refs(item);
        }
        n = last ? nullptr : next;
    }
}

void pba_vm::run_thread(c_item_t* item, double step)
{
    pba_code_t* t = pba_code_of(item);
    if (!t) return;
    if (t->state == pba_running) {
        if (t->flags & pba_fade_in) {
            t->flags |= pba_scale_weights;
            t->weight += static_cast<float>(step) * t->fade_in_rate;
        }
        t->leftover = 0.0f;
        bool alive = false;
        for (u32 i = 0; i < t->thread_count; ++i) {
            pba_thread_t* th = &t->threads()[i];
            if (!th->alive) continue;
            step_thread(t, th, step);
            alive = alive || th->alive;
        }
        // leftover survives only when the item goes idle: it is the time by which its threads
        // overran their end, and the idle handler can pass it to a successor. The state is set
        // before the event, so the handler already sees an idle item.
        if (alive) {
            t->leftover = 0.0f;
        } else if (t->flags & pba_fade_out) {
            t->state = pba_breaking;
            t->leftover = 0.0f;
        } else {
            t->state = pba_idle;
            on_thread_event(pba_event_idle, item, nullptr);
        }
        return;
    }
    if (t->state != pba_breaking && t->state != pba_breaking_idle) return;
    t->flags |= pba_scale_weights;
    t->weight -= static_cast<float>(step) * t->fade_out_rate;
    // With weight 1, rate 2 and steps of 0.25 the weight goes 0.5, 0, -0.5, so the third step ends
    // the fade. The item then becomes idle without an idle event, and the loop below finds no
    // descriptors left.
    if (t->weight < 0.0f) {
        t->flags &= ~(pba_fade_out | pba_scale_weights);
        t->state = pba_idle;
        remove_descriptors(t);
    }
    psm_t* model = psm();
    for (u32 i = 0; i < t->thread_count && model; ++i) {
        const pba_thread_t& th = t->threads()[i];
        if (th.adesc >= 0) host->psm_adesc_set_cur_weight(model, th.adesc, th.weight * t->weight);
    }
}

void pba_vm::play(pba_code_t* t, pba_thread_t* th, u32 body_offset, bool stop_frame)
{
    psm_t* model = psm();
    if (!model) return;
    // A thread owns at most one descriptor, so the previous one goes first; if the rest fails, the
    // thread is left with -1 and continues without an animation.
    if (th->adesc >= 0) host->psm_adesc_remove(model, th->adesc);
    th->adesc = -1;
    auto* info = static_cast<pba_info_t*>(pba_item->data);
    if (!info) return;
    const pba_anim_body_t* body = pba_at<const pba_anim_body_t>(info, static_cast<i32>(body_offset));
    // An event without an animation plays nothing; the thread runs on without a descriptor.
    if (body->animation < 0 || static_cast<u32>(body->animation) >= info->animation_count) return;
    const pba_animation_t* anim = info->animation(static_cast<u32>(body->animation));
    th->adesc = host->_psm_adesc_create(model, anim->psm_anim, 0, 35, t->priority + anim->priority);
    if (th->adesc < 0) return;
    host->psm_adesc_break(model, th->adesc);
    if (stop_frame) host->psm_adesc_set_stop_frame(model, th->adesc, -1);
    // For an event that is not proportional the whole animation is fitted into the event's length:
    // 4 s of animation in 2 s gives speed 2.
    th->speed = (body->flags & pba_anim_proportional) ? body->length : anim->length / body->length;
}

// Applies the weight and rate instructions at the head of a new thread, so that it has its
// starting weight before its first step, and stops at the first other instruction. A play found
// there is executed without moving ip, so the first step plays it again and replaces the
// descriptor.
void pba_vm::prime_thread(pba_code_t* t, pba_thread_t* th)
{
    const pba_insn_t* code = pba_code_of(t->code)->insns();
    for (;;) {
        const pba_insn_t& i = code[th->code_offset / sizeof(pba_insn_t) + th->ip];
        if (i.op == pba_op_set_weight) {
            th->weight = std::fmax(0.0f, std::fmin(1.0f, i.arg.f));
            th->ramping = 0;
        } else if (i.op == pba_op_set_rate) {
            // Slopes of 0.01 or less are not worth ramping; the weight then stays put until the
            // set_weight that ends the ramp.
            if (std::fabs(i.arg.f) > 0.01f) {
                th->rate = i.arg.f;
                th->ramping = 1;
            }
        } else {
            if (i.op == pba_op_play) play(t, th, i.arg.u, false);
            return;
        }
        ++th->ip;
    }
}

void pba_vm::step_thread(pba_code_t* t, pba_thread_t* th, double step)
{
    const pba_insn_t* code = pba_code_of(t->code)->insns() + th->code_offset / sizeof(pba_insn_t);
    const float old = th->time;
    th->time += static_cast<float>(step);
    // t0 is the point up to which weight and animation have been advanced. A step may cross
    // several instructions: at time 0.9 with a step of 0.3 and a wait for 1.0, 0.1 is advanced
    // first, then the following instructions run, and the remaining 0.2 comes at the end.
    float t0 = old;
    bool resend = (t->flags & pba_scale_weights) != 0;
    psm_t* model = psm();
    auto advance = [&](float elapsed) {
        if (th->ramping) {
            th->weight += th->rate * elapsed;
            // A ramp that passes 0 or 1 is clamped there and switched off: 0.9 at rate 0.5 over
            // 0.4 s would be 1.1 and becomes 1.0.
            if (th->rate < 0.0f && th->weight < 0.0f) {
                th->weight = 0.0f;
                th->ramping = 0;
            } else if (th->rate > 0.0f && th->weight > 1.0f) {
                th->weight = 1.0f;
                th->ramping = 0;
            } else {
                th->weight = std::fmax(0.0f, std::fmin(1.0f, th->weight));
            }
            resend = true;
        }
        if (th->adesc >= 0 && model) {
            if (resend)
                host->psm_adesc_set_cur_weight(model, th->adesc, th->weight * ((t->flags & pba_scale_weights) ? t->weight : 1.0f));
            host->psm_adesc_add_time(model, th->adesc, elapsed * th->speed);
        }
    };
    for (bool run = true; run;) {
        const pba_insn_t& i = code[th->ip];
        switch (i.op) {
        case pba_op_set_weight:
            th->weight = std::fmax(0.0f, std::fmin(1.0f, i.arg.f));
            th->ramping = 0;
            resend = true;
            ++th->ip;
            break;
        case pba_op_set_rate:
            if (std::fabs(i.arg.f) > 0.01f) {
                th->rate = i.arg.f;
                th->ramping = 1;
            }
            ++th->ip;
            break;
        case pba_op_warp: {
            const float r = host->sys_rand() * i.arg.f;
            // Both times move by r, so the thread's clock jumps closer to its later waits without
            // the jump itself advancing the animation or the ramp.
            th->time += r;
            t0 += r;
            ++th->ip;
            break;
        }
        case pba_op_event: {
            const auto* info = static_cast<const pba_info_t*>(pba_item->data);
            const auto* e = pba_at<const pba_ev_text_t>(info, static_cast<i32>(i.arg.u));
            // ip is moved past the event before the handler is called. The text handed over lies
            // in the description itself and is not a copy.
            ++th->ip;
            on_thread_event(e->head.type == pba_ev_sound ? pba_event_sound : pba_event_info, t->self, e->text);
            break;
        }
        case pba_op_play:
            play(t, th, i.arg.u, true);
            ++th->ip;
            break;
        case pba_op_hold:
            if (th->adesc >= 0 && model) {
                if (i.arg.u == 1) host->psm_adesc_stop(model, th->adesc);
                else host->psm_adesc_unstop(model, th->adesc);
            }
            ++th->ip;
            break;
        case pba_op_wait:
            if (th->time < i.arg.f) {
                run = false;
            } else {
                // The wait is over: everything is advanced exactly to its time, so the next
                // instructions take effect there and not at the end of the step.
                const float elapsed = i.arg.f - t0;
                t0 = i.arg.f;
                advance(elapsed);
                ++th->ip;
            }
            break;
        default:   // end
            th->alive = 0;
            th->ip = 0;
            run = false;
        }
    }
    const float elapsed = th->time - t0;
    if (th->alive) {
        advance(elapsed);
    } else {
        if (th->adesc >= 0 && model) host->psm_adesc_set_stop_frame(model, th->adesc, -1);
        // The time past the end is not played but recorded; among threads ending in the same step
        // the largest overrun is kept.
        if (elapsed > t->leftover) t->leftover = elapsed;
    }
}
