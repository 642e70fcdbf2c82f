// A shooting range: the level singleton that knows every range target of the level and turns
// what they report into calls on the level controller. The plain range of the test-range game
// type; the mini games derive from it. Registered as "test_ranges.test_range".
#pragma once

#include "module/base/object_e.h"
#include "ui/ingame/ingame.h"

class game_bridge_t;
class level_ctrl_t;
class projectile_t;
class target_t;

constexpr u32 test_range_first_capacity = 16;   // target handles of the first block

class test_range_t : public object_e, public hud_closeup_t {
public:
    c_item_t** targets = nullptr;   // [targets_capacity]: every target that registered, in order;
                                    //   one reference each; owned, host memory
    u32 targets_capacity = 0;       // allocated entries: 0 until the first target registers, then
                                    //   16, doubled whenever full
    u32 targets_count = 0;          // used entries

    // Init stage -11 (the bridge's slot); destroy stage 0.
    static const entity_stages_t init_stages;
    static const entity_stages_t destroy_stages;

    test_range_t();
    ~test_range_t() override;
    test_range_t(const test_range_t&) = delete;
    test_range_t& operator=(const test_range_t&) = delete;

    const char* get_default_name() const override { return "test_range"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }
    // Stage -11 puts the range in the bridge's test-range slot; a second range is refused there
    // with "[game_bridge_t] test_range already registered" and still answers 0.
    i32 init(i32 stage) override;
    // Stage 0 releases every target and empties the list; any other stage leaves it as it is.
    void destroy(i32 stage) override;

    // The events targets report, in slot order. The range itself ignores all but the hits.
    // A target ended its run.
    virtual void on_target_finished(c_item_t* target);
    // A path target left its course.
    virtual void on_target_removed(c_item_t* target);
    // A static target was hit: points of the part struck, the shot distance (world units) and the
    // board's minimum distance go to the level controller with a share of 1 / the shot's pellets.
    virtual void on_target_hit(projectile_t* projectile, f32 points, f32 distance, f32 min_distance);
    // A mini-game target was hit.
    virtual void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position);
    // A target reports a miss.
    virtual void on_target_missed(c_item_t* target);
    // Every registered target forgets the hits it shows.
    virtual void clear_targets();
    // Draws the close-up of the HUD's target window into the UI render context.
    void draw_closeup(void* context) override;
    // Lists a target with a reference, after those that came before; the list doubles when
    // full. False, with a message and nothing listed, for no item or no memory.
    virtual bool register_target(c_item_t* target);

protected:
    // Releases every target reference and empties the list.
    void release_targets();
    // The level controller of the range's world, or null.
    level_ctrl_t* level_ctrl() const;
    // Calls visit with arg on every registered target, each made resident and locked meanwhile;
    // an empty entry, a target that does not load or an entity of another kind is passed over.
    void each_target(void (*visit)(target_t* target, u32 arg), u32 arg);
};

// The test range in the bridge's slot, or null (no bridge, no range, an entity of another kind).
test_range_t* test_range_of(const game_bridge_t* bridge);
