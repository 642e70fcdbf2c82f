// The behaviour virtual machine: compiles behaviours and transitions of a description into code
// items and runs copies of them (thread items) on one model instance, creating and removing the
// plug-in's animation descriptors, advancing their time, ramping their weights and raising text
// and sound events to the subclass. The base of the behaviour instance.
#pragma once

#include "render/pba_code.h"
#include "render/pba_info.h"
#include "tolv/c_item.h"
#include "tolv/psm_types.h"
#include "tolv/vptrlist.h"

class pba_vm {
public:
    vptrlist_t threads;                    // thread items, each holding one reference
    c_item_t* pba_item = nullptr;          // the description (counted)
    c_item_t* psm_inst = nullptr;          // the model instance made from it (owned), null when it could not be made

    // Takes a reference on the description, makes it resident and instantiates its model.
    pba_vm(c_item_t* pba, i32 look);
    // Kills and releases every thread item, frees the model instance, releases the description.
    virtual ~pba_vm();
    pba_vm(const pba_vm&) = delete;
    pba_vm& operator=(const pba_vm&) = delete;
    // A thread item ran to its end (0), or raised a sound (3) or text (4) event with its data.
    virtual void on_thread_event(u32 event, c_item_t* thread, const char* data);

    // Compiles behaviours, then complex transitions, then simple transitions, in list order,
    // into one code item (one reference for the caller), or null (reported).
    static c_item_t* compile(c_item_t* pba, const i32* behaviors, u32 behavior_count, const i32* complexes,
                             u32 complex_count, const i32* simples, u32 simple_count);
    // Compiles one behaviour record given by address (it lies in the description's record).
    static c_item_t* compile_default(c_item_t* pba, const pba_behavior_t* behavior);

    // Starts a copy of a code item on this VM; the new thread item, or null (reported).
    c_item_t* clone(c_item_t* code, uintptr_t owner, i32 priority, u32 flags, float fade_in_rate = 0.0f,
                    float fade_out_rate = 0.0f);
    void break_thread(c_item_t* item, bool fade, float rate);
    void kill_thread(c_item_t* item);
    // Runs every thread item by the step; killed ones are released and leave the list.
    void update(double step);
    void run_thread(c_item_t* item, double step);
    psm_t* psm() const;                    // the instance's model, or null

private:
    void prime_thread(pba_code_t* item, pba_thread_t* thread);
    void step_thread(pba_code_t* item, pba_thread_t* thread, double step);
    void play(pba_code_t* item, pba_thread_t* thread, u32 body_offset, bool stop_frame);
    void remove_descriptors(pba_code_t* item);
};
