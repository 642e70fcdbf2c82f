/*
 * Keeps a list of targets against which flight segments are tested. Entities enter through add,
 * which counts a reference on their item, and leave through remove or release_all, which give it
 * back. Both traces walk the list alike: lock a node's item, fetch its target through the
 * accessor, run the ray test and keep the nearest touch. The free functions at the end reach one
 * node's target under the same kind of lock. A target pointer is good only while that lock lives,
 * so it is fetched anew for each use and not stored.
 */
#include "actors/ballistics/shootables_manager.h"

#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"

namespace {

// A node's target for the length of one call: the item is made resident and locked (an item
// that does not load hands the accessor null data), and unlocked when the use ends.
class target_use_t {
public:
    explicit target_use_t(const shootable_node_t* node)
        : lock(node->item), target(node->accessor ? node->accessor(lock.data) : nullptr)
    {
    }

    // Must stay declared before target: members are initialised in declaration order, and the
    // accessor is given the locked data.
    res_lock_t lock;               // the node's item, locked while this lives
    projectile_target_t* target;   // null when the accessor finds none
};

vec3 no_hit_point()
{
    return vec3(0.0f, 0.0f, 0.0f);
}

}  // namespace

const entity_stages_t shootables_manager_t::init_stages = {1, {-11}};
const entity_stages_t shootables_manager_t::destroy_stages = {1, {0}};

shootables_manager_t::shootables_manager_t()
{
    // A list without its pool refuses every append, which add reports.
    (void)nodes.init_mm(sizeof(shootable_node_t), shootables_block, &node_pool);
}

// The pool, declared after the list, goes first: the list is emptied while the pool lives.
shootables_manager_t::~shootables_manager_t()
{
    release_all();
}

intptr_t shootables_manager_t::mem_move(intptr_t delta)
{
    nodes.relocate_pool(&node_pool);
    return delta;
}

i32 shootables_manager_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    // A failed base stage ends here, before the bridge learns of this manager.
    if (base != 0) return base;
    if (stage == -11) {
        game_bridge_t* bridge = game_world_bridge(proc);
        if (bridge && item) (void)bridge->register_slot(slot_shootables_manager, item);
    }
    return 0;
}

void shootables_manager_t::destroy(i32 stage)
{
    // The destructor releases again; after this call the list is empty, so that second pass finds
    // nothing to drop.
    release_all();
    object_e::destroy(stage);
}

void shootables_manager_t::release_all()
{
    // The references are given back while the nodes can still be read, since the item pointers are
    // lost once remove_all empties the list.
    for (void* at = nodes.first(); at; at = nodes.next(at)) item_ref_reset(&static_cast<shootable_node_t*>(at)->item);
    nodes.remove_all();
}

shootable_node_t* shootables_manager_t::add(c_item_t* target_item, shootable_accessor_fn accessor)
{
    if (!target_item || !accessor) {
        host->error("[shootables_manager_t] a target needs an item and an accessor");
        return nullptr;
    }
    auto* node = static_cast<shootable_node_t*>(nodes.append());
    if (!node) {
        host->error("[shootables_manager_t] cannot add a target (%u listed)", nodes.get_count());
        return nullptr;
    }
    node->item = target_item;
    node->accessor = accessor;
    host->ci_inc_refs(target_item);   // dropped by remove or by the manager's destroy
    return node;
}

void shootables_manager_t::remove(shootable_node_t* node)
{
    if (!node) return;
    // The reference goes first; after nodes.remove the node may no longer be read.
    item_ref_reset(&node->item);
    nodes.remove(node);
}

shootable_node_t* shootables_manager_t::trace(const vec3* reference, const vec3* from, const vec3* to, vec3* point,
                                              part_hit_t* hit) const
{
    f32 best = shootables_no_hit;
    shootable_node_t* best_node = nullptr;
    for (void* at = nodes.first(); at; at = nodes.next(at)) {
        auto* node = static_cast<shootable_node_t*>(at);
        const target_use_t use(node);
        if (!use.target) continue;
        // Each test fills its own record and touch point, so a target farther away than the best
        // one cannot overwrite the caller's results.
        part_hit_t scratch;
        vec3 touch = no_hit_point();
        if (!use.target->ray_test(from, to, &scratch, &touch)) continue;
        // Squared distances order the same way as real ones and need no root. With the reference
        // at the origin, a touch at (0, 0, 30) gives 900 and is taken; a later one at (0, 0, 20)
        // gives 400 and replaces it; another at 400 is then passed over.
        const f32 d = (touch - *reference).length_sq();
        if (d < best) {   // strictly: a tie keeps the earlier registration
            best = d;
            best_node = node;
            *hit = scratch;
            *point = touch;
        }
    }
    return best_node;
}

bool shootables_manager_t::nearest_target(const vec3& from, const vec3& to, vec3* point) const
{
    // The contact record is required by trace but dropped here; from serves both as the segment's
    // start and as the point distances are measured from.
    part_hit_t hit;
    return trace(&from, &from, &to, point, &hit) != nullptr;
}

bool shootables_manager_t::trace_quiet(projectile_t* projectile, const vec3* reference, const vec3* from,
                                       const vec3* to, vec3* point) const
{
    f32 best = shootables_no_hit;
    for (void* at = nodes.first(); at; at = nodes.next(at)) {
        const target_use_t use(static_cast<shootable_node_t*>(at));
        if (!use.target) continue;
        vec3 touch = no_hit_point();
        if (!use.target->ray_test_quiet(from, to, projectile, &touch)) continue;
        const f32 d = (touch - *reference).length_sq();
        if (d < best) {
            best = d;
            *point = touch;
        }
    }
    // Only an accepted touch lowers best, so it doubles as the found flag and no node has to be
    // remembered.
    return best < shootables_no_hit;
}

void shootable_node_hit(const shootable_node_t* node, const part_hit_t* hit, projectile_t* projectile,
                        const vec3* from, const vec3* to, const vec3* point)
{
    if (!node) return;
    const target_use_t use(node);
    if (use.target) use.target->projectile_hit(hit, projectile, from, to, point);
}

void shootable_node_position(const shootable_node_t* node, vec3* out)
{
    *out = no_hit_point();
    // The zero vector is already in out, so a null node or one without a target leaves it as the
    // answer.
    if (!node) return;
    const target_use_t use(node);
    if (use.target) use.target->get_target_position(out);
}
