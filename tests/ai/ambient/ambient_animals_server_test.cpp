// The ambient animals server without a world: the kinds it reads, the area's spawn settings with
// their units and defaults, the choice of a kind by frequency and where a spawn lands around the
// hunter.
#include <cmath>
#include <string>

#include "ai/ambient/ambient_animals_server.h"
#include "tests/support/bound_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// Checks the ambient animals server on definitions parsed from strings, with no level, models or
// navigation behind it. The fixture reads this text into one pool and fills the server's kind list
// from it. A settings test then parses an area block into a second pool, loads it and reads back
// the converted numbers, or draws a kind or a spawn point from them. Kinds are addressed by their
// place in this text, crow 0, hare 1 and finch 2, so a change of order here breaks the expected
// indices. State names and parameters are checked on the animal type alone.
constexpr const char* kinds_text = "ambient_animals { crow { } hare { } finch { } }\n";

class ambient_server_settings_t : public bound_host_t {
protected:
    void SetUp() override
    {
        bound_host_t::SetUp();
        server = host_new<ambient_animals_server_t>();
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(pool.read_from(kinds_text, static_cast<i32>(std::string(kinds_text).size()), "game"));
        server->load_animal_list(&pool);
    }
    void TearDown() override
    {
        // The server gives its lists back through the host, which the fixture unbinds.
        host_delete(server);
        bound_host_t::TearDown();
    }
    // Wraps the text in a settings block, parses it into the area pool and returns that block, or
    // null when the parse fails. The next call clears the pool, so use a result before asking for
    // another.
    const def_obj_t* settings(const std::string& text)
    {
        const std::string whole = "settings { " + text + " }\n";
        area.clear();
        if (!area.read_from(whole.c_str(), static_cast<i32>(whole.size()), "area")) return nullptr;
        return area.find("settings");
    }

    def_pool_t pool;
    def_pool_t area;
    ambient_animals_server_t* server = nullptr;
};

TEST_F(ambient_server_settings_t, the_kinds_are_the_children_of_ambient_animals_in_order)
{
    ASSERT_EQ(server->kind_count, 3u);
    EXPECT_STREQ(server->kinds[0].name, "crow");
    EXPECT_STREQ(server->kinds[2].name, "finch");
    EXPECT_EQ(server->find_kind("hare"), 1);
    EXPECT_EQ(server->find_kind("Hare"), -1) << "names compare with case";
    // Frequencies come from the area's settings, not from the kinds, so a fresh list chooses
    // nothing yet.
    for (u32 i = 0; i < server->kind_count; ++i) EXPECT_EQ(server->kinds[i].frequency, 0.0f);
}

TEST_F(ambient_server_settings_t, the_kind_list_doubles_past_sixteen)
{
    // Forty kinds outgrow 16 and then 32, which leaves a capacity of 64. The load replaces the
    // fixture's three kinds, so the count is 40 and not 43, and the last name shows that entries
    // arrive intact after the growth.
    std::string text = "ambient_animals {";
    for (int i = 0; i < 40; ++i) text += " k" + std::to_string(i) + " { }";
    text += " }\n";
    def_pool_t many;
    ASSERT_TRUE(many.read_from(text.c_str(), static_cast<i32>(text.size()), "game"));
    server->load_animal_list(&many);
    ASSERT_EQ(server->kind_count, 40u);
    EXPECT_EQ(server->kind_capacity, 64u);
    EXPECT_STREQ(server->kinds[39].name, "k39");
}

TEST_F(ambient_server_settings_t, settings_take_metres_to_units_and_default_what_is_missing)
{
    // Distances are given in metres at 50 units each, so 40 becomes 2000 and 20 becomes 1000,
    // while seconds stay as they are. Frequencies are divided by their sum: crow 3 / 4 = 0.75,
    // hare 1 / 4 = 0.25.
    server->load_settings(settings("spawn_frequency_seconds = 7 max_simultaneous_animals = 3 "
                                  "spawn_max_distance_from_hunter = 40 spawn_min_distance_from_hunter = 20 "
                                  "expiration_time_seconds = 60 ambient_animal_frequencies { crow = 3 hare = 1 }"));
    EXPECT_FLOAT_EQ(server->spawn_frequency, 7.0f);
    EXPECT_EQ(server->max_animals, 3);
    EXPECT_FLOAT_EQ(server->max_distance, 2000.0f);
    EXPECT_FLOAT_EQ(server->min_distance, 1000.0f);
    EXPECT_FLOAT_EQ(server->expiration, 60.0f);
    EXPECT_FLOAT_EQ(server->kinds[0].frequency, 0.75f);
    EXPECT_FLOAT_EQ(server->kinds[1].frequency, 0.25f);
    EXPECT_FLOAT_EQ(server->kinds[2].frequency, 0.0f) << "a kind the frequencies do not name";

    // The same server loads a block that names only frequencies. What is missing must go back to
    // its default and not keep the value of the load before: 1000 and 250 units are 20 m and 5 m,
    // and 10800 seconds are three hours.
    server->load_settings(settings("ambient_animal_frequencies { finch = 2 }"));
    EXPECT_FLOAT_EQ(server->spawn_frequency, 100.0f);
    EXPECT_EQ(server->max_animals, 10);
    EXPECT_FLOAT_EQ(server->max_distance, 1000.0f);
    EXPECT_FLOAT_EQ(server->min_distance, 250.0f);
    EXPECT_FLOAT_EQ(server->expiration, 10800.0f);
    EXPECT_FLOAT_EQ(server->kinds[0].frequency, 0.0f) << "reset before every load";
    EXPECT_FLOAT_EQ(server->kinds[2].frequency, 1.0f);
}

