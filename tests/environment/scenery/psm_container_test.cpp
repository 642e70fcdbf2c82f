// Containers of the shipped scenery models in a running world: the lamp post's day and night
// lamps by the hour (and again after midnight), the windmill's turn that runs only in view, its
// collision, the editor's drop to the ground, and a definition that gives no model (reported; the
// container stays without model or collision).
#include "environment/scenery/psm_container.h"

#include <string>
#include <vector>

#include "module/module.h"
#include "module/render_queues.h"
#include "tests/data/shipped_data.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/edit_draw_list.h"
#include "tolv/psm_types.h"
#include "tolv/render_queue.h"

namespace {

constexpr const char* shipped_folders[] = {"defs/scenery", "models/scenery", "materials/scenery"};

class psm_container_world_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        copy_shipped_folders(data_dir, shipped_folders);
        if (HasFatalFailure()) return;
        w = running();
        ASSERT_NE(w, nullptr);
    }
    // A container of the definition at (100, 0, 100), initialised in the world; null when its
    // init discards it.
    psm_container_t* container(const std::string& def, const std::string& anim = "")
    {
        write_file("/scripts/box.esc", "entity \"psm.container\" { evalues { \"position\" : \"100 0 100\" "
                                       "\"def_name\" : \"" + def + "\" \"model_anim\" : \"" + anim + "\" } }\n");
        c_item_t* item = w->spawn("/scripts/box.esc");
        if (!item || !w->init_eblock(item)) return nullptr;
        return dynamic_cast<psm_container_t*>(static_cast<entity_base_t*>(item->data));
    }
    // Whether the part of that name shows.
    static bool shows(const psm_container_t* c, const char* part)
    {
        const psm_t* psm = c->info();
        const i32 p = host->psm_part_find(psm, part);
        return p >= 0 && host->psm_part_get_visible(psm, static_cast<u32>(p)) != 0;
    }

    game_world_proc* w = nullptr;
};

struct hour_case_t {
    f32 hour;
    bool day;
};
// Day is strictly between 07:00 and 19:00; the clock runs on past midnight (36 is the next
// day's noon, 44 the next day's 20:00).
const hour_case_t hour_cases[] = {{20.0f, false}, {12.0f, true}, {36.0f, true}, {44.0f, false},
                                  {6.5f, false},  {19.0f, false}, {7.5f, true}};

TEST_F(psm_container_world_t, the_lamp_post_shows_its_day_lamp_by_day_and_its_night_lamp_at_night)
{
    psm_container_t* c = container("/defs/scenery/lamp_post.def");
    ASSERT_NE(c, nullptr);
    for (const hour_case_t& h : hour_cases) {
        SCOPED_TRACE(testing::Message() << "hour " << h.hour);
        c->show_parts_for(h.hour);
        EXPECT_EQ(shows(c, "day_lamp"), h.day);
        EXPECT_EQ(shows(c, "night_lamp"), !h.day);
        EXPECT_TRUE(shows(c, "post"));
    }
}

TEST_F(psm_container_world_t, its_collision_stands_in_the_world)
{
    psm_container_t* c = container("/defs/scenery/lamp_post.def");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->geom_inserted);
    const vec3 from(100, 400, 100), to(100, -10, 100);
    const cd_hit_t* hit = phys_trace(&w->phys, &from, &to, nullptr, nullptr, 0, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->geom, c->geom);
    EXPECT_NEAR(hit->point.y, 200.0f, 0.5f);   // the post's top
    EXPECT_NEAR(c->radius, 200.0f, 100.0f);
}

TEST_F(psm_container_world_t, the_windmill_turns_only_while_in_view)
{
    psm_container_t* c = container("/defs/scenery/windmill.def", "/models/scenery/windmill_turn.psa");
    ASSERT_NE(c, nullptr);
    psm_t* psm = c->info();
    const f32 start = host->psm_adesc_get_rtime(psm, 0);
    c->step_view(false, 1.0f);
    EXPECT_EQ(host->psm_adesc_get_rtime(psm, 0), start);
    c->step_view(true, 0.5f);
    EXPECT_NEAR(host->psm_adesc_get_rtime(psm, 0), start + 0.5f, 1e-4f);
}

