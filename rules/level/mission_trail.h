// The trails a mission lays before the hunt: chains of nodes from the mission's "trails"
// section, each chain starting at an anchor that names the species whose spoor it carries and
// whether it bleeds. Loading links the nodes into chains; walking a trail type spreads its marks
// along every chain of that type into spoor rings, which the level controller then places on
// the ground. Nothing of it lives beyond the level's load.
#pragma once

#include "module/base/object_e.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

class bits_server_t;
class def_obj_t;

constexpr u32 trail_bond_size = 32;            // bond name kept: 31 characters and the terminator
constexpr u8 trail_node_anchor = 1u << 0;      // the node starts a trail (bond "-")
constexpr u8 trail_node_end = 1u << 1;         // no node continues from it
constexpr u8 trail_node_blood = 1u << 2;       // "blood" was set on the node
constexpr u8 trail_anchor_valid = 1u << 0;     // its species and trail type were found
constexpr u8 trail_anchor_bleeds = 1u << 1;    // its trail also carries blood
constexpr f32 trail_blood_unit = 265.0f;       // world units: blood spacing is (1.3 - 0.6 x intensity) of it
constexpr f32 trail_metres = 50.0f;            // world units a metre of "spoor_dist"
constexpr f32 trail_budget_share = 0.75f;      // of the last ring's capacity x its step limit
constexpr u32 trail_max_budget = 1u << 16;     // rounds at most: more marks only overwrite ring slots
constexpr f32 trail_blood_jitter_along = 50.0f;    // world units either way along the walk
constexpr f32 trail_blood_jitter_across = 150.0f;  // world units either way across it

// One node of the section, in file order.
struct trail_node_t {
    char bond[trail_bond_size];   // name of the node this continues from; "-" on an anchor
    vec3 position;                // world units
    vec3 orientation;             // as the editor stored it
    u8 flags;                     // trail_node_anchor, trail_node_end, trail_node_blood
    f32 blood_intensity;          // [0, 1] on a bleeding anchor: the blood marks' spacing
    f32 length;                   // world units to the next node; 0 at an end
    i32 next;                     // index of the node that continues the chain; -1 none
};
static_assert(sizeof(trail_node_t) == 72, "a trail node is 72 bytes");

// One anchor, in file order of its node.
struct trail_anchor_t {
    u8 flags;                     // trail_anchor_valid, trail_anchor_bleeds
    i32 node;                     // index into the nodes
    f32 blood_intensity;          // copied from the node
    f32 length;                   // world units along the whole chain
    i32 trail_type;               // index in the impact-bits server's trail table; -1 none
    f32 spoor_step;               // world units between spoor marks: the species' "spoor_dist" x 50
};

// One ring of marks for a {bit, step limit} pair of a trail type. The positions and directions
// point into the block that holds the rings.
struct spoor_ring_t {
    u8 wrapped;                   // the write index came round: every slot holds a mark
    vec3* positions;              // [capacity]
    vec3* directions;             // [capacity]
    u32 write;                    // slot the next mark takes; wraps to 0 at capacity
    u32 capacity;                 // instance capacity of the pair's bit
    u32 step_limit;               // the pair's divisor; 0 never takes a mark
};

// Where a walker of one anchor stands during the walk.
struct trail_walker_t {
    i32 node;                     // start of the current segment
    f32 along;                    // world units along the current segment
    f32 gathered;                 // advance gathered towards the next spoor step
    f32 advance;                  // world units a round: chain length / share
    f32 step;                     // world units between marks of this anchor
    u32 last_round;               // round of its previous mark
    u8 dense;                     // the chain needs more marks than its share: one every round
    u8 finished;                  // it reached the end of its chain
};

class mission_trail_t {
public:
    trail_node_t* nodes = nullptr;       // [node_count]; owned
    u32 node_count = 0;
    trail_anchor_t* anchors = nullptr;   // [anchor_count], the walkers behind them; owned
    u32 anchor_count = 0;
    trail_walker_t* walkers = nullptr;   // [anchor_count]; in the anchors' block
    i32 blood_trail = -1;                // "blood_trail" or "nogore_blood_trail" in the server; -1 none

    mission_trail_t() = default;
    ~mission_trail_t();
    mission_trail_t(const mission_trail_t&) = delete;
    mission_trail_t& operator=(const mission_trail_t&) = delete;

    // Reads and links the section's nodes; the anchors look up their species in species (the
    // species object of the game definitions) and their trail types in bits. gore false takes
    // "nogore_blood_trail" for the blood. Every refusal goes through reporter's error output.
    // False, with nothing kept, when no anchor is valid.
    [[nodiscard]] bool load(const def_obj_t* section, const def_obj_t* species, const bits_server_t* bits,
                            bool gore, entity_t* reporter);
    // Spreads the marks of one trail type into its rings: the valid anchors of that trail type,
    // or with blood every valid anchor that bleeds. Returns the marks written.
    u32 walk(i32 trail, bool blood, spoor_ring_t* rings, u32 ring_count);
    // World units between the marks of an anchor on a walk of that kind.
    f32 step_of(const trail_anchor_t& anchor, bool blood) const;
    void release();

private:
    bool read_nodes(const def_obj_t* section, const def_obj_t* species, const bits_server_t* bits, bool gore,
                    entity_t* reporter);
    bool check_anchor(trail_anchor_t* anchor, const def_obj_t* source, const def_obj_t* species,
                      const bits_server_t* bits, bool gore, entity_t* reporter);
    void link(const def_obj_t* section, entity_t* reporter);
    void measure(entity_t* reporter);
    bool takes_part(const trail_anchor_t& anchor, i32 trail, bool blood) const;
    void advance_walker(trail_walker_t* w, u32 round, bool blood, spoor_ring_t* rings, u32 ring_count, u32* marks);
    bool mark(const trail_walker_t& w, f32 along, u32 round, bool blood, spoor_ring_t* rings, u32 ring_count);
};
