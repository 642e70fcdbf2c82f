// The AI areas reader over untrusted bytes: an accepted file holds exactly the areas its count
// names, each with the flags its food and water values give, and the best-area search stays
// within them.
#include "ai/environment/ai_areas.h"
#include "fuzz/map_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    if (size > 0xffffffffu) return 0;
    ai_areas_t areas;
    char reason[ai_area_reason_size];
    if (areas.read(data, static_cast<u32>(size), reason, sizeof reason)) {
        fuzz_accept();
        if (ai_area_header_size + static_cast<u64>(ai_area_record_size) * areas.count > size) __builtin_trap();
        for (u32 i = 0; i < areas.count; ++i) {
            const ai_area_t& a = areas.areas[i];
            const u8 flags = static_cast<u8>((a.food > 0.0f ? ai_area_food : 0) | (a.water > 0.0f ? ai_area_water : 0));
            if (a.flags != flags) __builtin_trap();
        }
        ai_area_request_t request{vec3(0.0f, 0.0f, 0.0f), ai_area_food | ai_area_water, 1.0f, 1.0f, 0, ai_no_area};
        if (areas.find_best_area(&request) && request.chosen >= areas.count) __builtin_trap();
    } else {
        // The reader leaves its reason to the caller, which reports it as the AI environment does.
        tw_error("cannot load ai_areas file (%s) (%s)", "areas.ai", reason);
    }
    fuzz_forget_messages();
    return 0;
}