// The editor's ground: the plane y = 30 below x < 1000; nothing beyond.
std::vector<vec3> moved;
vec3 traced_from, traced_to;
bool ground_at_30(const vec3* from, const vec3* to, vec3* hit)
{
    traced_from = *from;
    traced_to = *to;
    if (from->x >= 1000.0f || from->y < 30.0f || to->y > 30.0f) return false;
    *hit = vec3(from->x, 30.0f, from->z);
    return true;
}
void record_move(const vec3* point)
{
    moved.push_back(*point);
}

TEST_F(psm_container_world_t, drop_to_ground_drops_at_every_change_and_not_over_empty_space)
{
    psm_container_t* c = container("/defs/scenery/boulder.def");
    ASSERT_NE(c, nullptr);
    moved.clear();
    for (const char* value : {"true", "false"}) {
        ASSERT_TRUE(c->set_value("drop_to_ground", value));
        EXPECT_TRUE(c->edit_val_changed("drop_to_ground", -1, "", value, &ground_at_30, &record_move));
    }
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1], vec3(100, 30, 100));
    EXPECT_EQ(traced_from, vec3(100, 50000, 100));
    EXPECT_EQ(traced_to, vec3(100, -50000, 100));
    c->position = vec3(2000, 0, 100);
    EXPECT_TRUE(c->edit_val_changed("drop_to_ground", -1, "", "true", &ground_at_30, &record_move));
    EXPECT_EQ(moved.size(), 2u);
}

// The boulder's level "high" is one part: two points for each of the three edges of each of its
// triangles.
TEST_F(psm_container_world_t, the_wireframe_is_built_once_kept_and_rebuilt_after_a_move)
{
    psm_container_t* c = container("/defs/scenery/boulder.def");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->info()->part_count, 1u);
    edit_draw_list_t list;
    c->edit_draw(2, &list);
    EXPECT_EQ(list.cmd_count, 0u);   // state 2 without editor_wireframe
    c->edit_draw(1, &list);
    ASSERT_EQ(list.cmd_count, 1u);
    EXPECT_EQ(list.cmds[0].count, 2u * c->info()->parts[0].index_count);
    const vec3* kept = c->wireframe;
    const f32 first_y = list.points[0].y;   // the rock's first corner, at the position on y 0
    c->editor_wireframe = true;
    c->edit_draw(2, &list);
    EXPECT_EQ(c->wireframe, kept);
    c->position.y = 30.0f;
    EXPECT_FALSE(c->edit_val_changed("position", -1, "", "100 30 100", nullptr, nullptr));
    EXPECT_EQ(c->wireframe, nullptr);
    list.clear();
    c->edit_draw(2, &list);
    ASSERT_EQ(list.cmd_count, 1u);
    EXPECT_EQ(list.points[0].y, first_y + 30.0f);
    vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    ASSERT_TRUE(c->edit_get_range(&lo, &hi));
    EXPECT_LT(lo.y, 30.0f);
    EXPECT_GT(hi.y, 90.0f);
}

