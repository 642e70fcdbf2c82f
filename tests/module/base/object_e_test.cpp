// The spatial entity base: its exposed values as text, the transform of position and angles, the
// one-shot parent transform, construction flags and an entity spawned from a script.
#include "module/base/object_e.h"

#include <new>
#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/c_item.h"
#include "tolv/entity_item.h"
#include "tolv/entity_proc.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"

namespace {

// A class of its own in front of the spatial values, as a level entity builds on the base. At
// init stage 0 it settles onto the ground plane y = 0, as placed entities drop themselves.
class object_child_t : public object_e {
public:
    f32 speed = 0.0f;
    static const evalue_def_t child_defs[];
    static constexpr entity_stages_t child_stages = {3, {-10, 0, 10}};
    const evalue_def_t* get_evalue_root() const override { return child_defs; }
    const entity_stages_t* get_init_list() const override { return &child_stages; }
    i32 init(i32 stage) override
    {
        const i32 r = object_e::init(stage);
        if (r != 0) return r;
        if (stage == 0) position.y = 0.0f;
        return 0;
    }
};
const evalue_def_t object_child_t::child_defs[] = {
    {"speed", "2.5", ev_float, 0, sizeof(f32), ev_field<&object_child_t::speed>, nullptr, nullptr, object_e::defs},
};

template <class T> entity_base_t* create_in(void* place)
{
    void* memory = place ? place : host->mem_sys_alloc(sizeof(T));
    return memory ? new (memory) T() : nullptr;
}
void destroy_in(entity_base_t* instance, i32 in_place)
{
    if (!instance) return;
    instance->~entity_base_t();
    if (!in_place) host->mem_sys_free(instance);
}

const entity_reg_t object_reg = {"test.object", 0, 0, nullptr, nullptr, sizeof(object_e), &create_in<object_e>,
                                 &destroy_in};
const entity_reg_t child_reg = {"test.object_child", 0, 0, nullptr, nullptr, sizeof(object_child_t),
                                &create_in<object_child_t>, &destroy_in};

class object_e_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        live_at_start = entity_live_count();
        ASSERT_TRUE(entity_register(&object_reg));
        ASSERT_TRUE(entity_register(&child_reg));
        loader = esc_register_loader();
        ASSERT_GT(loader, 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(entity_live_count(), live_at_start) << "entities left alive";
        esc_unregister_loader(loader);
        entity_unregister(&object_reg);
        entity_unregister(&child_reg);
        host_fixture_t::TearDown();   // fails on any cache item left behind
    }
    // A new entity of the class; the test drops the item's reference.
    template <class T> T* make(const char* class_name, c_item_t** item)
    {
        *item = entity_item_create(class_name);
        return static_cast<T*>(entity_of(*item));
    }
    static std::string text_of(const entity_base_t* e, const char* value)
    {
        char buffer[64];
        return e->get_value(value, buffer, sizeof buffer) < 0 ? std::string("<none>") : std::string(buffer);
    }

    i32 live_at_start = 0;
    i32 loader = 0;
};

void expect_vec3(const vec3& got, const vec3& want, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(object_e_t, a_new_entity_stands_at_the_origin_on_the_draw_list)
{
    c_item_t* item = nullptr;
    object_e* e = make<object_e>("test.object", &item);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "object_e");
    EXPECT_EQ(e->flags & entity_on_draw_list, entity_on_draw_list);
    EXPECT_EQ(e->flags & entity_on_pre_draw_list, 0);
    EXPECT_EQ(e->eflags & 1u, 1u);
    EXPECT_TRUE(e->parent_type(1));
    EXPECT_EQ(text_of(e, "position"), "0 0 0");
    EXPECT_EQ(text_of(e, "rotation"), "0 1 0");   // the direction vector, pointing up
    EXPECT_EQ(text_of(e, "volume"), "1");
    EXPECT_EQ(text_of(e, "useable"), "false");
    host->ci_dec_refs(item);
}

