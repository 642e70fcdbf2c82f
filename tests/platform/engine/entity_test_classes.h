// Entity classes for the entity system's tests: a probe with one exposed value of every type,
// and a recorder whose init and destroy stages, failures and handler actions come from its
// exposed values, so a script alone sets up each case. Every call is written to a log.
#pragma once

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "testkit/testkit.h"
#include "tolv/c_item.h"
#include "tolv/entity.h"
#include "tolv/entity_item.h"
#include "tolv/entity_proc.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"

// What the recorders did, in order: "A:init:-10", "B:destroy:0", "C:handler".
inline std::vector<std::string>& entity_log()
{
    static std::vector<std::string> log;
    return log;
}

template <class T> entity_base_t* test_create(void* place)
{
    void* memory = place ? place : tw_mem_sys_alloc(sizeof(T));
    return memory ? new (memory) T() : nullptr;
}

inline void test_destroy(entity_base_t* instance, i32 in_place)
{
    if (!instance) return;
    instance->~entity_base_t();
    if (!in_place) tw_mem_sys_free(instance);
}

// A value of every type. Defaults: count 5, mask 0xff, speed 0.5, on true, label "probe",
// place (1, 2, 3), color (0.25, 0.5, 0.75, 1), look "check"; the arrays start empty.
class probe_entity_t : public entity_t {
public:
    i32 count = 0;
    u32 mask = 0;
    f32 speed = 0.0f;
    bool on = false;
    char label[16] = {};
    vec3 place;
    vec4 color;
    i32 look = 0;
    ev_array_t ids;      // i32
    ev_array_t points;   // vec3
    ev_array_t names;    // char[16]

    static constexpr evalue_enum_t looks[] = {{"normal", 0}, {"check", 1}, {"radio", 2}, {nullptr, 0}};
    static const evalue_def_t defs[];

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "probe"; }
};

inline const evalue_def_t probe_entity_t::defs[] = {
    {"names", nullptr, ev_string, ev_array, 16, ev_field<&probe_entity_t::names>, nullptr, nullptr, &defs[1]},
    {"points", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&probe_entity_t::points>, nullptr, nullptr, &defs[2]},
    {"ids", nullptr, ev_int, ev_array, sizeof(i32), ev_field<&probe_entity_t::ids>, nullptr, nullptr, &defs[3]},
    {"look", "check", ev_enum, 0, sizeof(i32), ev_field<&probe_entity_t::look>, nullptr, looks, &defs[4]},
    {"color", "0.25 0.5 0.75 1", ev_vec4, 0, sizeof(vec4), ev_field<&probe_entity_t::color>, nullptr, nullptr, &defs[5]},
    {"place", "1 2 3", ev_vec3, 0, sizeof(vec3), ev_field<&probe_entity_t::place>, nullptr, nullptr, &defs[6]},
    {"label", "probe", ev_string, 0, 16, ev_field<&probe_entity_t::label>, nullptr, nullptr, &defs[7]},
    {"on", "true", ev_bool, 0, sizeof(bool), ev_field<&probe_entity_t::on>, nullptr, nullptr, &defs[8]},
    {"speed", "0.5", ev_float, 0, sizeof(f32), ev_field<&probe_entity_t::speed>, nullptr, nullptr, &defs[9]},
    {"mask", "0xff", ev_uint, 0, sizeof(u32), ev_field<&probe_entity_t::mask>, nullptr, nullptr, &defs[10]},
    {"count", "5", ev_int, 0, sizeof(i32), ev_field<&probe_entity_t::count>, nullptr, nullptr, nullptr},
};

// A probe subclass that re-declares "count" with another default and adds "extra" in front.
class probe_child_t : public probe_entity_t {
public:
    i32 extra = 0;
    static const evalue_def_t defs[];
    const evalue_def_t* get_evalue_root() const override { return defs; }
};

inline const evalue_def_t probe_child_t::defs[] = {
    {"extra", "9", ev_int, 0, sizeof(i32), ev_field<&probe_child_t::extra>, nullptr, nullptr, &defs[1]},
    {"count", "7", ev_int, ev_hidden, sizeof(i32), ev_field<&probe_entity_t::count>, nullptr, nullptr,
     probe_entity_t::defs},
};

// Records its calls. Values: "init_stages" and "destroy_stages" (int arrays; empty: stage 0),
// "fail_at" (the init stage that answers -1), "spawn_at" and "spawn" (at that init stage, clone
// and initialise the script at that path), "remove" (names the handler removes, "self" itself).
class recorder_t : public entity_t {
public:
    ev_array_t init_stages;    // i32
    ev_array_t destroy_stages; // i32
    i32 fail_at = 0;
    i32 spawn_at = 0;
    char spawn[64] = {};
    ev_array_t remove;         // char[32]
    entity_stages_t init_list = {1, {0}};
    entity_stages_t destroy_list = {1, {0}};