TEST_F(ambient_server_settings_t, settings_without_frequencies_warn_and_spawn_nothing)
{
    // Gives crow a frequency first, so the zeros expected after the next load prove a reset and
    // not just an untouched list.
    server->load_settings(settings("ambient_animal_frequencies { crow = 1 }"));
    const int before = log_count_containing(msg_warning, "could not find ambient_animal_frequencies");
    server->load_settings(settings("spawn_frequency_seconds = 5"));
    EXPECT_EQ(log_count_containing(msg_warning, "could not find ambient_animal_frequencies in map settings in game def"),
              before + 1);
    // The other settings are still taken when the frequencies are missing.
    EXPECT_FLOAT_EQ(server->spawn_frequency, 5.0f);
    for (u32 i = 0; i < server->kind_count; ++i) EXPECT_EQ(server->kinds[i].frequency, 0.0f);
    // A draw of 0 is the lowest there is; it must not pick a kind whose frequency is 0.
    EXPECT_EQ(server->choose_kind(0.0f), -1);

    // Dividing by a sum of 0 would give values that are not numbers, so the frequencies are left
    // undivided here.
    server->load_settings(settings("ambient_animal_frequencies { crow = 0 }"));
    EXPECT_EQ(server->choose_kind(0.0f), -1) << "frequencies summing to 0 stay 0";
}

// A draw r and the index of the kind it must choose.
struct choice_case_t {
    f32 r;
    i32 kind;
};

TEST_F(ambient_server_settings_t, three_to_one_chooses_the_first_kind_below_three_quarters)
{
    server->load_settings(settings("ambient_animal_frequencies { crow = 3 hare = 1 }"));
    // Each kind owns a stretch of 0..1 as long as its frequency: crow has 0 up to 0.75 and hare
    // the rest. The bound belongs to the next kind, so 0.75 itself is a hare. Finch, at 0, owns
    // nothing.
    const choice_case_t cases[] = {{0.0f, 0}, {0.5f, 0}, {0.7499f, 0}, {0.75f, 1}, {0.9999f, 1}};
    for (const choice_case_t& c : cases) EXPECT_EQ(server->choose_kind(c.r), c.kind) << "r " << c.r;
}

TEST_F(ambient_server_settings_t, spawns_land_between_the_distances_on_the_half_circle_of_the_heading)
{
    server->load_settings(settings("spawn_max_distance_from_hunter = 40 spawn_min_distance_from_hunter = 20 "
                                  "ambient_animal_frequencies { crow = 1 }"));
    const vec3 hunter(300.0f, 20.0f, -500.0f);
    for (f32 heading : {0.0f, 90.0f, 215.0f, -30.0f}) {
        // The half circle is centred on the heading's direction (sin, cos) in x and z.
        const f32 h = heading * 0.017453292f;
        const vec3 middle(std::sin(h), 0.0f, std::cos(h));
        // A step of 0.125 is exact in binary, so the ninth value is exactly 1 and both ends of the
        // half circle are tried.
        for (f32 ra = 0.0f; ra <= 1.0f; ra += 0.125f) {
            for (f32 rd : {0.0f, 0.5f, 0.999f}) {
                const vec3 p = server->spawn_point(hunter, heading, ra, rd);
                const vec3 off = p - hunter;
                EXPECT_FLOAT_EQ(p.y, hunter.y);
                EXPECT_GE(off.length(), 1000.0f - 0.01f);
                EXPECT_LE(off.length(), 2000.0f + 0.01f);
                // A dot product of 0 or more means at most 90 degrees off the heading. At the two
                // ends it is about 0, so the slack for rounding grows with the distance.
                EXPECT_GE(off.dot(middle), -0.01f * off.length()) << "heading " << heading << " r " << ra;
            }
        }
        // The middle of the draw lies on the heading's direction itself.
        const vec3 centre = server->spawn_point(hunter, heading, 0.5f, 0.5f) - hunter;
        // A distance draw of 0.5 lies halfway between 1000 and 2000. The dot product with a unit
        // vector equals that 1500 when the point lies straight along the heading.
        EXPECT_NEAR(centre.dot(middle), 1500.0f, 0.5f);
    }
}

