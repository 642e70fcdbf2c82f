/*
 * Walks from the running bridge to its avatar and then to the AI environment's animals, printing a
 * line for each one found and folding its fields into one 64-bit digest. Each fold takes the
 * digest so far and returns the next, so the order of fields and animals is part of the result:
 * two builds can be compared only if both fold the same fields in the same order.
 */
#include "module/entry/hunt_digest.h"

#include <cinttypes>

#include "actors/actors.h"
#include "ai/ai.h"
#include "module/base/host_table.h"
#include "module/module.h"

namespace {

constexpr u64 fnv_offset = 14695981039346656037ull;
constexpr u64 fnv_prime = 1099511628211ull;

// The bits of each value are folded, not its printed text: a build whose values differ in the
// last bit gives another digest.
template <typename T>
u64 fold(u64 digest, const T& value)
{
    // Values that compare equal can still fold differently: 0.0 and -0.0 have different bits.
    return hunt_digest_fold(digest, &value, sizeof value);
}

u64 fold_vec(u64 digest, const vec3& v)
{
    return fold(fold(fold(digest, v.x), v.y), v.z);
}

}  // namespace

u64 hunt_digest_fold(u64 digest, const void* bytes, u32 size)
{
    const auto* b = static_cast<const u8*>(bytes);
    for (u32 i = 0; i < size; ++i) digest = (digest ^ b[i]) * fnv_prime;
    return digest;
}

void hunt_digest_command()
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge) {
        host->message("digest: no hunt runs");
        return;
    }
    u64 digest = fnv_offset;
    c_item_t* avatar = bridge->get(slot_avatar);
    const hunter_t* h = avatar && avatar->data ? hunter_of(static_cast<entity_base_t*>(avatar->data)) : nullptr;
    // Without a hunter nothing is folded or printed here, and the digest goes on from fnv_offset
    // with the animals alone.
    if (h) {
        digest = fold(fold_vec(fold_vec(digest, h->position), h->angles), h->posture);
        host->message("digest hunter %.3f %.3f %.3f yaw %.3f pitch %.3f posture %d", h->position.x, h->position.y,
                      h->position.z, h->angles.y, h->angles.x, h->posture);
    }
    const ai_environment_t* env = ai_environment_of(bridge);
    const u32 count = env ? env->animal_count : 0;
    for (u32 i = 0; i < count; ++i) {
        const ai_simple_t* a = env->simple_animal(i);
        if (!a) continue;
        digest = fold_vec(fold_vec(digest, a->position), a->heading);
        digest = fold(fold(fold(fold(digest, a->orientation), a->command.code), a->command.argument), a->status);
        // These three and the needs below enter the digest but not the printed line, so two builds
        // can print the same animal lines and still end in different digests.
        digest = fold(fold(fold(digest, a->state), a->health), a->speed);
        if (const auto* brain_animal = dynamic_cast<const ai_animal_t*>(a))
            digest = hunt_digest_fold(digest, brain_animal->brain.needs, sizeof brain_animal->brain.needs);
        host->message("digest animal %s %.3f %.3f %.3f heading %.4f %.4f command %d %u status %u", a->name,
                      a->position.x, a->position.y, a->position.z, a->heading.x, a->heading.z, a->command.code,
                      a->command.argument, a->status);
    }
    host->message("digest %u animals: %016" PRIx64, count, digest);
}
