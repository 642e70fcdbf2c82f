// A model's recently blended poses, shared by its instances: a herd playing one animation at the
// same time into it blends each pose once, the others copy its bone and skin matrices. A pose is
// a function of what blends into it (each playing animation's file, time, weight and layer, in
// blending order), so a stored pose is taken only for the same inputs to the bit.
#pragma once

#include "tolv/vmath.h"

class psa_anim_t;
class psm_impl_t;

constexpr u32 psm_pose_max_files = 64;    // distinct animation files a model's cache tells apart
constexpr u32 psm_pose_max_playing = 4;   // animations blending into a pose the cache keeps
constexpr u32 psm_pose_sets = 64;         // the cache holds psm_pose_sets * psm_pose_ways poses
constexpr u32 psm_pose_ways = 2;
constexpr u16 psm_pose_no_file = 0xFFFF;  // an animation the cache cannot name
constexpr i32 psm_pose_none = -1;         // no entry

// What blends into a pose, in blending order.
struct psm_pose_key_t {
    u32 count;                            // playing animations [0, psm_pose_max_playing]
    struct playing_t {
        u16 file;                         // psm_pose_cache_t::file_id of the animation
        u16 unused;                       // always 0, so that keys compare as bytes
        i32 layer;                        // the descriptor's priority plus its animation's
        float time;                       // seconds into the animation
        float weight;                     // (0, 1]
    } playing[psm_pose_max_playing];      // unused rows are zero
};

class psm_pose_cache_t {
public:
    struct file_t {
        char path[64];                    // the file the animation was read from
        u32 flags, track_count, frame_count;
        float frame_rate;
    };
    struct entry_t {
        psm_pose_key_t key;
        u32 used;                         // the stamp of the last store or find, 0: empty
        u32 generation;                   // counts the poses stored in the entry
    };
    u32 bone_count = 0;                   // the model's; 0 while no matrices are had
    u32 file_count = 0;
    file_t files[psm_pose_max_files] = {};
    entry_t entries[psm_pose_sets * psm_pose_ways] = {};
    u32 part_count = 0;                   // the model's parts, of every variant
    mat4* matrices = nullptr;             // owned: per entry, bone_count global then bone_count skin matrices
    psm_impl_t** skinners = nullptr;      // in the same block: per entry and model part, the instance
                                          //   whose current arrays of the part were skinned to the
                                          //   entry's pose, or null (borrowed: forget() clears it)
    u32 stamp = 0;                        // counts finds and stores
    u32 taken = 0;                        // poses found, counted for tests
    u32 skins_taken = 0;                  // skinned parts copied from another instance, counted for tests

    psm_pose_cache_t() = default;
    ~psm_pose_cache_t();
    psm_pose_cache_t(const psm_pose_cache_t&) = delete;
    psm_pose_cache_t& operator=(const psm_pose_cache_t&) = delete;

    // Sizes the cache for a model's bones and parts with its one allocation; a failure is reported
    // and leaves the cache keeping nothing (each instance then blends its own poses).
    void init(u32 bones, u32 parts, const char* model_name);
    // The cache's name for an animation file (the same for every instance that reads the same
    // file), psm_pose_no_file when its table is full or the path is too long to tell apart.
    u16 file_id(const psa_anim_t& anim);
    // The entry holding the pose of a key, or psm_pose_none.
    i32 find(const psm_pose_key_t& key);
    // Keeps a pose in place of the set's least recently used; its entry, or psm_pose_none when the
    // cache keeps nothing.
    i32 store(const psm_pose_key_t& key, const mat4* global, const mat4* skin);
    // An entry's global then skin matrices, bone_count each.
    const mat4* pose(i32 entry) const { return matrices + size_t(entry) * 2 * bone_count; }
    // The instance recorded as holding a model part skinned to an entry's pose.
    psm_impl_t*& skinner(i32 entry, u32 model_part) { return skinners[size_t(entry) * part_count + model_part]; }
    // Drops an instance from every record, before it goes.
    void forget(const psm_impl_t* instance);

private:
    u32 set_of(const psm_pose_key_t& key) const;
};