TEST_F(ambient_server_settings_t, an_unknown_kind_is_reported_and_places_nothing)
{
    EXPECT_FALSE(server->spawn(vec3(0.0f, 0.0f, 0.0f), "unicorn"));
    // The lookup by name compares case here too, so this is an unknown kind although crow is in
    // the list.
    EXPECT_FALSE(server->spawn(vec3(0.0f, 0.0f, 0.0f), "CROW"));
    EXPECT_EQ(log_count_containing(msg_warning, "could not spawn ambient animal with name 'unicorn'"), 1);
    EXPECT_EQ(server->placed_count, 0u);
}

TEST_F(ambient_server_settings_t, a_kind_without_a_model_creates_nothing)
{
    // The name is found this time, so the spawn gets as far as the model and fails there, with an
    // error instead of the unknown kind's warning.
    EXPECT_FALSE(server->spawn(vec3(0.0f, 0.0f, 0.0f), "crow")) << "no game.def held: the kind has no definition";
    EXPECT_EQ(server->placed_count, 0u);
    EXPECT_GE(log_count_containing(msg_error, "failed to load model  for ambient animal"), 1);
}

TEST(ambient_animal_states, names_and_rows_follow_the_index_order)
{
    // The position of a name is the state's index. The loop runs to ambient_state_count, so a new
    // state needs its name here at the same place, or the read goes past the array.
    const char* names[] = {"inactive", "dead",    "dying",           "falling",         "flying",
                           "gliding",  "running", "soaring",         "spooked_flying",  "spooked_running",
                           "swimming", "walking", "sitting",         "standing"};
    for (i32 i = 0; i < ambient_state_count; ++i) EXPECT_EQ(ambient_animal_t::state_by_name(names[i]), i);
    EXPECT_EQ(ambient_animal_t::state_by_name("Flying"), ambient_no_state);
    EXPECT_EQ(ambient_animal_t::state_by_name(nullptr), ambient_no_state);
    EXPECT_FALSE(ambient_animal_t::state_active(ambient_inactive));
    // A dead animal still counts as active, since its body stays in the world; inactive is the
    // state that frees it for reuse.
    EXPECT_TRUE(ambient_animal_t::state_active(ambient_dead));
    EXPECT_EQ(ambient_animal_t::state_animation(ambient_soaring), 3) << "soaring plays \"gliding\"";
    EXPECT_EQ(ambient_animal_t::state_animation(ambient_dead), 0) << "dead holds \"dying\"";
    EXPECT_EQ(ambient_animal_t::state_animation(ambient_inactive), ambient_no_anim);
    // These play their animation once, while flying repeats its own.
    for (i32 s : {ambient_dying, ambient_falling, ambient_sitting, ambient_standing})
        EXPECT_FALSE(ambient_animal_t::state_loops(s)) << ambient_state_names[s];
    EXPECT_TRUE(ambient_animal_t::state_loops(ambient_flying));
}

TEST_F(ambient_server_settings_t, parameters_take_metres_to_units_and_about_turns_to_rates)
{
    def_pool_t p;
    // At 50 units to the metre the altitudes 10 and 30 become 500 and 1500 and the proximity 15
    // becomes 750. A turn rate is one over the duration, 1 / 4 = 0.25; for 0.00001 that would be
    // 100000, so a duration this small gives 1 instead.
    const std::string text = "parameters { scale = (2, 1, 0.5) standard_behaviour = \"gliding\" about_turn_duration = 4 "
                             "start_min_altitude = 10 soar_max_altitude = 30 spooked_proximity = 15 "
                             "spooked_behaviour = \"panicking\" spooked_about_turn_duration = 0.00001 }\n";
    ASSERT_TRUE(p.read_from(text.c_str(), static_cast<i32>(text.size()), "kind"));
    ambient_animal_t animal;
    animal.read_parameters(p.find("parameters"));
    EXPECT_FLOAT_EQ(animal.params.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(animal.params.scale.z, 0.5f);
    EXPECT_EQ(animal.params.standard_behaviour, ambient_gliding);
    EXPECT_EQ(animal.params.spooked_behaviour, ambient_no_state) << "an unknown name gives no state";
    EXPECT_EQ(animal.params.occasional_behaviour, ambient_no_state);
    EXPECT_FLOAT_EQ(animal.params.turn_rate, 0.25f);
    EXPECT_FLOAT_EQ(animal.params.spooked_turn_rate, 1.0f) << "a duration of about 0 turns at rate 1";
    EXPECT_FLOAT_EQ(animal.params.start_min_altitude, 500.0f);
    EXPECT_FLOAT_EQ(animal.params.soar_max_altitude, 1500.0f);
    EXPECT_FLOAT_EQ(animal.params.spooked_proximity, 750.0f);
    EXPECT_TRUE(animal.params.spookable);
}

}  // namespace
