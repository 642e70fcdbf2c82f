// The behaviour processor reader over untrusted "/defs/ai.def" text: whatever it accepts keeps
// every node's chain and manner within its tables, and the walk over it (chain choice, random
// steps, processor switches) stays on its nodes.
#include <string>

#include "ai/brain/ai_animal.h"
#include "fuzz/map_fuzz.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    if (size > 0x100000) return 0;
    def_pool_t pool;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (pool.read_from(text.c_str(), static_cast<i32>(text.size()), "ai.def")) {
        // The species of the first object under "ai"; without one the reader is asked for the
        // deer, which it then refuses.
        const def_obj_t* ai = pool.find("ai");
        const def_obj_t* species = ai ? ai->get(0) : nullptr;
        ai_brain_t brain(nullptr);
        if (ai_load_processors_from(&brain, &pool, species ? species->get_name() : "deer")) {
            fuzz_accept();
            ai_processor_set_t& set = brain.processors;
            for (u32 k = 0; k < ai_processor_count; ++k) {
                ai_processor_t* p = set.processors[k];
                if (!p) continue;
                for (u32 i = 0; i < p->node_count; ++i) {
                    const ai_node_t& n = p->nodes[i];
                    if (n.manner > ai_manner_max || (n.chain >= p->chain_count && n.chain != ai_node_max))
                        __builtin_trap();
                }
                for (f32 a : {0.0f, 0.3f, 0.7f, 1.0f}) {
                    brain.alertness = a;
                    set.change_processor(k);
                    for (int step = 0; step < 8; ++step) {
                        if (p->band_holds(a))
                            p->random_step(a);
                        else
                            (void)p->choose_chain(a, static_cast<i32>(p->current_manner()), false);
                        if (p->node_count && p->current_node >= p->node_count) __builtin_trap();
                    }
                    set.current = ai_processor_none;
                }
            }
        }
    }
    fuzz_forget_messages();
    return 0;
}
