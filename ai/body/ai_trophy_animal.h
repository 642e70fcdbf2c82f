// A taken animal in the trophy room ("ai.trophy_animal"): the editor's animal figure rebuilt
// from a trophy record of the profile, at its species' size, with the antlers the record
// describes, standing in one of the species' trophy poses and showing a hole (or the stuck
// arrow) where each recorded hit struck it. The trophy room's screen places it and starts and
// stops its pose; it draws only while shown.
#pragma once

#include "ai/body/ai_editor_animal.h"
#include "ai/simple/ai_hit_record.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

class bits_server_t;

constexpr u32 trophy_holes_step = 8;          // hole records the array grows by
constexpr u32 trophy_pose_name_size = 32;     // "trophy%d" with any int

// Bits of ai_trophy_animal_t::trophy_flags.
constexpr u8 trophy_pose_found = 0x1;         // the record's pose exists in the model
constexpr u8 trophy_posing = 0x2;             // the pose behaviour runs
constexpr u8 trophy_shown = 0x4;              // start_pose placed the animal: it draws

// One hit of the record on the body.
struct trophy_hole_t {
    ai_hit_record_t hit;   // the record's 172 bytes; the fields past them stay at their defaults
    f32 spin = 0.0f;       // degrees the hole is turned by
    i32 bit = -1;          // impact bit drawn: the stuck arrow's model, else the hole bit; -1 none
};

class ai_trophy_animal_t : public ai_editor_animal_t {
public:
    trophy_hole_t* holes = nullptr;   // [hole_capacity]; owned (host memory)
    u32 hole_count = 0;
    u32 hole_capacity = 0;
    i32 pose_behavior = -1;           // the model's behaviour "trophy<pose>", -1 when not found
    u8 trophy_flags = 0;              // trophy_* bits
    i32 hole_bit = -1;                // "blood_hole", or "bullet_hole" with g_gore "0"; -1 when the
                                      //   level has neither

    ai_trophy_animal_t();
    ~ai_trophy_animal_t() override;

    const char* get_default_name() const override { return "ai_trophy_animal"; }
    // Clears the holes and the pose bits.
    i32 init(i32 stage) override;
    // Frees the holes, then the figure's destroy.
    void destroy(i32 stage) override;
    // The model's animation, only while shown.
    void handler() override;
    // The figure's drawing, only while shown.
    void draw() override;
    // The model, each hole on the body where its hit struck, then the antlers. A hole whose part
    // or vertex indices lie outside the model is not drawn.
    void draw_model(game_world_t* world) override;
    // Reads the animal from a trophy record: as the figure does (no editor magnification, no
    // score or weight written), then one hole per "hit" value and the pose "trophy<pose>". A
    // "hit" of any size but 172 bytes fails the load ("invalid trophy animal !"); a missing pose
    // is reported and leaves the animal unposed.
    [[nodiscard]] bool load(def_obj_t* record, const def_pool_t* game_pool) override;

    // Starts the pose when it was found ("cannot start pose behavior !" when the model refuses
    // it), then places and shows the animal in every case.
    void start_pose(const vec3& at, const vec3& facing);
    // Resets the model's channel when the pose runs.
    void stop_pose();

    // ---- queries ----
    // Where a recorded contact lies on the body as the model stands now, and the direction the
    // projectile took through it; false when the contact's part or vertices are not the model's.
    bool contact_on_body(const part_hit_t& contact, vec3* point, vec3* direction) const;

private:
    void free_holes();
    // Appends a hole; false (reported) when memory is short.
    [[nodiscard]] bool add_hole(const u8* bytes, i32 bit);
    // The hole at one contact: its bit placed or its arrow drawn there.
    void draw_hole(const trophy_hole_t& hole, const part_hit_t& contact, bits_server_t* bits) const;
};
