// The level's single owner of small, short-lived leftovers of the hunt: bullet and blood holes,
// debris models, muzzle flashes and the decal trails animals leave behind. Registered as
// "psm.bits" (default name "bits_server"); it reads every bit and trail from
// "/defs/bits_server.def" at init stage 0, keeps a fixed ring of instances per bit and draws
// them every frame. Nothing it holds is saved with the level.
//
// How other folders reach it: the server registers in the game bridge's slot_bits_server at init
// stage 0; bits_server_of(bridge) turns that slot into the server, or null when the level has
// none. Bits and trails are addressed by their index, which stays valid for the level's life.
#pragma once

#include "module/base/object_e.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class def_obj_t;
class def_pool_t;
class game_bridge_t;

constexpr const char* bits_server_def_path = "/defs/bits_server.def";

// Kinds of a bit (bit_record_t::type).
constexpr u8 bit_decal = 0;      // a textured square laid on a surface
constexpr u8 bit_model = 1;      // a static model
constexpr u8 bit_unusable = 2;   // a model bit whose model failed to load; never found

constexpr u32 bit_name_size = 64;        // name buffers, terminator included
constexpr u32 bits_table_step = 8;       // records the bit and trail tables grow by
constexpr u32 bit_corners = 6;           // corners of a decal's square: two triangles
constexpr u32 bit_decal_draw_mode = 0x509;    // flag word of a decal bit's batch of all its slots
constexpr u32 bit_static_draw_mode = 0x409;   // flag word of place_static's one-square batch

// One bit: a decal or a model and its ring of instance slots.
struct bit_record_t {
    char name[bit_name_size];    // at most 63 characters, zero-terminated
    u32 limit;                   // instance slots of the ring; 0: cannot be spawned
    u8 type;                     // bit_decal, bit_model or bit_unusable
    u32 count;                   // slots in use; grows by one a spawn up to limit
    u32 next;                    // ring index the next spawn writes; wraps to 0 at limit
    c_item_t* item;              // decal: the material (counted); model: the static model (owned)
    vec3* quad;                  // decal: the local square, bit_corners points; in block
    f32 radius;                  // model: bounding radius about its origin, world units
    vec3* slot_positions;        // decal: limit x bit_corners world-space corners; model: one
                                 //   position a slot; block owned (decal: quad starts it)
    f32* slot_uvs;               // decal: bit_corners (u, v) pairs a slot; in block
    quat_t* slot_turns;          // model: one orientation a slot; in block
    u8 animated;                 // model: an animation is attached and started
    u8 drawn;                    // model: drawn on request this frame; cleared by the handler
};

// One trail entry: the decal sub-bit it lays and the divisor of the counters that pick it.
struct bit_trail_entry_t {
    u32 bit;       // index of the entry's own decal bit
    u32 divisor;   // counters divisible by it pick the entry; 0 never matches
};

// One trail: decal sub-bits chosen by the caller's running counter.
struct bit_trail_t {
    u8 valid;                     // 1 once fully built; 0 while being built
    char name[bit_name_size];     // at most 63 characters, zero-terminated
    u32 entry_count;
    bit_trail_entry_t* entries;   // [entry_count]; owned
};

class bits_server_t : public object_e {
public:
    bit_record_t* bits = nullptr;     // [bit_capacity]; owned
    u32 bit_count = 0;
    u32 bit_capacity = 0;             // grows by bits_table_step records
    bit_trail_t* trails = nullptr;    // [trail_capacity]; owned
    u32 trail_count = 0;
    u32 trail_capacity = 0;           // grows by bits_table_step records

    // Init stages -10 and 10 of object_e, and 0 (registration and loading).
    static const entity_stages_t init_stages;
    // Destroy stage 0 frees the tables.
    static const entity_stages_t destroy_stages;

    bits_server_t();
    ~bits_server_t() override;
    bits_server_t(const bits_server_t&) = delete;
    bits_server_t& operator=(const bits_server_t&) = delete;

    const char* get_default_name() const override { return "bits_server"; }
    // Stage 0: registers in the bridge (a second server is reported and still loads) and reads
    // "/defs/bits_server.def".
    i32 init(i32 stage) override;
    // Stage 0: frees every trail, slot block, material and model.
    void destroy(i32 stage) override;
    // Advances the animation of each animated model bit that has instances or was drawn on
    // request this frame.
    void handler() override;
    // One batch per decal bit with instances; each visible model slot queued on its own.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // Appends the bits and trails of a definition's objects, in order (init's work on the text of
    // "/defs/bits_server.def").
    void load_defs(const def_pool_t* pool);

    // ---- Look-ups ---------------------------------------------------------------------------
    // Index of the first usable bit (not bit_unusable) of that name, compared without regard to
    // case; -1 when there is none.
    i32 find_bit(const char* name) const;
    // Index of the first valid trail of that name, compared without regard to case; -1 when none.
    i32 find_trail_type(const char* name) const;
    // Copies the bit's name and terminator into buffer. False for an index outside the table, an
    // unusable bit, or a name whose length is not less than size.
    [[nodiscard]] bool get_bit_name(i32 bit, char* buffer, u32 size) const;

    // ---- Instances --------------------------------------------------------------------------
    // One instance of a model bit at position, oriented along direction with a random spin
    // about its own z axis. False for any other bit or a bit without slots.
    bool spawn(i32 bit, const vec3* position, const vec3* direction);
    // One decal of a decal bit at a surface point. Without a direction the square faces along
    // -normal with a random spin; with one its side is direction x normal (negated when mirror
    // is set). False for any other bit or a bit without slots.
    bool spawn_at(i32 bit, const vec3* position, const vec3* normal, const vec3* direction, bool mirror);
    // One print of a trail: the last entry whose divisor divides counter lays its decal, side
    // along direction x normal and scaled by scale when flag is set, mirrored and at 0.8 of it
    // when flag is clear. False for an invalid trail or when no entry matches.
    bool spawn_trail(i32 trail, u32 counter, bool flag, const vec3* position, const vec3* normal,
                     const vec3* direction, f32 scale);

    // ---- Drawing on request -----------------------------------------------------------------
    // Draws a decal bit's square once, this frame only, at the current graphics world matrix,
    // facing along -direction and turned by angle degrees about its z axis. Nothing is stored.
    void place_static(i32 bit, const vec3* direction, f32 angle);
    // Queues a model bit's model once, this frame only, at the current graphics world matrix and
    // lets its animation advance this frame. Ignored for another bit.
    void draw_bit_model(i32 bit);

private:
    bit_record_t* append_bit(const char* name);
    bit_trail_t* append_trail(const char* name);
    i32 add_decal(const char* name, u32 limit, const char* material, f32 size);
    void add_model(const def_obj_t* object);
    void add_trail(const def_obj_t* object);
    void load(const char* path);
    void release_tables();
    // The ring slot the next spawn of a bit writes; count and next advance.
    u32 take_slot(bit_record_t* bit);
    // Writes the bit's six local corners, carried by m, into its next slot.
    void lay_decal(bit_record_t* bit, const mat4& m);
    bool decal_usable(i32 bit) const;
};

// The impact bits server the bridge holds, or null (no bridge, no server).
bits_server_t* bits_server_of(game_bridge_t* bridge);