// The editor's static model: edit_post_init loads the definition's level "high", a new
// def_name loads the new model, an empty one shows nothing, and edit_destroy frees it.
TEST_F(psm_container_world_t, the_editor_model_follows_def_name)
{
    psm_model_t m;
    ASSERT_TRUE(m.set_value("def_name", "/defs/scenery/lamp_post.def"));
    m.edit_post_init(nullptr, nullptr);
    ASSERT_NE(m.info(), nullptr);
    EXPECT_EQ(m.info()->part_count, 4u);
    ASSERT_TRUE(m.set_value("def_name", "/defs/scenery/windmill.def"));
    EXPECT_TRUE(m.edit_val_changed("def_name", -1, "", "", nullptr, nullptr));
    ASSERT_NE(m.info(), nullptr);
    EXPECT_EQ(m.info()->part_count, 3u);   // tower, cap and sails
    EXPECT_STREQ(m.info()->model_name, "/models/scenery/windmill.psx");
    ASSERT_TRUE(m.set_value("def_name", ""));
    EXPECT_TRUE(m.edit_val_changed("def_name", -1, "", "", nullptr, nullptr));
    EXPECT_EQ(m.model, nullptr);
    ASSERT_TRUE(m.set_value("def_name", "/defs/scenery/boulder.def"));
    m.edit_post_init(nullptr, nullptr);
    EXPECT_NE(m.model, nullptr);
    m.edit_destroy();
    EXPECT_EQ(m.model, nullptr);
}

// The editor's 3D view queues the static model's parts in the world, at the model's place; a
// static without a model queues nothing.
TEST_F(psm_container_world_t, the_editor_view_queues_the_models_parts)
{
    const auto queued = [] {
        i32 n = 0;
        for (const char* name : render_queue_names)
            if (const r_queue_t* q = gfx_queue_find(render_queue_table(), name)) n += q->count;
        return n;
    };
    const auto flush = [this] {
        for (const char* name : render_queue_names) gfx_queue_flush(gfx_queue_find(render_queue_table(), name));
        w->frame_data.free_all();
    };
    flush();
    psm_model_t m;
    m.proc = w;
    ASSERT_TRUE(m.set_value("def_name", "/defs/scenery/lamp_post.def"));
    m.edit_post_init(nullptr, nullptr);
    ASSERT_NE(m.info(), nullptr);
    m.edit_draw_3d(0);
    EXPECT_GT(queued(), 0);
    flush();
    ASSERT_TRUE(m.set_value("def_name", ""));
    EXPECT_TRUE(m.edit_val_changed("def_name", -1, "", "", nullptr, nullptr));
    m.edit_draw_3d(0);
    EXPECT_EQ(queued(), 0);
    m.edit_destroy();
}

TEST_F(psm_container_world_t, a_definition_without_a_model_is_reported_and_the_container_stays_empty)
{
    host_messages_reset();
    psm_container_t* c = container("/defs/scenery/missing.def");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->model, nullptr);
    EXPECT_EQ(c->geom, nullptr);
    c->step_view(true, 0.5f);   // draws nothing
    c->show_parts_for(12.0f);
    EXPECT_EQ(log_count_containing(msg_error, "cannot load model from '/defs/scenery/missing.def'"), 1);
}

// With each host allocation of a container's spawn and init failing in turn, a model whose
// collision cannot be built is refused with an error naming its model and definition: no
// container stands with a model that shots and the hunter pass through. (The containers stay in
// the world until its end.)
TEST_F(psm_container_world_t, a_model_whose_collision_cannot_be_built_is_refused_by_name)
{
    ASSERT_NE(container("/defs/scenery/lamp_post.def"), nullptr);   // the model's items stay cached
    const i64 first = host_memory_allocations();
    ASSERT_NE(container("/defs/scenery/lamp_post.def"), nullptr);
    const i64 count = host_memory_allocations() - first;
    i64 refused = 0;
    for (i64 n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
        host_messages_reset();
        host_memory_fail_nth(static_cast<i32>(n));
        const psm_container_t* c = container("/defs/scenery/lamp_post.def");
        host_memory_fail_nth(0);
        if (c && c->model) { EXPECT_TRUE(c->geom_inserted) << "a model stands without its collision"; }
        if (log_count_containing(msg_error, "cannot build the collision of '") > 0) {
            ++refused;
            EXPECT_EQ(log_count_containing(msg_error, "cannot build the collision of '/models/scenery/lamp_post.psx' for "
                                                      "'/defs/scenery/lamp_post.def'"),
                      1);
            EXPECT_TRUE(!c || !c->model);
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
