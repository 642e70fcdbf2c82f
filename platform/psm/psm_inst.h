// A model instance of the plug-in: the model it was made from, the animation files added to it,
// its animation descriptors (playing animations with a time, a weight and a priority), the pose
// they blend into, bone matrices, skinned part geometry, root motion and part segment tests.
#pragma once

#include <cstring>

#include "platform/psm/psa_anim.h"
#include "platform/psm/psx_model.h"
#include "tolv/c_item.h"
#include "tolv/psm_types.h"
#include "tolv/r_packet.h"

struct r_proto_t;

constexpr u32 psm_max_anims = 256;     // animation files per instance
constexpr u32 psm_max_adescs = 64;     // descriptors alive at once per instance
constexpr i32 psm_no_stop_frame = -1;  // psm_adesc_set_stop_frame: play on (loop or hold at the end)

struct psm_anim_slot_t {
    psa_anim_t* anim;                  // owned
    u8 track_of_bone[psx::max_bones];  // the animation's track for each model bone, 255 none
    i32 priority;                      // added to the descriptors' priorities
    u16 pose_file;                     // the model's pose cache's name for the file
};

struct psm_adesc_t {
    u8 used;                           // the slot holds a descriptor
    u8 stopped;                        // time does not advance (psm_adesc_stop)
    u8 broken;                         // plays once to its end or stop frame and holds (psm_adesc_break)
    i32 anim;                          // animation index
    u32 flags;                         // the creator's flags, kept as given
    i32 priority;                      // higher layers blend over lower ones
    i32 stop_frame;                    // frame at which time stops, psm_no_stop_frame none
    float time;                        // seconds into the animation
    float weight;                      // current weight [0, 1]
};

// The product of two matrices as mat4's operator* gives it, to the bit (a applied first, then b),
// computed a row of four lanes at a time: the bone matrices of the poses a model blends. Lane j of
// row i sums the same four products in the same order from +0.
inline mat4 psm_matrix_product(const mat4& a, const mat4& b)
{
    psx_lanes_t rows[4];
    std::memcpy(rows, b.m, sizeof rows);
    mat4 r;
    for (int i = 0; i < 4; ++i) {
        const auto lanes = [&](int k) { return psx_lanes_t{a.m[i][k], a.m[i][k], a.m[i][k], a.m[i][k]}; };
        const psx_lanes_t row =
            psx_lanes_t{} + lanes(0) * rows[0] + lanes(1) * rows[1] + lanes(2) * rows[2] + lanes(3) * rows[3];
        std::memcpy(r.m[i], &row, sizeof row);
    }
    return r;
}

class psm_impl_t {
public:
    psm_t pub;                         // the public face; pub.impl points here
    c_item_t* self = nullptr;          // the instance item (borrowed: it owns this object)
    c_item_t* model_item = nullptr;    // counted
    psx_model_t* model = nullptr;      // shared through the plug-in's model table
    u32 first_part = 0;                // the variant's first part in the model
    psm_part_t* parts = nullptr;       // the variant's parts with this instance's current arrays
    void* parts_block = nullptr;       // owned: parts and their current arrays
    u8 visible[psx::max_parts] = {};   // per part of the variant
    u32 colours[psx::max_parts] = {};  // per part of the variant, 0xFFFFFFFF by default
    r_packet_t* packets[psx::max_parts][2] = {};   // counted: each part's vertex and index packets,
                                                   //   made at its first draw and kept for the next
    r_proto_t* protos[psx::max_parts] = {};   // kept (gfx_proto_keep): each part's prototype, made at
                                              //   its first draw and handed out again once parked
    c_item_t* materials[psx::max_parts] = {};   // per part: its own material (counted), or null
    c_item_t* table_materials[psx::max_materials] = {};   // counted: the model's material table, mapped
                                                        //   at the first draw (the fallback for a missing one)
    c_item_t* fallback_material = nullptr;   // counted: what a part naming no material draws with
    bool table_mapped = false;              // table_materials and fallback_material are looked up
    i32 static_mode = 0;               // _psm_set_static's value
    u32 anim_count = 0;
    psm_anim_slot_t anims[psm_max_anims] = {};
    psm_adesc_t adescs[psm_max_adescs] = {};
    u32 adesc_end = 0;                 // the slots from here on have never held a descriptor
    u8 has_ext[psx::max_bones] = {};   // an external rotation is set
    quat_t ext_rot[psx::max_bones];    // applied after the animation, about the bone's own axes
    mat4 global[psx::max_bones];       // bone -> model frame of the current pose
    mat4 skin[psx::max_bones];         // rest model frame -> posed model frame
    bool pose_dirty = true;            // time, weights or external rotations changed
    u32 pose_serial = 1;               // counts the poses computed; a part skinned to it is current
    u32 skinned_serial[psx::max_parts] = {};   // per part: the pose its current arrays hold (0: none)
    u32 bone_serial[psx::max_bones] = {};      // per bone: the pose its skin matrix last changed in
    i32 pose_entry = psm_pose_none;    // the model's pose cache entry the current pose is in
    u32 pose_generation = 0;           // that entry's generation when it was taken or stored
    vec3 move_delta;                   // root motion gathered since the last read
    psm_light_fn light_fn = nullptr;
    void* light_user = nullptr;
    psm_fog_fn fog_fn = nullptr;
    void* fog_user = nullptr;

    psm_impl_t(c_item_t* model_item_in, psx_model_t* model_in, u32 variant);
    // Allocates the instance's part copies; false when the memory cannot be had.
    [[nodiscard]] bool init_parts();
    ~psm_impl_t();
    psm_impl_t(const psm_impl_t&) = delete;
    psm_impl_t& operator=(const psm_impl_t&) = delete;

    // Reads an animation file and adds it; its index (the order of addition) or -1.
    i32 add_anim(const char* path);
    psm_adesc_t* adesc(i32 index);     // null for a bad or free index
    i32 create_adesc(i32 anim, i32 start_frame, u32 flags, i32 priority);
    // Advances one descriptor: time, stop frame, loop and root motion.
    void advance(psm_adesc_t* ad, float dt);
    // Blends the descriptors into the pose and computes the bone and skin matrices (when dirty).
    void update_pose();
    // Skins one part's vertices into its current arrays, unless they already hold the pose: skinned
    // to an earlier pose in which none of the part's bones had another skin matrix, they are the
    // same floats. False for a bad part.
    bool update_part(u32 part);
    // Nearest crossing of the segment with the part's current triangles, and (when normal is
    // given) that triangle's unit normal facing the start; false when none.
    bool collide_part(u32 part, const vec3& start, const vec3& end, vec3* hit, vec3* normal = nullptr) const;
    psx_part_data_t* part(u32 index) const;   // the model's part data; null beyond the variant's parts

private:
    // Whether the current pose is still the one in the pose cache entry it was taken from or put in.
    bool pose_in_cache() const;
    // Sets a bone's skin matrix, marking it moved in this pose when it differs.
    void set_skin(u32 bone, const mat4& moved);
    // Sets every bone's skin matrix from an array of the model's bone count.
    void take_skin(const mat4* moved);
    // Whether a bone of the set got another skin matrix in a pose after serial.
    bool bones_moved_since(const u32 (&bones)[psx_bone_words], u32 serial) const;
};
