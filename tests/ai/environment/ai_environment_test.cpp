// The AI environment's population queries and events over a small fixture of listed animals:
// the box listing at and past its capacity, the nearest downed animal, the glimpse's choice,
// the delayed weapon report, the broadcasts, and the published stimulus sources with their fade.
#include "ai/environment/ai_environment.h"

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// An animal that answers fixed values and records the events it is told.
class fake_animal_t : public object_e, public ai_listed_animal_t {
public:
    u32 state = ai_state_listed;
    f32 grass = 0.0f;
    struct heard_t {
        i32 code;
        vec3 position;
        f32 value;
        c_item_t* item;
        stimulus_accessor_fn accessor;
    };
    std::vector<heard_t> heard;

    vec3 listed_position() const override { return position; }
    u32 listed_state() const override { return state; }
    i32 listed_kind() const override { return 1; }
    i32 listed_key() const override { return 0; }
    f32 listed_grass_radius() const override { return grass; }
    ai_steer_t steer{vec3(0, 0, -1), vec3(0, 0, -1), 0.0f};
    bool steers = false;      // answers listed_steer
    i32 movement_updates = 0;
    u32 species = 0;
    f32 smell = 0.0f;         // what listed_smell answers for every point
    stimulus_source_t* carried = nullptr;   // the source this entity owns, for the accessor
    bool listed_steer(ai_steer_t* out) const override
    {
        *out = steer;
        return steers;
    }
    void set_listed_steer(const ai_steer_t& s) override { steer = s; }
    void listed_movement_update() override { ++movement_updates; }
    u32 listed_species() const override { return species; }
    f32 listed_smell(const vec3&, f32) const override { return smell; }
    void notify(i32 code, const void* data) override
    {
        if (code == ai_event_noise) {
            const auto* e = static_cast<const ai_noise_event_t*>(data);
            heard.push_back({code, *e->position, e->value, nullptr, nullptr});
        } else if (code == ai_event_attractor) {
            const auto* e = static_cast<const ai_attractor_event_t*>(data);
            heard.push_back({code, *e->position, 0.0f, e->item, e->accessor});
        }
    }
};

// Animals on stack items the test holds once (refs 1), so the environment's references come and
// go without the cache ever seeing the last one.
struct herd_t {
    fake_animal_t animals[6];
    c_item_t items[6] = {};

    void add(ai_environment_t* environment, i32 n, const vec3& at, u32 state, f32 grass = 0.0f)
    {
        animals[n].position = at;
        animals[n].state = state;
        animals[n].grass = grass;
        items[n].refs = 1;
        items[n].flags = ci_resident;
        items[n].data = static_cast<entity_base_t*>(&animals[n]);
        ASSERT_TRUE(environment->add_animal(&items[n]));
    }
};

std::vector<f32> rand_script;   // what sys_rand answers next, in order
f32 scripted_rand()
{
    if (rand_script.empty()) return 0.0f;
    const f32 r = rand_script.front();
    rand_script.erase(rand_script.begin());
    return r;
}

class ai_environment_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table).sys_rand = &scripted_rand;
        rand_script.clear();
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    host_api_t table{};
};

class ai_environment_t_queries : public ai_environment_fixture_t {};

