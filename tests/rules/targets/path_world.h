// The path targets' world: the hunt on the strip map (flat ground at y 0) with the level's
// shootables manager and a range that records what its targets report; model files of the
// model builder for a runner and a deer with two antler bones, each with root-motion animations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/ballistics/shootables_manager.h"
#include "module/render_queues.h"
#include "rules/ranges/test_range.h"
#include "rules/targets/path_target.h"
#include "tests/ai/simple/simple_world.h"
#include "tolv/c_item.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "tools/psx_builder.h"

// A range that keeps every report of its targets, on a stack item of its own.
class recording_range_t : public test_range_t {
public:
    struct hit_t {
        c_item_t* target;
        f32 points;
        f32 distance;
        vec3 position;
    };
    std::vector<c_item_t*> finished;
    std::vector<c_item_t*> removed;
    std::vector<c_item_t*> missed;
    std::vector<hit_t> hits;
    c_item_t handle = {};

    recording_range_t()
    {
        handle.refs = 1;
        handle.flags = ci_resident | ci_held;   // held: never handed to the cache's list
        handle.data = static_cast<entity_base_t*>(this);
        item = &handle;
    }
    void on_target_finished(c_item_t* target) override { finished.push_back(target); }
    void on_target_removed(c_item_t* target) override { removed.push_back(target); }
    void on_target_missed(c_item_t* target) override { missed.push_back(target); }
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override
    {
        hits.push_back({target, points, distance, position ? *position : vec3()});
    }
};

// Root motion of the runner's animations: world units per second along the model's -z.
constexpr f32 path_test_speed = 100.0f;
constexpr f32 path_test_anim_seconds = 1.0f;
constexpr f32 path_test_death_seconds = 0.5f;

// A skeleton of a root and a body, with the deer's two antler bones when asked, and one box
// part on the body: x -20..20, y 0..40, z -40..40.
inline std::vector<uint8_t> path_test_model(bool antler_bones)
{
    std::vector<psx_bone_rest_t> rest = {{"root", -1, {0, 0, 0}}, {"body", 0, {0, 0, 0}}};
    if (antler_bones) {
        rest.push_back({"antler_l", 1, {-8, 40, -30}});
        rest.push_back({"antler_r", 1, {8, 40, -30}});
    }
    psx_builder_t b;
    psx_add_rest_bones(rest.data(), static_cast<int>(rest.size()), &b);
    const float lo[3] = {-20, 0, -40};
    const float hi[3] = {20, 40, 40};
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    psx_box_vertices(lo, hi, 1, &v, &idx);
    b.add_part("body", psx::part_visible, -1, 0, 1, v, idx);
    b.add_variant("default", 0, 1);
    return b.bytes();
}

// An animation whose root travels speed units a second along -z (0: stands), for the bones of
// path_test_model.
inline std::vector<uint8_t> path_test_anim(f32 seconds, f32 speed, bool antler_bones)
{
    std::vector<psx_bone_rest_t> rest = {{"root", -1, {0, 0, 0}}, {"body", 0, {0, 0, 0}}};
    if (antler_bones) {
        rest.push_back({"antler_l", 1, {-8, 40, -30}});
        rest.push_back({"antler_r", 1, {8, 40, -30}});
    }
    return psx_root_motion_anim(rest.data(), static_cast<int>(rest.size()), seconds, 30.0f,
                                [&](float t, std::vector<psx::key_t>* keys) {
                                    for (const psx_bone_rest_t& bone : rest) {
                                        float at[3] = {bone.position[0], bone.position[1], bone.position[2]};
                                        if (bone.parent < 0) at[2] = -speed * t;
                                        keys->push_back(psx_key_x(at, 0.0f));
                                    }
                                });
}

class path_world_t : public simple_hunt_t {
protected:
    void SetUp() override
    {
        simple_hunt_t::SetUp();
        if (HasFatalFailure()) return;
        write_file("/scripts/shootables.esc", "entity \"helpers.shootables_manager\" { name \"shootables\" }\n");
        ASSERT_NE(spawn_initialised("/scripts/shootables.esc"), nullptr);
        range_place.emplace();
        range().proc = world();
        ASSERT_EQ(range().init(-11), 0);
        ASSERT_EQ(bridge()->get(slot_test_range), &range().handle);
        for (bool deer : {false, true}) {
            const std::string folder = deer ? "/models/targets/deer/" : "/models/targets/runner/";
            const std::vector<uint8_t> model = path_test_model(deer);
            write_file(folder + "model.psx", std::string(model.begin(), model.end()));
            const std::vector<uint8_t> run = path_test_anim(path_test_anim_seconds, path_test_speed, deer);
            write_file(folder + "run.psa", std::string(run.begin(), run.end()));
            write_file(folder + "fly.psa", std::string(run.begin(), run.end()));
            const std::vector<uint8_t> die = path_test_anim(path_test_death_seconds, 0.0f, deer);
            write_file(folder + "die.psa", std::string(die.begin(), die.end()));
        }
        hunter = level_hunter() ? level_hunter()->position : vec3();
        host_messages_reset();
    }
    void TearDown() override
    {
        if (range_place) {
            range().destroy(0);
            (void)bridge()->release_slot(slot_test_range, &range().handle);
        }
        range_place.reset();
        simple_hunt_t::TearDown();
    }

