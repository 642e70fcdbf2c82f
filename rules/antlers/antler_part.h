// One part model of the antler library (a main beam, a simple beam or a tine): its static model
// and the bone lists read from the model when the part is built. The parts cache makes and owns
// the parts; every antler of the cache entry shares them.
#pragma once

#include "module/base/host_alloc.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
struct psm_t;

// Kind codes of the parts, the order of the cache entry's arrays.
constexpr u32 antler_kind_beam = 0;
constexpr u32 antler_kind_simple_beam = 1;
constexpr u32 antler_kind_normal_tine = 2;
constexpr u32 antler_kind_abnormal_tine = 3;
constexpr u32 antler_kind_count = 4;

constexpr u32 antler_model_name_size = 64;   // model path, with its terminating zero
constexpr u32 antler_bone_name_size = 16;    // bone names of a list: prefix and a decimal number
constexpr f32 antler_inches_per_unit = 0.787401557f;   // one world unit is 0.02 m

// The rest matrices of the bones "<prefix>0", "<prefix>1", ... up to the first name the model
// lacks, in that order.
struct antler_bone_list_t {
    u32 count = 0;              // bones found
    mat4* matrices = nullptr;   // [count]; owned, host memory
};

class antler_part_t : public host_allocated_t {
public:
    char model_name[antler_model_name_size] = {};   // the part's model path, cut to fit
    c_item_t* model = nullptr;                      // static model (_psm_alloc); counted; null
                                                    //   when it did not open (reported)

    antler_part_t(const antler_part_t&) = delete;
    antler_part_t& operator=(const antler_part_t&) = delete;
    virtual ~antler_part_t();   // releases the model and the bone lists

    virtual u32 kind() const = 0;
    // The part's length in inches along its trunk bones under the frame; 0 for a part without
    // two trunk bones.
    virtual f32 length_under(const mat4& frame) const
    {
        (void)frame;
        return 0.0f;
    }

    // Opens the model of the path and reads the part's bone lists from it. A model that does not
    // open is reported and leaves the part without bones; false only when the host has no memory
    // for a list (reported).
    [[nodiscard]] bool open(const char* path);

protected:
    antler_part_t() = default;

    // Reads the part's own bone lists from the opened model (null when it did not open).
    [[nodiscard]] virtual bool read_bones(psm_t* info)
    {
        (void)info;
        return true;
    }
    // Reads one list; false when the host has no memory (reported), the list then empty.
    [[nodiscard]] static bool read_list(psm_t* info, const char* prefix, antler_bone_list_t* out);
    // The rest matrix of a single bone; false, out untouched, when the model lacks it.
    static bool read_bone(psm_t* info, const char* name, mat4* out);
    static void free_list(antler_bone_list_t* list);
};
