// The memory of behaviour code items and thread items: a header, the thread records and, in a
// code item only, the instructions. A thread item copies a code item's header and threads and
// reads the instructions from the code item it references.
#pragma once

#include "tolv/c_item.h"
#include "tolv/types.h"

// Opcodes.
constexpr u32 pba_op_set_weight = 0;
constexpr u32 pba_op_set_rate = 1;
constexpr u32 pba_op_warp = 2;
constexpr u32 pba_op_event = 3;
constexpr u32 pba_op_play = 4;
constexpr u32 pba_op_hold = 5;
constexpr u32 pba_op_wait = 6;
constexpr u32 pba_op_end = 7;

// Thread item states.
constexpr u32 pba_idle = 0;                // ran to its end
constexpr u32 pba_running = 1;
constexpr u32 pba_breaking = 2;
constexpr u32 pba_breaking_idle = 3;
constexpr u32 pba_killed = 4;

// Item flags.
constexpr u32 pba_fade_in = 0x1;
constexpr u32 pba_fade_out = 0x2;
constexpr u32 pba_scale_weights = 0x4;

// Events raised to the owner of a VM.
constexpr u32 pba_event_idle = 0;
constexpr u32 pba_event_sound = 3;
constexpr u32 pba_event_info = 4;

constexpr u32 pba_max_threads = 32;        // threads of one compile
constexpr u32 pba_code_bytes = 1024;       // instruction bytes of one compile

struct pba_insn_t {
    u32 op;                                // pba_op_*
    union {
        u32 u;                             // event and play: offset in the description record
        float f;                           // weights, rates, times
    } arg;
};
static_assert(sizeof(pba_insn_t) == 8);

struct pba_thread_t {
    float weight;                          // [0, 1], 1.0
    float rate;                            // weight change per second
    u8 ramping;                            // the rate applies
    float time;                            // seconds since the thread started
    i32 adesc;                             // the plug-in's descriptor, -1 none
    float speed;                           // playback rate of the current animation
    u32 ip;                                // index of the next instruction from the thread's first
    u16 alive;                             // 0 once the thread ran to its end
    u32 code_offset;                       // byte offset of the thread's first instruction
};

struct pba_code_t {
    float weight;                          // the item's weight; scales the threads' while flags bit 2 is set
    float weight2;                         // 1.0; not read
    u32 thread_count;
    i32 priority;                          // added to every animation's priority (thread items)
    c_item_t* self;                        // the item holding this memory (borrowed)
    u32 state;                             // thread items: pba_idle .. pba_killed
    c_item_t* code;                        // thread items: the code item (counted); null in a code item
    u32 flags;                             // pba_fade_in, pba_fade_out, pba_scale_weights
    uintptr_t owner;                       // the owner's value (the behaviour instance's node)
    float leftover;                        // time ended threads ran beyond their end in the last step
    float fade_out_rate;                   // weight lost per second while breaking
    float fade_in_rate;                    // weight gained per second while fading in

    pba_thread_t* threads() { return reinterpret_cast<pba_thread_t*>(this + 1); }
    // Instructions of a code item (after its thread records).
    const pba_insn_t* insns() const
    {
        return reinterpret_cast<const pba_insn_t*>(reinterpret_cast<const char*>(this + 1) + sizeof(pba_thread_t) * thread_count);
    }
};
static_assert(sizeof(pba_code_t) % 8 == 0 && sizeof(pba_thread_t) % 4 == 0);

// The header and thread records of a code or thread item (null when the item has no data).
inline pba_code_t* pba_code_of(c_item_t* item)
{
    return item ? static_cast<pba_code_t*>(item->data) : nullptr;
}
