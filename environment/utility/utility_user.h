// A climbable place as the one who climbs it sees it: the 19-word utility record a ladder, a
// blind or a tree stand hands over, the kinds of entry, and the avatar's side of climbing on and
// off. The hunter implements utility_user_t; the utilities find it on the entity of the bridge's
// avatar slot through utility_user_of, the one place it is looked up.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

// Kinds of entry (a ladder's "enter_type").
constexpr i32 utility_teleport = 0;    // an instant change of place
constexpr i32 utility_ladder = 1;      // both hands stowed, a climb in 35-unit segments
constexpr i32 utility_slerp = 2;       // a glide along the view direction

// What a utility hands the avatar, 19 words in this order.
struct utility_rec_t {
    vec3 enter_pos;          // world units; the utility's foot, where a climb starts
    vec3 enter_ypr;          // degrees; the view angles at the foot
    f32 visibility = 1.0f;   // the avatar's visibility factor while on the utility
    vec3 position;           // world units; the place on the utility
    vec3 cam_ypr;            // degrees; view angles on it, the pitch is the centre of the allowed pitch
    f32 cam_yaw = 0.0f;      // degrees; kept, not read by the avatar
    f32 cam_pitch = 0.0f;    // degrees; half range of the allowed pitch around cam_ypr's
    f32 cam_offset = 0.0f;   // world units; camera distance from the position while on it
    f32 cam_translation = 0.0f;  // world units along the view direction added to the position
    i32 state_type = 0;      // the number the HUD's posture view shows while on it
    u32 safe = 0;            // 0 or 1; kept, not read by the avatar
};
static_assert(sizeof(utility_rec_t) == 19 * 4, "the utility record is 19 words");

class utility_user_t {
public:
    utility_user_t(const utility_user_t&) = delete;
    utility_user_t& operator=(const utility_user_t&) = delete;

    // Climbs onto a utility of kind utility_*; false when refused (a transition runs, already
    // on one). True also while the request waits for the hands or the view; the avatar then keeps
    // the source (the utility's item, may be null) and tells it through utility_source_notice
    // when the waiting request is refused or dropped.
    [[nodiscard]] virtual bool enter_utility(const utility_rec_t& record, i32 kind, c_item_t* source) = 0;
    // Climbs off; false when there is no room at the saved position.
    [[nodiscard]] virtual bool leave_utility() = 0;
    // On a utility with no transition and no request running: climbing off may be asked.
    virtual bool utility_settled() const = 0;
    // On a utility (or climbing onto or off one).
    virtual bool on_utility() const = 0;
    // Where the avatar stands, world units, and its view angles in degrees.
    virtual vec3 user_position() const = 0;
    virtual vec3 user_angles() const = 0;

protected:
    utility_user_t() = default;
    ~utility_user_t() = default;   // the avatar is destroyed as the entity it is
};

// The utility user of an avatar slot's item, or null (no item, no data, another kind).
utility_user_t* utility_user_of(c_item_t* avatar);
// Tells the utility of an item whether the avatar holds it after all: false when a waiting climb
// on is refused or dropped (the utility is free again), true when a waiting climb off is refused
// (the avatar stays on it). A null item or another kind of entity is left alone.
void utility_source_notice(c_item_t* source, bool in_use);
