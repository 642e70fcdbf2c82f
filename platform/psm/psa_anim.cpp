/*
 * Checks a whole animation file held in memory, copies its track names and keys into one
 * allocation, and blends neighbouring keys to give a track's pose at a time. Sampling relies on a
 * successful read for its arrays, counts and rate, and does not check the track index, so the
 * caller must keep it below the track count.
 */
#include "platform/psm/psa_anim.h"

#include <cmath>
#include <cstring>

#include "platform/host/host.h"
#include "platform/psm/byte_reader.h"

psa_anim_t::~psa_anim_t()
{
    tw_mem_sys_free(block);
}

bool psa_anim_t::read(const void* bytes, size_t size, const char* name)
{
    if (!name) name = "?";
    auto refuse = [&](const char* why, long value) {
        tw_error("[psa] %s: %s (%ld)", name, why, value);
        return false;
    };
    byte_reader_t in(bytes, size);
    psx::anim_header_t h;
    if (!in.read(&h)) return refuse("file too short", static_cast<long>(size));
    if (std::memcmp(h.magic, psx::anim_magic, 4) != 0) return refuse("not an animation file", 0);
    if (h.version != psx::format_version) return refuse("unknown version", h.version);
    if (h.bone_count < 1 || h.bone_count > psx::max_bones) return refuse("bad track count", h.bone_count);
    if (h.frame_count < 1 || h.frame_count > 65535) return refuse("bad frame count", h.frame_count);
    // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
    if (!(h.frame_rate > 0.0f && h.frame_rate <= 1000.0f)) return refuse("bad frame rate", 0);
    const size_t keys = size_t(h.bone_count) * h.frame_count;
    // The rest must match exactly, so trailing bytes are refused as well, and a damaged count
    // cannot ask for more memory than the file's real size justifies.
    if (size - in.at != psx::name_size * h.bone_count + sizeof(psx::key_t) * keys)
        return refuse("key data does not match the file size", static_cast<long>(size));
    const size_t names_bytes = psx::name_size * h.bone_count;
    const size_t bytes_needed = names_bytes + sizeof(vec3) * keys + sizeof(quat_t) * keys + 32;
    char* base = static_cast<char*>(tw_mem_sys_calloc(1, bytes_needed));
    if (!base) return refuse("out of memory", static_cast<long>(bytes_needed));
    // Ownership passes to the object before the keys are checked, so the destructor still frees
    // the block when a later key is refused.
    block = base;
    track_names = reinterpret_cast<char (*)[psx::name_size]>(base);
    // Rounds the offset up to a multiple of 16: 40 bytes of names would put the positions at 48.
    // The 32 spare bytes in the allocation cover this gap.
    positions = reinterpret_cast<vec3*>(base + ((names_bytes + 15) & ~size_t(15)));
    rotations = reinterpret_cast<quat_t*>(reinterpret_cast<char*>(positions) + sizeof(vec3) * keys);
    if (!in.read(track_names, h.bone_count)) return refuse("file too short", static_cast<long>(size));
    for (u32 i = 0; i < h.bone_count; ++i) track_names[i][psx::name_size - 1] = 0;
    for (size_t k = 0; k < keys; ++k) {
        psx::key_t key;
        if (!in.read(&key)) return refuse("file too short", static_cast<long>(size));
        // A key further out than any model reaches would overflow the interpolation between
        // two keys (their difference), so sampling could give no finite position.
        for (float f : key.position)
            if (!(std::fabs(f) <= psa_position_limit)) return refuse("bad key", static_cast<long>(k));
        for (float f : key.rotation)
            if (!std::isfinite(f)) return refuse("bad key", static_cast<long>(k));
        positions[k] = {key.position[0], key.position[1], key.position[2]};
        rotations[k] = quat_t(key.rotation[0], key.rotation[1], key.rotation[2], key.rotation[3]);
        rotations[k].normalize();
    }
    std::strncpy(path, name, sizeof path - 1);
    flags = h.flags & psx::anim_root_motion;
    track_count = h.bone_count;
    frame_count = h.frame_count;
    frame_rate = h.frame_rate;
    // 31 frames at 30 per second last 30 / 30 = 1 second.
    length = (frame_count > 1 ? float(frame_count - 1) : 1.0f) / frame_rate;
    return true;
}

void psa_anim_t::sample(u32 track, float time, vec3* position, quat_t* rotation) const
{
    float f = time * frame_rate;
    // The negated test also turns a NaN time into frame 0, before the cast to an integer.
    if (!(f > 0.0f)) f = 0.0f;
    const float last = float(frame_count - 1);
    if (f > last) f = last;
    const u32 a = static_cast<u32>(f);
    const u32 b = a + 1 < frame_count ? a + 1 : a;
    // At 30 frames per second, time 0.05 gives f = 1.5: frames 1 and 2, blended half and half.
    const float t = f - float(a);
    *position = vec3::lerp(positions[a * track_count + track], positions[b * track_count + track], t);
    *rotation = quat_t::slerp(rotations[a * track_count + track], rotations[b * track_count + track], t);
}
