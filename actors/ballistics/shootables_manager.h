// The level's list of everything a projectile can hit apart from the world's geometry (animals,
// the ambient animals, range targets), registered as "helpers.shootables_manager": the projectile
// asks it for the nearest target along a flight segment, the HUD's aim hint for the same. One
// per level, kept in the game bridge's shootables slot.
#pragma once

#include "ai/ai.h"
#include "module/base/object_e.h"
#include "tolv/bmem_manager.h"
#include "tolv/vdatalist.h"
#include "ui/ingame/ingame.h"

struct c_item_t;

// One registered target, as the list keeps it after its own links.
struct shootable_node_t {
    c_item_t* item;                  // the registered entity's item; counted
    shootable_accessor_fn accessor;  // reaches the entity's target interface
};

constexpr u32 shootables_block = 8;              // nodes per block of the pool
constexpr f32 shootables_no_hit = 3.37e38f;      // squared distance that no hit reaches

class shootables_manager_t : public object_e, public shootable_registry_t, public range_targets_t {
public:
    vdatalist_t nodes;               // shootable_node_t, in registration order
    bmem_manager_t node_pool;        // the nodes' memory, blocks of shootables_block; lives in
                                     //   the entity, so mem_move points the list at it again

    // Init stage -11: registration in the game bridge.
    static const entity_stages_t init_stages;
    // Destroy stage 0.
    static const entity_stages_t destroy_stages;

    shootables_manager_t();
    ~shootables_manager_t() override;
    shootables_manager_t(const shootables_manager_t&) = delete;
    shootables_manager_t& operator=(const shootables_manager_t&) = delete;

    // Stage -11: the bridge keeps this manager as the level's; a second one is reported there
    // ("[game_bridge_t] shootables_manager already registered") and stays out.
    i32 init(i32 stage) override;
    // Drops the item of every node still registered and empties the list.
    void destroy(i32 stage) override;
    intptr_t mem_move(intptr_t delta) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // The nearest target that the segment from-to touches (ray test), by squared distance from
    // reference to its touch point; a tie keeps the one registered first. Its contact goes to
    // hit and its touch point to point; null, with both untouched, when nothing is touched.
    shootable_node_t* trace(const vec3* reference, const vec3* from, const vec3* to, vec3* point,
                            part_hit_t* hit) const;
    // The same walk with the targets' quiet ray tests: true when one touches, with the nearest
    // touch point in point (untouched otherwise).
    bool trace_quiet(projectile_t* projectile, const vec3* reference, const vec3* from, const vec3* to,
                     vec3* point) const;
    // The scope's range finder: trace from the segment's start.
    bool nearest_target(const vec3& from, const vec3& to, vec3* point) const override;

    // Appends a target: the entity's item (a reference is taken) and the way to its interface.
    // The node, which the entity keeps to remove itself; null without an item or memory
    // (reported).
    [[nodiscard]] shootable_node_t* add(c_item_t* item, shootable_accessor_fn accessor) override;
    // Drops the node's reference and takes it out of the list; null is ignored.
    void remove(shootable_node_t* node) override;

private:
    void release_all();
};

// Hands a hit to the node's target (projectile_target_t::projectile_hit), the item locked for
// the call.
void shootable_node_hit(const shootable_node_t* node, const part_hit_t* hit, projectile_t* projectile,
                        const vec3* from, const vec3* to, const vec3* point);
// Where the node's target stands (projectile_target_t::get_target_position); the zero vector
// when its item does not load.
void shootable_node_position(const shootable_node_t* node, vec3* out);