// The values derived classes start from: a direction up, the six tuning values and the words
// with a 3 in the fourth place; no extra angles.
TEST_F(object_e_t, construction_sets_the_direction_tuning_values_and_words)
{
    c_item_t* item = nullptr;
    object_e* e = make<object_e>("test.object", &item);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->direction, vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(e->direction_word, 0);
    EXPECT_EQ(e->angles, vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(e->angles_extra, vec3(0.0f, 0.0f, 0.0f));
    const f32 tuning[6] = {240.0f, 60.0f, 60.0f, 120.0f, 120.0f, 120.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(e->tuning[i], tuning[i]) << "tuning value " << i;
    const i32 words[7] = {0, 0, 0, 3, 0, 0, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(e->class_words[i], words[i]) << "word " << i;
    host->ci_dec_refs(item);
}

struct value_case_t {
    const char* name;
    const char* value;      // exposed value name as a script writes it
    const char* text;       // text set
    bool taken;
    const char* read_back;  // text form afterwards (the default's when refused)
};

const value_case_t value_cases[] = {
    {"position_from_blanks", "position", "100 20.5 -40", true, "100 20.5 -40"},
    {"position_from_commas", "Position", " 1,2,3 ", true, "1 2 3"},
    {"position_needs_three_floats", "position", "1 2", false, "0 0 0"},
    {"rotation_holds_the_direction", "rotation", "0 0 -1", true, "0 0 -1"},
    {"rotation_refuses_words", "rotation", "north", false, "0 1 0"},
    {"volume_is_a_real", "volume", "0.25", true, "0.25"},
    {"volume_refuses_trailing_text", "volume", "0.5x", false, "1"},
    {"useable_reads_yes", "useable", "yes", true, "true"},
};

TEST_F(object_e_t, exposed_values_read_and_write_as_text)
{
    for (const value_case_t& c : value_cases) {
        SCOPED_TRACE(c.name);
        c_item_t* item = nullptr;
        object_e* e = make<object_e>("test.object", &item);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->set_value(c.value, c.text), c.taken);
        EXPECT_EQ(text_of(e, c.value), c.read_back);
        host->ci_dec_refs(item);
    }
}

TEST_F(object_e_t, text_values_land_in_the_fields)
{
    c_item_t* item = nullptr;
    object_e* e = make<object_e>("test.object", &item);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->set_value("position", "100 20 -40"));
    ASSERT_TRUE(e->set_value("rotation", "0.6 0 -0.8"));
    ASSERT_TRUE(e->set_value("volume", "0.75"));
    ASSERT_TRUE(e->set_value("useable", "on"));
    EXPECT_EQ(e->position, vec3(100.0f, 20.0f, -40.0f));
    EXPECT_EQ(e->direction, vec3(0.6f, 0.0f, -0.8f));
    EXPECT_EQ(e->angles, vec3(0.0f, 0.0f, 0.0f));   // "rotation" is no angle triple
    EXPECT_EQ(e->volume, 0.75f);
    EXPECT_TRUE(e->useable);
    host->ci_dec_refs(item);
}

TEST_F(object_e_t, a_derived_chain_continues_into_the_spatial_values)
{
    c_item_t* item = nullptr;
    object_child_t* e = make<object_child_t>("test.object_child", &item);
    ASSERT_NE(e, nullptr);
    std::vector<std::string> names;
    for (const evalue_def_t* d = e->get_evalue_root(); d && names.size() < 16; d = d->next) names.push_back(d->name);
    EXPECT_EQ(names, (std::vector<std::string>{"speed", "useable", "rotation", "position", "volume"}));
    // Defaults of both classes are applied at creation.
    EXPECT_EQ(text_of(e, "speed"), "2.5");
    EXPECT_EQ(text_of(e, "volume"), "1");
    ASSERT_TRUE(e->set_value("position", "7 8 9"));
    EXPECT_EQ(e->position, vec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(e->value_count("rotation"), 1);
    EXPECT_EQ(e->value_count("direction"), -1);
    host->ci_dec_refs(item);
}

struct transform_case_t {
    const char* name;
    vec3 position;
    vec3 angles;   // pitch, yaw, roll
    vec3 local;    // point in the entity's frame
    vec3 world;    // where it lands, worked by hand
};

// Right-hand turns, y up: +90 about y carries +x to -z and +z to +x; +90 about x carries +y
// to +z; +90 about z carries +x to +y. Roll acts first, then pitch, then yaw, then the move.
const transform_case_t transform_cases[] = {
    {"identity", {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    {"translation_only", {100, 20, -40}, {0, 0, 0}, {1, 0, 0}, {101, 20, -40}},
    {"yaw_90_turns_x_to_minus_z", {0, 0, 0}, {0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
    {"pitch_90_turns_y_to_z", {0, 0, 0}, {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"roll_90_turns_x_to_y", {0, 0, 0}, {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    {"turns_before_the_move", {10, 0, 0}, {0, 90, 0}, {1, 0, 0}, {10, 0, -1}},
    // +y pitched to +z, then yawed to +x (yaw first would leave +y, then pitch it to +z).
    {"pitch_before_yaw", {0, 0, 0}, {90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
    // +x rolled to +y, which the yaw leaves (yaw first would give -z, which roll leaves).
    {"roll_before_yaw", {0, 0, 0}, {0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
    {"yaw_180_and_move", {5, 6, 7}, {0, 180, 0}, {1, 0, 2}, {4, 6, 5}},
};

TEST_F(object_e_t, transform_places_points_by_angles_then_position)
{
    c_item_t* item = nullptr;
    object_e* e = make<object_e>("test.object", &item);
    ASSERT_NE(e, nullptr);
    for (const transform_case_t& c : transform_cases) {
        SCOPED_TRACE(c.name);
        e->position = c.position;
        e->angles = c.angles;
        mat4 m, inv;
        e->build_transform(&m, &inv);
        expect_vec3(mult_point(m, c.local), c.world);
        expect_vec3(mult_point(inv, c.world), c.local);
    }
    host->ci_dec_refs(item);
}

TEST_F(object_e_t, placement_carries_position_and_the_angles_orientation)
{
    c_item_t* item = nullptr;
    object_e* e = make<object_e>("test.object", &item);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->set_value("position", "100 20 -40"));
    e->angles = vec3(0.0f, 90.0f, 0.0f);
    placement_t p;
    p.scale = 0.0f;
    e->get_placement(&p);
    EXPECT_EQ(p.position, vec3(100.0f, 20.0f, -40.0f));
    EXPECT_EQ(p.scale, 1.0f);
    expect_vec3(p.rotation.rotate(vec3(1, 0, 0)), vec3(0, 0, -1));
    placement_t cam;
    e->get_camera(&cam);
    EXPECT_EQ(cam.position, p.position);
    expect_vec3(cam.rotation.rotate(vec3(0, 0, -1)), vec3(-1, 0, 0));   // looks along -x after a left turn
    e->get_placement(nullptr);
    host->ci_dec_refs(item);
}

// Parent: turned by yaw 90 and moved to (100, 0, 0). Entity at (10, 0, 0) in that frame: its
// origin goes (10, 0, 0) -> turned (0, 0, -10) -> moved (100, 0, -10).
TEST_F(object_e_t, a_parent_transform_applies_to_exactly_one_build)
{
    c_item_t* item = nullptr;
    object_e* e = make<object_e>("test.object", &item);
    ASSERT_NE(e, nullptr);
    e->position = vec3(10, 0, 0);
    axial_t parent;
    parent.translate(vec3(100, 0, 0));
    parent.rotate(vec3(0, 90, 0));
    mat4 m, inv;

    e->set_parent_transform(&parent);
    e->build_transform(&m, &inv);
    expect_vec3(mult_point(m, vec3(0, 0, 0)), vec3(100, 0, -10));
    expect_vec3(mult_point(m, vec3(1, 0, 0)), vec3(100, 0, -11));
    expect_vec3(mult_point(inv, vec3(100, 0, -10)), vec3(0, 0, 0));

    e->build_transform(&m, &inv);   // consumed: the entity's own transform again
    expect_vec3(mult_point(m, vec3(0, 0, 0)), vec3(10, 0, 0));

    e->set_parent_transform(&parent);
    e->set_parent_transform(nullptr);   // withdrawn before use
    e->build_transform(&m, nullptr);
    expect_vec3(mult_point(m, vec3(0, 0, 0)), vec3(10, 0, 0));
    host->ci_dec_refs(item);
}

TEST_F(object_e_t, init_lists_stages_minus_10_and_10)
{
    c_item_t* item = nullptr;
    object_e* e = make<object_e>("test.object", &item);
    ASSERT_NE(e, nullptr);
    const entity_stages_t* list = e->get_init_list();
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->stage[0], -10);
    EXPECT_EQ(list->stage[1], 10);
    host->ci_dec_refs(item);
}

TEST_F(object_e_t, an_entity_spawned_from_a_script_takes_its_position)
{
    write_file("/scripts/marker.esc",
               "entity \"test.object_child\" {\n"
               "      name \"marker\"\n"
               "      evalues {\n"
               "            \"position\" : \"100 20 -40\"\n"
               "            \"rotation\" : \"0 0 -1\"\n"
               "            \"speed\" : \"4\"\n"
               "      }\n"
               "}\n");
    entity_proc_t proc(0);
    c_item_t* script = host->mm_precache("/scripts/marker.esc");
    ASSERT_NE(script, nullptr);
    c_item_t* item = proc.clone_eblock(script, 0);
    host->ci_dec_refs(script);
    ASSERT_NE(item, nullptr);
    object_child_t* e = static_cast<object_child_t*>(entity_of(item));
    EXPECT_STREQ(e->name, "marker");
    EXPECT_EQ(e->position, vec3(100.0f, 20.0f, -40.0f));
    EXPECT_EQ(e->speed, 4.0f);
    EXPECT_EQ(e->direction, vec3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(e->volume, 1.0f);
    EXPECT_EQ(e->prev_position, vec3(0.0f, 0.0f, 0.0f));   // taken at init, not before

    ASSERT_TRUE(proc.init_eblock(item));
    EXPECT_EQ(e->prev_position, vec3(100.0f, 20.0f, -40.0f));   // before the stage-0 settling
    EXPECT_EQ(e->position, vec3(100.0f, 0.0f, -40.0f));
    mat4 m;
    e->build_transform(&m, nullptr);   // the direction leaves the angles, so nothing turns
    expect_vec3(mult_point(m, vec3(1, 0, 0)), vec3(101, 0, -40));

    proc.shutdown();   // drops the processor's references: nothing is left
}

}  // namespace