    static const evalue_def_t defs[];
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "recorder"; }

    static void fill(entity_stages_t* list, const ev_array_t& from)
    {
        if (from.count == 0) return;
        list->count = 0;
        for (u32 i = 0; i < from.count && i < entity_max_stages; ++i) list->stage[list->count++] = *from.at<i32>(i);
    }
    const entity_stages_t* get_init_list() const override
    {
        fill(const_cast<entity_stages_t*>(&init_list), init_stages);
        return &init_list;
    }
    const entity_stages_t* get_destroy_list() const override
    {
        fill(const_cast<entity_stages_t*>(&destroy_list), destroy_stages);
        return &destroy_list;
    }
    i32 init(i32 stage) override
    {
        entity_log().push_back(std::string(name) + ":init:" + std::to_string(stage));
        if (stage == spawn_at && spawn[0]) {
            c_item_t* script = tw_mm_precache(spawn);
            c_item_t* block = proc->clone_eblock(script, 0);
            tw_ci_dec_refs(script);
            if (!block || !proc->init_eblock(block)) return -1;
        }
        return stage == fail_at ? -1 : 0;
    }
    void destroy(i32 stage) override { entity_log().push_back(std::string(name) + ":destroy:" + std::to_string(stage)); }
    void handler() override
    {
        entity_log().push_back(std::string(name) + ":handler");
        for (u32 i = 0; i < remove.count; ++i) {
            const char* target = static_cast<const char*>(remove.data) + 32 * i;
            for (entity_base_t* e = proc->head; e; e = e->proc_next)
                if (std::strcmp(target, "self") == 0 ? e == this : std::strcmp(e->name, target) == 0)
                    (void)proc->entity_remove(e->item);
        }
    }
};

inline const evalue_def_t recorder_t::defs[] = {
    {"init_stages", nullptr, ev_int, ev_array, sizeof(i32), ev_field<&recorder_t::init_stages>, nullptr, nullptr,
     &defs[1]},
    {"destroy_stages", nullptr, ev_int, ev_array, sizeof(i32), ev_field<&recorder_t::destroy_stages>, nullptr, nullptr,
     &defs[2]},
    {"fail_at", "999", ev_int, 0, sizeof(i32), ev_field<&recorder_t::fail_at>, nullptr, nullptr, &defs[3]},
    {"spawn_at", "999", ev_int, 0, sizeof(i32), ev_field<&recorder_t::spawn_at>, nullptr, nullptr, &defs[4]},
    {"spawn", "", ev_string, 0, 64, ev_field<&recorder_t::spawn>, nullptr, nullptr, &defs[5]},
    {"remove", nullptr, ev_string, ev_array, 32, ev_field<&recorder_t::remove>, nullptr, nullptr, nullptr},
};

inline const entity_reg_t probe_reg = {"test.probe", 0, 0, nullptr, nullptr, sizeof(probe_entity_t),
                                       &test_create<probe_entity_t>, &test_destroy};
inline const entity_reg_t probe_child_reg = {"test.probe_child", 0, 0, nullptr, nullptr, sizeof(probe_child_t),
                                             &test_create<probe_child_t>, &test_destroy};
inline const entity_reg_t recorder_reg = {"test.recorder", 1, 0, nullptr, nullptr, sizeof(recorder_t),
                                          &test_create<recorder_t>, &test_destroy};

// Live cache items, for the checks that nothing is left behind.
inline i32 cache_item_count()
{
    return host_cache_items(nullptr, 0);
}

// A clean host with the engine bound, the test classes registered and the script loader in
// place; at its end no entity may be alive.
class entity_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        entity_log().clear();
        live_at_start = entity_live_count();
        ASSERT_TRUE(entity_register(&probe_reg));
        ASSERT_TRUE(entity_register(&probe_child_reg));
        ASSERT_TRUE(entity_register(&recorder_reg));
        loader = esc_register_loader();
        ASSERT_GT(loader, 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(entity_live_count(), live_at_start) << "entities left alive";
        esc_unregister_loader(loader);
        entity_unregister(&probe_reg);
        entity_unregister(&probe_child_reg);
        entity_unregister(&recorder_reg);
        host_fixture_t::TearDown();
    }
    // A new entity of a class; the test owns the item's reference.
    template <class T> T* make(const char* class_name, c_item_t** item)
    {
        *item = entity_item_create(class_name);
        return static_cast<T*>(entity_of(*item));
    }

    i32 live_at_start = 0;
    i32 loader = 0;
};