    recording_range_t& range() { return *range_place; }

    // One path point of a script: position, handle, speed, pause, bank and animation.
    struct point_t {
        vec3 pos;
        vec3 handle;
        f32 speed = 1.0f;
        f32 pause = 0.0f;
        f32 bank = 0.0f;
        const char* anim = "run";
    };

    static std::string text_of(const vec3& v)
    {
        return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
    }

    // The evalues of a path in the given model folder.
    static std::string path_values(const std::vector<point_t>& points, bool loop, const std::string& folder,
                                   const std::string& extra)
    {
        std::string text;
        for (const point_t& p : points) {
            text += "  \"point_pos\" : \"" + text_of(p.pos) + "\"\n";
            text += "  \"point_curve\" : \"" + text_of(p.handle) + "\"\n";
            text += "  \"point_speed\" : \"" + std::to_string(p.speed) + "\"\n";
            text += "  \"point_time\" : \"" + std::to_string(p.pause) + "\"\n";
            text += "  \"point_bank\" : \"" + std::to_string(p.bank) + "\"\n";
            text += "  \"point_animation_names\" : \"" + folder + p.anim + ".psa\"\n";
        }
        text += "  \"death_animation_names\" : \"" + folder + "die.psa\"\n";
        text += std::string("  \"is_loop\" : \"") + (loop ? "true" : "false") + "\"\n";
        return text + extra;
    }

    // Points in a line along +x from start, step apart, each handle a third of a step ahead.
    static std::vector<point_t> line(const vec3& start, u32 count, f32 step)
    {
        std::vector<point_t> points;
        for (u32 i = 0; i < count; ++i) {
            point_t p;
            p.pos = start + vec3(step * static_cast<f32>(i), 0.0f, 0.0f);
            p.handle = p.pos + vec3(step / 3.0f, 0.0f, 0.0f);
            points.push_back(p);
        }
        return points;
    }

    template <typename T> T* spawn_target(const std::string& cls, const std::string& name, const std::string& values)
    {
        const std::string script = "entity \"" + cls + "\" { name \"" + name + "\" evalues {\n" + values + "} }\n";
        write_file("/scripts/" + name + ".esc", script);
        c_item_t* item = spawn_initialised(("/scripts/" + name + ".esc").c_str());
        return item ? dynamic_cast<T*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    // Frames of the target's own handler, each of the given game time.
    void frames(path_target_t* target, int n, f32 dt = frame)
    {
        world()->world_timer()->delta = dt;
        for (int i = 0; i < n; ++i) target->handler();
    }
    // Frames until the predicate holds (at most limit); the frames run.
    template <typename F> int frames_until(path_target_t* target, F done, int limit = 1000)
    {
        world()->world_timer()->delta = frame;
        int n = 0;
        while (!done() && n < limit) {
            target->handler();
            ++n;
        }
        return n;
    }

    // A shot from above straight down through the point, as a projectile's: true when a target
    // was touched.
    bool shoot_down(const vec3& at)
    {
        auto* manager = dynamic_cast<shootables_manager_t*>(
            static_cast<entity_base_t*>(bridge()->get(slot_shootables_manager)->data));
        const vec3 from = at + vec3(0.0f, 500.0f, 0.0f);
        const vec3 to = at - vec3(0.0f, 500.0f, 0.0f);
        vec3 point;
        part_hit_t hit;
        const shootable_node_t* node = manager->trace(&from, &from, &to, &point, &hit);
        if (!node) return false;
        projectile_t shot;
        shot.origin = from;
        shootable_node_hit(node, &hit, &shot, &from, &to, &point);
        return true;
    }

    // Draws the target once from a camera 500 units along +z from it, looking at it (or away);
    // the parts it queued, which the queues then let go of.
    i32 draw_from(path_target_t* t, bool facing = true)
    {
        gfx_camera_reset();
        const gfx_view_t view{1.0f, 30000.0f, 90.0f, 0, 0, 800, 600};
        if (!gfx_view_push(&view)) return -1;
        const vec3& p = t->current_position;
        const f32 turn = facing ? 1.0f : -1.0f;
        const f32 camera[16] = {turn, 0, 0, 0, 0, 1, 0, 0, 0, 0, turn, 0, p.x, p.y, p.z + 500.0f, 1};
        gfx_camera_load(camera);
        t->draw();
        (void)gfx_view_pop();
        i32 n = 0;
        for (const char* name : render_queue_names)
            if (r_queue_t* q = gfx_queue_find(render_queue_table(), name)) {
                n += q->count;
                gfx_queue_flush(q);
            }
        world()->frame_data.free_all();
        return n;
    }

    // A place on the strip map at least 1000 units from the hunter, y 0.
    vec3 far_from_hunter() const { return vec3(hunter.x < 1400.0f ? 1800.0f : 400.0f, 0.0f, 400.0f); }

    static constexpr f32 frame = 0.1f;   // s
    std::optional<recording_range_t> range_place;
    vec3 hunter;                         // where the level's hunter stands
};