// Box (-1000, -1000, -1000) to (1000, 1000, 1000), widened by 100 to x in [-1100, 1100]:
//   0 at the origin, listed          in
//   1 at x = 1100, listed            in (the widened bound is inclusive)
//   2 at x = 500, state 0            out (neither listed nor downed)
//   3 at x = -1101, listed           out
//   4 at x = 200, downed             in
TEST_F(ai_environment_t_queries, list_in_box_counts_to_its_capacity_and_negates_when_one_more_qualifies)
{
    herd_t herd;   // outlives the environment, which drops its items
    ai_environment_t environment;
    herd.add(&environment, 0, vec3(0, 0, 0), ai_state_listed, 40.0f);
    herd.add(&environment, 1, vec3(1100, 0, 0), ai_state_listed, 41.0f);
    herd.add(&environment, 2, vec3(500, 0, 0), 0, 42.0f);
    herd.add(&environment, 3, vec3(-1101, 0, 0), ai_state_listed, 43.0f);
    herd.add(&environment, 4, vec3(200, 0, 0), ai_state_downed, 44.0f);
    const vec3 low(-1000, -1000, -1000), high(1000, 1000, 1000);

    struct capacity_case_t {
        const char* name;
        i32 capacity;
        i32 count;
    };
    const capacity_case_t cases[] = {
        {"room_to_spare", 5, 3},
        {"exactly_full", 3, 3},
        {"one_more_qualifies", 2, -2},
        {"room_for_one", 1, -1},
    };
    for (const capacity_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ai_box_entry_t entries[5] = {};
        ASSERT_EQ(environment.list_in_box(low, high, entries, c.capacity), c.count);
        EXPECT_EQ(entries[0].position, vec3(0, 0, 0));
        EXPECT_EQ(entries[0].grass_radius, 40.0f);
        EXPECT_EQ(entries[0].animal, 0u);
        if (c.capacity >= 3) {
            EXPECT_EQ(entries[1].position, vec3(1100, 0, 0));
            EXPECT_EQ(entries[2].position, vec3(200, 0, 0));
            EXPECT_EQ(entries[2].grass_radius, 44.0f);
            EXPECT_EQ(entries[2].animal, 4u);
        }
    }
    ai_box_entry_t none[1];
    EXPECT_EQ(environment.list_in_box(vec3(5000, 0, 0), vec3(6000, 10, 10), none, 1), 0);
}

