// A mission container built by the level load in a running hunt on the flat map: the kind of
// "/defs/containers.def" gives its script (a container with a ladder child) and its model, whose
// "cam_point" bone (200 up) places the ladder's top and whose "enter" bone (60 ahead along +z)
// places its foot; the ladder is then offered through its two markers. A kind the pool lacks is
// reported and leaves the container empty.
#include <string>
#include <vector>

#include "environment/environment.h"
#include "rules/rules.h"
#include "tests/actors/hunter/hunt_fixture.h"
#include "testkit/testkit.h"
#include "module/render_queues.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "tools/psx_builder.h"

namespace {

// Three bones (root at the feet, "cam_point" 200 up, "enter" 60 along +z) and one box.
std::string stand_model()
{
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, top[3] = {0, 200, 0}, foot[3] = {0, 0, 60}, none[4] = {0, 0, 0, 1};
    const int root = b.add_bone("root", -1, zero, none);
    (void)b.add_bone("cam_point", root, top, none);
    (void)b.add_bone("enter", root, foot, none);
    const int wood = b.add_material("/materials/wood", 2);
    std::vector<psx::vertex_t> v;
    for (int i = 0; i < 8; ++i) v.push_back(psx_vertex(i & 1 ? 30.0f : -30.0f, i & 2 ? 200.0f : 0.0f, i & 4 ? 30.0f : -30.0f, root));
    const std::vector<uint16_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    b.add_part("frame", psx::part_visible, wood, 0, root, v, idx);
    b.add_variant("default", 0, 1);
    const std::vector<uint8_t> bytes = b.bytes();
    return std::string(bytes.begin(), bytes.end());
}

class edit_container_hunt_t : public hunt_fixture_t {
protected:
    void write_more_data() override
    {
        write_file("/defs/containers.def", "stand { script = \"/scripts/containers/stand.esc\" psx = \"/models/stand/stand.def\" "
                                           "map_icon = \"stand\" scale = (1, 1, 1) }\n");
        write_file("/scripts/containers/stand.esc", "entity \"utility.edit_container\" { entity \"utility.ladder\" { } }\n");
        write_file("/models/stand/stand.def", "model { psx = \"/models/stand/stand.psx\" }\n");
        write_file("/models/stand/stand.psx", stand_model());
        write_file("/materials/wood", "");
        write_file("/missions/h.def", "general { area = \"hunt\" }\n"
                                      "containers { c { type = \"stand\" position = (1300, 0, 1000) orientation = (0, 0, -1) } }\n");
    }

    edit_container_t* container() const
    {
        for (entity_base_t* e = world()->head; e; e = e->proc_next)
            if (edit_container_t* c = edit_container_of(e)) return c;
        return nullptr;
    }
};

TEST_F(edit_container_hunt_t, a_mission_container_is_built_with_its_ladder)
{
    ASSERT_NE(start(), nullptr);
    edit_container_t* c = container();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->model, nullptr);
    EXPECT_NE(c->collision, nullptr);
    ladder_t* l = c->get_ladder();
    ASSERT_NE(l, nullptr) << "the ladder child is kept";
    EXPECT_NEAR(l->position.y, 200.0f, 0.01f);
    EXPECT_NEAR(l->enter_pos.y, 0.0f, 0.01f);
    EXPECT_NEAR((l->position - vec3(1300.0f, 200.0f, 1000.0f)).length(), 0.0f, 0.01f);
    EXPECT_NEAR(vec3(l->enter_pos.x - 1300.0f, 0.0f, l->enter_pos.z - 1000.0f).length(), 60.0f, 0.01f);
    c_item_t* level_item = bridge()->get(slot_level_ctrl);
    auto* level = dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(level_item->data));
    ASSERT_NE(level, nullptr);
    std::vector<i32> kinds;
    for (void* at = level->map_objects.first(); at; at = level->map_objects.next(at)) {
        const auto* entry = static_cast<const map_object_t*>(at);
        if (entry->item == l->item) kinds.push_back(entry->hint);
    }
    EXPECT_EQ(kinds, (std::vector<i32>{17, 18}));
    EXPECT_NE(bridge()->edit_containers.find(c->item), nullptr) << "a hunt lists its containers";
}

// The editor lists no containers and offers no ladder: its containers are for placing, not for use.
TEST_F(edit_container_hunt_t, in_the_editor_a_container_is_not_listed_and_its_ladder_has_no_markers)
{
    ASSERT_NE(start(), nullptr);
    bridge()->mode = bridge_mode_editor;
    c_item_t* made = world()->clone_block("/scripts/containers/stand.esc");
    edit_container_t* c = made ? edit_container_of(static_cast<entity_base_t*>(made->data)) : nullptr;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(bridge()->edit_containers.find(c->item), nullptr);
    def_pool_t kinds, mission;
    ASSERT_TRUE(kinds.read_from(read_file("/defs/containers.def").c_str(), -1, "containers"));
    ASSERT_TRUE(mission.read_from("c { type = \"stand\" position = (500, 0, 500) }\n", -1, "mission"));
    ASSERT_TRUE(c->set_container(mission.find("c"), &kinds));
    ladder_t* l = c->get_ladder();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->markers[0], nullptr);
    EXPECT_EQ(l->markers[1], nullptr);
    bridge()->mode = bridge_mode_hunt;
    EXPECT_TRUE(world()->entity_destroy(made));
}

// The container's matrix is its world placement: it is loaded, not applied after whatever matrix
// is current, so a caller's matrix left on the stack does not carry the model away.
TEST_F(edit_container_hunt_t, the_model_is_drawn_at_its_own_placement_whatever_matrix_is_current)
{
    ASSERT_NE(start(), nullptr);
    edit_container_t* c = container();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->model, nullptr);
    c->radius = 1.0e6f;   // the camera stands inside its bounds: in view wherever it looks
    const auto flush = [this] {
        for (const char* name : render_queue_names) gfx_queue_flush(gfx_queue_find(render_queue_table(), name));
        world()->frame_data.free_all();
    };
    flush();
    const f32 moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 500, 70, -300, 1};
    ASSERT_TRUE(gfx_push_mult(moved, nullptr));
    c->draw();
    EXPECT_TRUE(gfx_pop());
    EXPECT_TRUE(c->drawn);
    const r_queue_t* solid = gfx_queue_find(render_queue_table(), "solid");
    ASSERT_NE(solid, nullptr);
    ASSERT_GT(solid->count, 0);
    for (const r_proto_t* p = solid->head; p; p = p->next) {
        ASSERT_NE(p->world, nullptr);
        EXPECT_FLOAT_EQ(p->world[12], 1300.0f);
        EXPECT_FLOAT_EQ(p->world[13], 0.0f);
        EXPECT_FLOAT_EQ(p->world[14], 1000.0f);
    }
    flush();
}

TEST_F(edit_container_hunt_t, a_kind_the_pool_lacks_is_reported_and_leaves_it_empty)
{
    ASSERT_NE(start(), nullptr);
    edit_container_t* c = container();
    ASSERT_NE(c, nullptr);
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from("entry { type = \"barn\" }\n", -1, "mission"));
    EXPECT_FALSE(c->set_container(pool.find("entry"), &pool));
    EXPECT_EQ(c->model, nullptr);
    EXPECT_EQ(c->collision, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "Cannot find container barn"), 1);
}

}  // namespace
