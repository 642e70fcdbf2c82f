/*
 * Keeps blended bone and skin matrices in a two-way set-associative table, looked up by the exact
 * bytes of what went into the blend. A caller names each animation through file_id, builds a key
 * from those names, asks find, and on a miss hands its own blend to store. Until init has got its
 * memory, find and store both answer psm_pose_none. A shared stamp, raised by finds and stores,
 * orders the entries by last use.
 */
#include "platform/psm/psm_pose_cache.h"

#include <cstring>

#include "platform/host/host.h"
#include "platform/psm/psa_anim.h"

psm_pose_cache_t::~psm_pose_cache_t()
{
    tw_mem_sys_free(matrices);
}

u16 psm_pose_cache_t::file_id(const psa_anim_t& anim)
{
    // A path that fills its field may have lost its end: two such files could not be told apart.
    if (std::memchr(anim.path, 0, sizeof anim.path - 1) == nullptr) return psm_pose_no_file;
    // The path alone does not decide: the same path with 31 frames instead of 30 takes a second
    // row. Rows are not given back, so the table only fills.
    for (u32 i = 0; i < file_count; ++i) {
        const file_t& f = files[i];
        if (std::strcmp(f.path, anim.path) == 0 && f.flags == anim.flags && f.track_count == anim.track_count &&
            f.frame_count == anim.frame_count && std::memcmp(&f.frame_rate, &anim.frame_rate, sizeof f.frame_rate) == 0)
            return static_cast<u16>(i);
    }
    if (file_count >= psm_pose_max_files) return psm_pose_no_file;
    file_t& f = files[file_count];
    std::memcpy(f.path, anim.path, sizeof f.path);
    f.flags = anim.flags;
    f.track_count = anim.track_count;
    f.frame_count = anim.frame_count;
    f.frame_rate = anim.frame_rate;
    return static_cast<u16>(file_count++);
}

u32 psm_pose_cache_t::set_of(const psm_pose_key_t& key) const
{
    // FNV-1a over the key's 32-bit words (a time or weight is one word), the high bits folded in.
    static_assert(sizeof key % sizeof(u32) == 0, "a pose key is whole words");
    u32 words[sizeof key / sizeof(u32)];
    std::memcpy(words, &key, sizeof key);
    u32 hash = 2166136261u;
    for (const u32 word : words) hash = (hash ^ word) * 16777619u;
    return (hash ^ (hash >> 16)) % psm_pose_sets;
}

i32 psm_pose_cache_t::find(const psm_pose_key_t& key)
{
    if (!matrices) return psm_pose_none;
    // A set owns neighbouring entries: set 5 has entries 10 and 11.
    const u32 first = set_of(key) * psm_pose_ways;
    for (u32 i = first; i < first + psm_pose_ways; ++i) {
        entry_t& e = entries[i];
        if (e.used && std::memcmp(&e.key, &key, sizeof key) == 0) {
            e.used = ++stamp;
            ++taken;
            return static_cast<i32>(i);
        }
    }
    return psm_pose_none;
}

void psm_pose_cache_t::init(u32 bones, u32 parts, const char* model_name)
{
    if (bones == 0) return;
    const size_t entries_count = psm_pose_sets * psm_pose_ways;
    const size_t matrix_bytes = sizeof(mat4) * 2 * bones * entries_count;
    const size_t bytes = matrix_bytes + sizeof(psm_impl_t*) * parts * entries_count;
    // Zeroed memory starts every skinner record as null. The matrices lead, 2 * 30 * 128 = 7680 of
    // them for 30 bones, and the pointers follow.
    void* block = tw_mem_sys_calloc(1, bytes);
    if (!block) {
        tw_error("[psm] %s: no memory for the shared poses (%zu bytes): each instance blends its own", model_name,
                 bytes);
        return;
    }
    matrices = static_cast<mat4*>(block);
    skinners = reinterpret_cast<psm_impl_t**>(static_cast<char*>(block) + matrix_bytes);
    bone_count = bones;
    part_count = parts;
}

i32 psm_pose_cache_t::store(const psm_pose_key_t& key, const mat4* global, const mat4* skin)
{
    if (!matrices) return psm_pose_none;
    const u32 first = set_of(key) * psm_pose_ways;
    // Stamps start at 1 and an empty entry has used 0, so empty entries are filled before a pose
    // is replaced.
    u32 victim = first;
    for (u32 i = first + 1; i < first + psm_pose_ways; ++i)
        if (entries[i].used < entries[victim].used) victim = i;
    entry_t& e = entries[victim];
    e.key = key;
    e.used = ++stamp;
    ++e.generation;
    mat4* out = matrices + size_t(victim) * 2 * bone_count;
    std::memcpy(out, global, sizeof(mat4) * bone_count);
    std::memcpy(out + bone_count, skin, sizeof(mat4) * bone_count);
    // These records say whose arrays match the old pose; left in place, they would pass those
    // arrays off as the new one.
    std::memset(&skinner(static_cast<i32>(victim), 0), 0, sizeof(psm_impl_t*) * part_count);
    return static_cast<i32>(victim);
}

void psm_pose_cache_t::forget(const psm_impl_t* instance)
{
    if (!skinners) return;
    const size_t count = size_t(psm_pose_sets) * psm_pose_ways * part_count;
    for (size_t i = 0; i < count; ++i)
        if (skinners[i] == instance) skinners[i] = nullptr;
}