TEST_F(ai_environment_t_queries, find_nearest_downed_skips_the_bagged_and_the_living)
{
    herd_t herd;   // outlives the environment, which drops its items
    ai_environment_t environment;
    vec3 at(1, 1, 1);
    i32 index = 99;
    EXPECT_FALSE(environment.find_nearest_downed(vec3(0, 0, 0), &at, &index));
    EXPECT_EQ(index, 99);

    herd.add(&environment, 0, vec3(10, 0, 0), ai_state_listed);                     // nearest, alive
    herd.add(&environment, 1, vec3(20, 0, 0), ai_state_downed | ai_state_bagged);   // bagged
    herd.add(&environment, 2, vec3(0, 0, 300), ai_state_downed);
    herd.add(&environment, 3, vec3(0, 200, 0), ai_state_downed);                    // nearest downed
    ASSERT_TRUE(environment.find_nearest_downed(vec3(0, 0, 0), &at, &index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(at, vec3(0, 200, 0));
}

TEST_F(ai_environment_t_queries, pick_animal_near_takes_the_nearest_far_one_and_draws_for_near_ones)
{
    herd_t herd;   // outlives the environment, which drops its items
    ai_environment_t environment;
    EXPECT_EQ(environment.pick_animal_near(vec3(0, 0, 0)), nullptr);

    herd.add(&environment, 0, vec3(60000, 0, 0), ai_state_listed);
    herd.add(&environment, 1, vec3(40000, 0, 0), ai_state_listed);
    herd.add(&environment, 2, vec3(50000, 0, 0), ai_state_listed);
    EXPECT_EQ(environment.pick_animal_near(vec3(0, 0, 0)), &herd.items[1]);
    EXPECT_TRUE(rand_script.empty());

    // Two more within 35000 of the point: the first near one is taken by distance (the best so
    // far is far), the second only on a draw above 0.5.
    herd.add(&environment, 3, vec3(1000, 0, 0), ai_state_listed);
    herd.add(&environment, 4, vec3(2000, 0, 0), ai_state_listed);
    rand_script = {0.5f};
    EXPECT_EQ(environment.pick_animal_near(vec3(0, 0, 0)), &herd.items[3]);
    rand_script = {0.75f};
    EXPECT_EQ(environment.pick_animal_near(vec3(0, 0, 0)), &herd.items[4]);
}

class ai_environment_t_events : public ai_environment_fixture_t {};

// 17250 units is 345 m: the report arrives one second after the shot; 21250 units and more
// never hear it.
TEST_F(ai_environment_t_events, weapon_reports_arrive_after_the_sound_travels_and_a_new_one_cancels_the_old)
{
    herd_t herd;   // outlives the environment, which drops its items
    ai_environment_t environment;
    herd.add(&environment, 0, vec3(17250, 0, 0), ai_state_listed);
    herd.add(&environment, 1, vec3(0, 0, 21250), ai_state_listed);
    herd.add(&environment, 2, vec3(0, 100, 0), ai_state_listed);

    environment.weapon_report(vec3(0, 0, 0), 0.8f);
    EXPECT_EQ(environment.pending_reports, 2);
    environment.deliver_reports(0.1f);
    ASSERT_EQ(herd.animals[2].heard.size(), 1u);
    EXPECT_EQ(herd.animals[2].heard[0].value, 0.8f);
    EXPECT_TRUE(herd.animals[0].heard.empty());
    environment.deliver_reports(0.85f);
    EXPECT_TRUE(herd.animals[0].heard.empty());
    environment.deliver_reports(0.1f);
    ASSERT_EQ(herd.animals[0].heard.size(), 1u);
    EXPECT_EQ(herd.animals[0].heard[0].position, vec3(0, 0, 0));
    environment.deliver_reports(100.0f);
    EXPECT_TRUE(herd.animals[1].heard.empty());
    EXPECT_EQ(environment.pending_reports, 0);

    // The second report is fired before the far animal heard the first: it hears only the second.
    herd.animals[0].heard.clear();
    environment.weapon_report(vec3(1, 0, 0), 0.5f);
    environment.deliver_reports(0.5f);
    environment.weapon_report(vec3(2, 0, 0), 0.25f);
    environment.deliver_reports(2.0f);
    ASSERT_EQ(herd.animals[0].heard.size(), 1u);
    EXPECT_EQ(herd.animals[0].heard[0].value, 0.25f);
}

TEST_F(ai_environment_t_events, broadcasts_reach_every_animal_at_once)
{
    herd_t herd;   // outlives the environment, which drops its items
    ai_environment_t environment;
    herd.add(&environment, 0, vec3(100000, 0, 0), ai_state_listed);
    herd.add(&environment, 1, vec3(0, 0, 0), ai_state_downed);
    environment.broadcast_noise(vec3(5, 6, 7), 3.0f);
    c_item_t call{};
    const stimulus_accessor_fn accessor = [](entity_base_t*) -> stimulus_source_t* { return nullptr; };
    environment.broadcast_attractor(&call, accessor);
    for (i32 i = 0; i < 2; ++i) {
        const fake_animal_t& a = herd.animals[i];
        ASSERT_EQ(a.heard.size(), 2u);
        EXPECT_EQ(a.heard[0].code, ai_event_noise);
        EXPECT_EQ(a.heard[0].position, vec3(5, 6, 7));
        EXPECT_EQ(a.heard[0].value, 3.0f);
        EXPECT_EQ(a.heard[1].code, ai_event_attractor);
        EXPECT_EQ(a.heard[1].item, &call);
        EXPECT_EQ(a.heard[1].accessor, accessor) << "the call's own source is found through it";
        EXPECT_EQ(a.heard[1].position, vec3(0, 0, 0));   // no avatar
    }
}

TEST_F(ai_environment_t_events, animals_and_sources_hold_their_items_until_the_environment_goes)
{
    herd_t herd;
    c_item_t owner{};
    owner.refs = 1;
    {
        ai_environment_t environment;
        herd.add(&environment, 0, vec3(0, 0, 0), ai_state_listed);
        stimulus_source_t source;
        source.init();
        source.id = 7;
        ASSERT_TRUE(source.publish(&environment, &owner, nullptr, vec3(1, 2, 3)));
        EXPECT_EQ(herd.items[0].refs, 2);
        EXPECT_EQ(owner.refs, 2);
    }
    EXPECT_EQ(herd.items[0].refs, 1);
    EXPECT_EQ(owner.refs, 1);
}

class stimulus_source_t_published : public ai_environment_fixture_t {};

// Fadeout 4 s: strength 1.0 when published, 0.5 after 2 s, gone in the frame in which the time
// left falls below zero.
TEST_F(stimulus_source_t_published, a_fading_source_weakens_and_goes_and_withdraw_takes_back_its_id)
{
    ai_environment_t environment;
    c_item_t owner{};
    owner.refs = 1;
    stimulus_source_t fading, steady;
    fading.init();
    steady.init();
    fading.id = 1;
    fading.flags = stimulus_fades;
    fading.fadeout_time = 4.0f;
    steady.id = 2;
    steady.hunter_attached = true;
    ASSERT_TRUE(fading.publish(&environment, &owner, nullptr, vec3(1, 2, 3)));
    ASSERT_TRUE(steady.publish(&environment, &owner, nullptr, vec3(9, 9, 9)));
    const auto* first = static_cast<const stimulus_published_t*>(environment.sources.first());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->strength, 1.0f);
    EXPECT_EQ(first->position, vec3(1, 2, 3));
    EXPECT_EQ(first->state, stimulus_published_fading);
    EXPECT_EQ(static_cast<const stimulus_published_t*>(environment.sources.last())->state, stimulus_published_attached);

    environment.fade_sources(2.0f);
    EXPECT_FLOAT_EQ(first->strength, 0.5f);
    environment.fade_sources(2.0f);
    EXPECT_EQ(environment.sources.get_count(), 2u);   // exactly zero left is not below zero
    environment.fade_sources(0.01f);
    EXPECT_EQ(environment.sources.get_count(), 1u);
    EXPECT_EQ(owner.refs, 2);

    steady.withdraw(&environment);
    EXPECT_TRUE(environment.sources.empty());
    EXPECT_EQ(owner.refs, 1);
    EXPECT_TRUE(steady.publish(nullptr, &owner, nullptr, vec3()));   // no environment: nothing
    EXPECT_EQ(owner.refs, 1);
}

// The report table grows with the list: the 45th animal hears a report like the first.
TEST_F(ai_environment_t_events, every_animal_of_a_large_herd_hears_a_report)
{
    constexpr i32 herd_size = 45;
    std::vector<fake_animal_t> animals(herd_size);
    std::vector<c_item_t> items(herd_size);
    ai_environment_t environment;
    for (i32 i = 0; i < herd_size; ++i) {
        animals[i].position = vec3(static_cast<f32>(100 * i), 0, 0);
        items[i].refs = 1;
        items[i].flags = ci_resident;
        items[i].data = static_cast<entity_base_t*>(&animals[i]);
        ASSERT_TRUE(environment.add_animal(&items[i]));
    }
    environment.weapon_report(vec3(0, 0, 0), 1.0f);
    EXPECT_EQ(environment.pending_reports, herd_size);
    environment.deliver_reports(1.0f);
    for (i32 i = 0; i < herd_size; ++i) EXPECT_EQ(animals[i].heard.size(), 1u) << "animal " << i;
}

class ai_environment_t_steering : public ai_environment_fixture_t {};

// The animal stands at the origin heading and moving along -z; its neighbour within 1000 units
// turns its direction by (1 - d / 1000)^2 x 99.6 degrees past the neighbour's side.
//   ahead_right: (100, 0, -400), d = 412.3: bearing 14.0 degrees right, turned by 34.4 to 48.4
//                right, avoidance 1 - (412.3 - 150) / 600 = 0.563
//   behind:      (0, 0, 500), behind and not closer than 150: no turn
//   out_of_reach:(0, 0, -1001): no neighbour
struct steer_case_t {
    const char* name;
    vec3 neighbour;
    vec3 direction;
    f32 avoidance;
};
const steer_case_t steer_cases[] = {
    {"ahead_right", vec3(100, 0, -400), vec3(0.74820f, 0, -0.66347f), 0.56282f},
    {"behind", vec3(0, 0, 500), vec3(0, 0, -1), 0.0f},
    {"out_of_reach", vec3(0, 0, -1001), vec3(0, 0, -1), 0.0f},
};

TEST_F(ai_environment_t_steering, steer_clear_turns_past_the_nearest_neighbour_then_updates_the_movement)
{
    for (const steer_case_t& c : steer_cases) {
        SCOPED_TRACE(c.name);
        herd_t herd;   // outlives the environment, which drops its items
        ai_environment_t environment;
        herd.add(&environment, 0, vec3(0, 0, 0), ai_state_listed);
        herd.add(&environment, 1, c.neighbour, ai_state_listed);
        herd.add(&environment, 2, vec3(0, 0, -3000), ai_state_listed);   // far: never the nearest
        herd.animals[0].steers = true;
        environment.steer_clear(0);
        const ai_steer_t& s = herd.animals[0].steer;
        EXPECT_NEAR(s.direction.x, c.direction.x, 1e-4f);
        EXPECT_NEAR(s.direction.z, c.direction.z, 1e-4f);
        EXPECT_NEAR(s.avoidance, c.avoidance, 1e-4f);
        EXPECT_EQ(herd.animals[0].movement_updates, 1);
    }
}

// Two sources smelled at half strength: a deer (species 2) feeds on both, the sum of both and
// the place of the stronger; a boar (species 5) only on the one for every species. The match
// comes from the source the owner's accessor finds.
stimulus_source_t* carried_source(entity_base_t* owner)
{
    auto* holder = dynamic_cast<fake_animal_t*>(owner);
    return holder ? holder->carried : nullptr;
}

class ai_environment_t_sources : public ai_environment_fixture_t {};

TEST_F(ai_environment_t_sources, evaluate_sources_sums_the_pull_and_keeps_the_strongest_place)
{
    herd_t herd;   // outlives the environment, which drops its items
    ai_environment_t environment;
    herd.add(&environment, 0, vec3(0, 0, 0), ai_state_listed);   // the deer
    herd.add(&environment, 1, vec3(0, 0, 0), ai_state_listed);   // the boar
    herd.animals[0].species = 2;
    herd.animals[1].species = 5;
    herd.animals[0].smell = herd.animals[1].smell = 0.5f;

    stimulus_entry_t every_species{2.0f, 0, 0, stimulus_all_species, stimulus_food};
    stimulus_entry_t deer_only{4.0f, 2, 0, stimulus_any_gender, stimulus_food};
    stimulus_source_t sources[2];
    stimulus_entry_t* entries[2] = {&every_species, &deer_only};
    for (i32 i = 0; i < 2; ++i) {
        sources[i].init();
        sources[i].entries = entries[i];
        sources[i].attract_count = 1;
        sources[i].repel = entries[i] + 1;
        sources[i].id = i;
        herd.animals[2 + i].carried = &sources[i];
        herd.items[2 + i].refs = 1;
        herd.items[2 + i].data = static_cast<entity_base_t*>(&herd.animals[2 + i]);
        ASSERT_TRUE(sources[i].publish(&environment, &herd.items[2 + i], &carried_source, vec3(10.0f * (i + 1), 0, 0)));
    }

    stimulus_pull_t pull{};
    ASSERT_TRUE(environment.evaluate_sources(0, &pull));
    EXPECT_TRUE(pull.found[stimulus_food]);
    EXPECT_FALSE(pull.found[stimulus_sexual]);
    EXPECT_FLOAT_EQ(pull.sum[stimulus_food], 3.0f);        // 0.5 x 2 + 0.5 x 4
    EXPECT_FLOAT_EQ(pull.strongest[stimulus_food], 2.0f);
    EXPECT_EQ(pull.position[stimulus_food], vec3(20, 0, 0));
    ASSERT_TRUE(environment.evaluate_sources(1, &pull));
    EXPECT_FLOAT_EQ(pull.sum[stimulus_food], 1.0f);
    EXPECT_EQ(pull.position[stimulus_food], vec3(10, 0, 0));
    EXPECT_FALSE(environment.evaluate_sources(5, &pull));   // no such animal
    EXPECT_EQ(pull.sum[stimulus_food], 0.0f);

    // An attractor's item finds its source through the published copy; an item without one none.
    EXPECT_EQ(environment.published_source(&herd.items[3]), &sources[1]);
    EXPECT_EQ(environment.published_source(&herd.items[0]), nullptr);
    EXPECT_EQ(environment.published_source(nullptr), nullptr);

    for (stimulus_source_t& source : sources) {
        source.withdraw(&environment);
        source.entries = source.repel = nullptr;   // the entries live on the stack
    }
}

}  // namespace

namespace {

class ai_environment_t_trophies : public ai_environment_fixture_t {};

// The pool is made by the first record and keeps every record it gave, in order, until the
// environment goes; a failed allocation gives no record and is reported.
TEST_F(ai_environment_t_trophies, get_trophy_object_makes_the_pool_once_and_keeps_each_record)
{
    ai_environment_t environment;
    EXPECT_EQ(environment.trophies, nullptr);
    def_obj_t* first = environment.get_trophy_object("trophy");
    ASSERT_NE(environment.trophies, nullptr);
    const def_pool_t* pool = environment.trophies;
    def_obj_t* second = environment.get_trophy_object("trophy");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(environment.trophies, pool);
    ASSERT_EQ(pool->count(), 2);
    EXPECT_EQ(pool->get(0), first);
    EXPECT_EQ(pool->get(1), second);
    EXPECT_STREQ(second->get_name(), "trophy");

    EXPECT_GT(fail_each_allocation(nullptr,
                                   [] {
                                       ai_environment_t level;
                                       return level.get_trophy_object("trophy") != nullptr &&
                                              level.get_trophy_object("trophy") != nullptr;
                                   },
                                   sweep_own_error),
              0);
}

}  // namespace
