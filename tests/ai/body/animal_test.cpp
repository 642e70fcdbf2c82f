// The animal body read from its definitions: the testkit's "testdeer" loads with its model,
// parts, sounds, spoor and holes; the refusals; the interaction list; the facing; the hunter's
// size comment; the gore switch; the use priority around the hunter; the trophy record's basic
// keys; and the two size rules for score and weight.
#include "ai/body/animal.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "actors/actors.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "module/module.h"
#include "testkit/testdeer.h"
#include "tests/ai/body/test_animal.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/psm_types.h"

namespace {

// A hunter standing where the test puts him, with the flag word it gives.
class test_hunter_t : public object_e, public animal_hunter_t {
public:
    // The flag word starts as aware; a test passes its own through place_hunter or writes it
    // directly between cases.
    u32 flag_word = animal_hunter_aware;
    // Keeps the last event handed to say(); -1 means nothing has been said yet.
    i32 said = -1;
    u32 hunter_flag_word() const override { return flag_word; }
    // State 0, not riding and not raised are fixed answers, so position and flag_word are what a
    // test varies.
    i32 hunter_state() const override { return 0; }
    bool hunter_riding() const override { return false; }
    bool hunter_raised() const override { return false; }
    vec3 hunter_position() const override { return position; }
    void say(i32 event) override { said = event; }
};

// The front-end world with the testdeer's files, an impact bits server and, on request, a hunter
// in the avatar slot. Animals run in the world without being inserted into it.
class animal_world_t : public game_client_test_t {
protected:
    // The data files and the level script are written before boot(), and the script is spawned
    // once two frames have run and world() exists. The bits server and the shootables manager come
    // from that script, so bits() and the registry test depend on this step.
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_data();
        write_file("/scripts/level_bits.esc", "entity \"psm.bits\" { name \"bits\" }\n"
                                              "entity \"helpers.shootables_manager\" { name \"shootables\" }\n");
        boot();
        run_frames(2);
        ASSERT_NE(world(), nullptr);
        ASSERT_NE(spawn_initialised("/scripts/level_bits.esc"), nullptr);
        // The test keeps its own pool of the game definitions, apart from whatever the booted game
        // read, so a test can clear it and read an altered text in its place.
        const std::string game_def = read_file("/defs/game.def");
        ASSERT_TRUE(game_pool.read_from(game_def.c_str(), static_cast<i32>(game_def.size()), "game"));
    }
    // Virtual so that a derived fixture can supply other files. SetUp calls it, not a constructor,
    // so the override is the one that runs.
    virtual void write_data()
    {
        for (const testkit_file_t& f : testdeer_files()) write_file(f.path, f.bytes);
    }
    // The animal goes first, while the world it points to through proc is still up; the base
    // fixture comes down last. destroy(0) also runs here after tests that never loaded the animal
    // or have already destroyed it, so it has to accept both.
    void TearDown() override
    {
        animal.destroy(0);
        // Gives back the reference place_hunter took. The hunter itself is a member of the fixture
        // and lives on past this point.
        if (hunter_item) host->ci_dec_refs(hunter_item);
        game_client_test_t::TearDown();
    }

    game_bridge_t* bridge() const { return world()->bridge; }
    // The slot's data is taken as an entity_base_t first and then cast down dynamically, which
    // gives null if the entity there is of another type.
    bits_server_t* bits() const
    {
        return dynamic_cast<bits_server_t*>(static_cast<entity_base_t*>(bridge()->get(slot_bits_server)->data));
    }
    // Call it once per test: hunter_item holds one item, and TearDown gives back just that one. To
    // move the hunter or change his flags afterwards, write to the hunter member, as the item
    // refers to that same object. A failed ASSERT leaves this function but not the test that
    // called it.
    void place_hunter(const vec3& at, u32 flag_word)
    {
        hunter.position = at;
        hunter.flag_word = flag_word;
        // The hunter has two bases, so the pointer is converted to its entity_base_t part, the
        // type bits() takes a slot's data as.
        hunter_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&hunter));
        ASSERT_NE(hunter_item, nullptr);
        ASSERT_TRUE(bridge()->register_slot(slot_avatar, hunter_item));
    }
    // An instance object of the given keys, kept by the test.
    const def_obj_t* instance(const std::string& keys)
    {
        // Wraps the keys in an object named "animal", so "score = 1" becomes "animal { score = 1
        // }". The pool is cleared on each call, so a pointer from an earlier call must not be used
        // after the next one.
        const std::string text = "animal { " + keys + " }\n";
        instances.clear();
        if (!instances.read_from(text.c_str(), static_cast<i32>(text.size()), "instance")) return nullptr;
        return instances.find("animal");
    }
    // Looks up a dotted path in game_pool, such as "species.testdeer.male". The result belongs to
    // the pool, so fetch it again after the pool has been cleared and read anew.
    const def_obj_t* gender(const char* key) const
    {
        return game_pool.find((std::string("species.testdeer.") + key).c_str());
    }
    // Sets proc before loading, as the other tests here do for their own animals. The gender
    // definition is chosen by gender_key, while the "type" key in keys is a separate input; a
    // caller that changes one should keep the other in step.
    bool load(const std::string& keys, const char* gender_key = "male")
    {
        animal.proc = world();
        // Index 4 has no meaning beyond being a value other than 0 that the first test can find
        // again in env_index.
        return animal.load_definition(4, instance(keys), gender(gender_key), &game_pool);
    }

    test_animal_t animal;
    test_hunter_t hunter;
    c_item_t* hunter_item = nullptr;
    def_pool_t game_pool;
    def_pool_t instances;
};

// Kept as a plain run of keys without braces, so that a test can append more, such as an
// orientation or a scale.
constexpr const char* standing_buck =
    "position = (100, 0, 200) species = \"testdeer\" type = \"male\" score = 150 weight = 90";

TEST_F(animal_world_t, the_testdeer_loads_its_model_parts_sounds_spoor_and_holes)
{
    ASSERT_TRUE(load(standing_buck));
    EXPECT_EQ(animal.env_index, 4);
    EXPECT_EQ(animal.position, vec3(100, 0, 200));
    EXPECT_STREQ(animal.species_path, "testdeer:male");
    EXPECT_EQ(animal.gender, 1);
    EXPECT_EQ(animal.species_index, 1);
    EXPECT_EQ(animal.dangerous, 1);
    EXPECT_FLOAT_EQ(animal.score_max, 150.0f);
    EXPECT_FLOAT_EQ(animal.points_factor, 150.0f);
    // Coefficients are stored as tenths of the listed numbers. The testdeer's list is
    // "0,10,2,...,12", so entry 1 is 10 / 10 = 1.0 and entry 12 is 12 / 10 = 1.2.
    EXPECT_FLOAT_EQ(animal.interaction[1], 1.0f);
    EXPECT_FLOAT_EQ(animal.interaction[12], 1.2f);
    for (i32 i = 0; i < animal_sound_count; ++i) EXPECT_NE(animal.sounds[i], 0) << animal_sound_keys[i];
    ASSERT_NE(animal.model, nullptr);
    EXPECT_GE(animal.root_bone, 0);

    // Every hit part is found; only "body" and "head" stay shown.
    psm_t* psm = animal.instance()->psm();
    for (i32 h = 0; h < animal_hit_part_count; ++h) {
        SCOPED_TRACE(animal_part_names[h]);
        ASSERT_GE(animal.part_index[h], 0);
        // part_index leads from a hit part to a model part and hit_part_of leads back, so the two
        // tables must stay inverse to each other. The ASSERT before this keeps a part that was not
        // found from being used as an index.
        EXPECT_EQ(animal.hit_part_of[animal.part_index[h]], h);
        // Body and head are the first two hit parts, hence h < 2; changing the order of the part
        // names would change which parts are expected to be visible.
        EXPECT_EQ(host->psm_part_get_visible(psm, static_cast<u32>(animal.part_index[h])) != 0, h < 2);
    }
    // The model's body spans x -10..10, y 40..68, z -32..32 and its head x -5..5, y 62..82,
    // z -56..-34: a box of 20 x 42 x 88.
    EXPECT_NEAR(animal.box_size.x, 20.0f, 1e-3f);
    // Height and length come from the union of both parts: y from 40 to 82 is 42, z from -56 to 32
    // is 88.
    EXPECT_NEAR(animal.box_size.y, 42.0f, 1e-3f);
    EXPECT_NEAR(animal.box_size.z, 88.0f, 1e-3f);
    // The lengths follow from the box: 0.36 x 88 = 31.68 to the front, 0.4 x 88 = 35.2 to the
    // back, and a lying height of 0.566 x 42 = 23.772.
    EXPECT_NEAR(animal.front_length, 31.68f, 1e-3f);
    EXPECT_NEAR(animal.back_length, 35.2f, 1e-3f);
    EXPECT_NEAR(animal.lying_height, 23.772f, 1e-3f);
    // 44 is half the box's length of 88, so the sphere has to be larger than the longest half
    // side.
    EXPECT_GT(animal.sphere_radius, 44.0f);

    // Spoor every 2 m of the species at scale 1, the first after a random part of it.
    EXPECT_EQ(animal.trail_type, bits()->find_trail_type(testdeer_trail));
    // 2 m come to 100 units, so a metre is 50 units here. The counter's start is random, which is
    // why the next checks give a range and not a value.
    EXPECT_FLOAT_EQ(animal.spoor_distance, 100.0f);
    EXPECT_GE(animal.spoor_counter, 0.0f);
    EXPECT_LT(animal.spoor_counter, 100.0f);
    EXPECT_EQ(animal.hole_bit, bits()->find_bit("blood_hole"));
    EXPECT_EQ(animal.blood_trail_type, bits()->find_trail_type("blood_trail"));
    // The comparison with find_bit would also hold if neither side had found the bit, so the index
    // itself is checked too.
    EXPECT_GE(animal.hole_bit, 0);
    EXPECT_EQ(log_count_containing(msg_error, "gamedef pool has no animal model !"), 0);
}

// Every host allocation of a load fails in turn: the animal reports it, loads on or refuses, and
// gives every block back when destroyed. The first load warms the cache.
TEST_F(animal_world_t, a_load_short_of_memory_reports_and_leaks_nothing)
{
    // Read once, outside the lambda, so that the repeated runs cover the load and the destroy and
    // not the parsing of the instance.
    const def_obj_t* buck = instance(standing_buck);
    // Each run uses a fresh animal and destroys it before returning, even after a refused load. It
    // returns true either way, because with an allocation failing both a refusal and a reduced
    // load are allowed.
    const auto load_and_destroy = [&]() {
        test_animal_t fresh;
        fresh.proc = world();
        (void)fresh.load_definition(0, buck, gender("male"), &game_pool);
        fresh.destroy(0);
        return true;
    };
    (void)load_and_destroy();
    EXPECT_GT(fail_each_allocation(nullptr, load_and_destroy), 0);
}

TEST_F(animal_world_t, refusals_leave_the_animal_unused)
{
    // A null gender selects the "old" definition from a pool of its own, which has a gender and a
    // scale but no model.
    struct row_t {
        const char* name;
        std::string keys;
        const char* gender;
        const char* message;   // an error the refusal reports, or null for none
    };
    // Each row spoils one thing and leaves the rest usable. In the second row the gender
    // definition passed in is still the testdeer's, so the refusal comes from the instance's
    // species name, which game_pool does not have.
    const row_t rows[] = {
        {"no_position", "species = \"testdeer\" type = \"male\"", "male", nullptr},
        {"no_species_object", "position = (0, 0, 0) species = \"moose\" type = \"male\"", "male", nullptr},
        {"no_model", "position = (0, 0, 0) species = \"testdeer\" type = \"old\"", nullptr,
         "gamedef pool has no animal model !"},
    };
    def_pool_t no_model;
    const std::string old_buck = "old { gender = 1 scale = (1, 1, 1) }\n";
    ASSERT_TRUE(no_model.read_from(old_buck.c_str(), static_cast<i32>(old_buck.size()), "old"));
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        // Clears the log for each row, so that the counts below belong to this load alone.
        host_messages_reset();
        animal.proc = world();
        const def_obj_t* sg = r.gender ? gender(r.gender) : no_model.find("old");
        EXPECT_FALSE(animal.load_definition(0, instance(r.keys), sg, &game_pool));
        EXPECT_EQ(animal.model, nullptr);
        if (r.message) {
            EXPECT_EQ(log_count_containing(msg_error, r.message), 1);
        } else {
            // The first two refusals must come from their own cause and not from a failed search
            // for the model.
            EXPECT_EQ(log_count_containing(msg_error, "gamedef pool has no animal model !"), 0);
        }
    }
}

TEST_F(animal_world_t, an_interaction_list_of_thirteen_is_kept_and_of_fourteen_refused_whole)
{
    struct row_t {
        const char* name;
        const char* list;       // null: no key
        f32 last;               // coefficient 12 after the load
        const char* message;    // or null
    };
    // The last list number is 13, so a kept list ends in 1.3. With one number too many nothing is
    // kept, not even the first thirteen, and with no key there is nothing to read; both leave
    // zeros.
    const row_t rows[] = {
        {"thirteen", "\"1,2,3,4,5,6,7,8,9,10,11,12,13\"", 1.3f, nullptr},
        {"fourteen", "\"1,2,3,4,5,6,7,8,9,10,11,12,13,14\"", 0.0f, "too many interaction coeficients in species (1)"},
        {"missing", nullptr, 0.0f, "interaction coeficients not found in species (1)"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        std::string text = testdeer_game_def();
        const std::string old = "species_interaction = \"0,10,2,3,4,5,6,7,8,9,10,11,12\"";
        // The old text must match testdeer_game_def() to the letter: if find() does not meet it,
        // replace() throws std::out_of_range. A null list removes the whole key.
        text.replace(text.find(old), old.size(), r.list ? std::string("species_interaction = ") + r.list : "");
        game_pool.clear();
        ASSERT_TRUE(game_pool.read_from(text.c_str(), static_cast<i32>(text.size()), "game"));
        host_messages_reset();
        test_animal_t fresh;
        fresh.proc = world();
        // A bad or missing list is reported but does not refuse the animal. The instance and the
        // gender are looked up here, after the pool has been read again.
        ASSERT_TRUE(fresh.load_definition(0, instance(standing_buck), gender("male"), &game_pool));
        EXPECT_FLOAT_EQ(fresh.interaction[12], r.last);
        // Both used lists that can be kept start with 1, giving 0.1. For the other rows a zero
        // here, together with the zero at entry 12, covers both ends of the table.
        EXPECT_FLOAT_EQ(fresh.interaction[0], r.list && r.last > 0.0f ? 0.1f : 0.0f);
        if (r.message) {
            EXPECT_EQ(log_count(msg_error, r.message), 1);
        }
        fresh.destroy(0);
    }
}

// The body enters facing the way its "orientation" points over the ground: its forward direction,
// its orientation and the orientation it is drawn with turn the model's forward axis (0, 0, -1)
// onto it. Without one, or with one that points nowhere over the ground, it faces along -z.
struct facing_case_t {
    const char* name;
    const char* keys;   // the instance's "orientation", or nothing
    // The vector is kept as it was given, neither flattened nor normalised; only the facing is
    // derived from it.
    vec3 direction;     // the vector the instance holds
    vec3 faces;         // where the body faces
};
// The facing drops the height and normalises the rest: (-3, 4, 0) becomes (-3, 0, 0) and then (-1,
// 0, 0), and (2, 0, 2) divided by its length 2.828 gives 0.7071 twice. Where nothing is left after
// dropping the height, as with (0, 1, 0), the default -z applies.
const facing_case_t facing_cases[] = {
    {"none_faces_north", "", {0, 0, -1}, {0, 0, -1}},
    {"east", " orientation = (1, 0, 0)", {1, 0, 0}, {1, 0, 0}},
    {"south", " orientation = (0, 0, 1)", {0, 0, 1}, {0, 0, 1}},
    {"south_east_unnormalised", " orientation = (2, 0, 2)", {2, 0, 2}, {0.70710678f, 0, 0.70710678f}},
    {"west_and_up_over_the_ground", " orientation = (-3, 4, 0)", {-3, 4, 0}, {-1, 0, 0}},
    {"straight_up_faces_north", " orientation = (0, 1, 0)", {0, 1, 0}, {0, 0, -1}},
    {"zero_faces_north", " orientation = (0, 0, 0)", {0, 0, 0}, {0, 0, -1}},
};

TEST_F(animal_world_t, the_body_enters_facing_its_orientation_over_the_ground)
{
    for (const facing_case_t& c : facing_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(std::string(standing_buck) + c.keys));
        EXPECT_EQ(animal.direction, c.direction);
        const vec3 ahead(0.0f, 0.0f, -1.0f);
        // All three turns must agree straight after the load, so that the body is not first drawn
        // in one direction and then swung into another.
        for (const quat_t* turn : {&animal.orientation, &animal.draw_orientation, &animal.drawn_orientation}) {
            const vec3 f = turn->rotate(ahead);
            EXPECT_NEAR(f.x, c.faces.x, 1e-5f);
            EXPECT_NEAR(f.y, c.faces.y, 1e-5f);
            EXPECT_NEAR(f.z, c.faces.z, 1e-5f);
            // The forward axis alone would not show a roll about it; checking that up stays up
            // leaves just a turn about the vertical.
            EXPECT_NEAR(turn->rotate(vec3(0.0f, 1.0f, 0.0f)).y, 1.0f, 1e-5f) << "upright";
        }
        EXPECT_NEAR(animal.forward.x, c.faces.x, 1e-5f);
        EXPECT_NEAR(animal.forward.z, c.faces.z, 1e-5f);
        // The same animal is loaded again in the next case, so it is destroyed here first.
        animal.destroy(0);
    }
}

TEST_F(animal_world_t, missing_score_and_weight_are_reported_and_read_as_zero)
{
    // The load still succeeds: unlike a missing position, a missing score or weight does not
    // refuse the animal.
    ASSERT_TRUE(load("position = (0, 0, 0) species = \"testdeer\" type = \"male\""));
    EXPECT_EQ(animal.score, 0.0f);
    EXPECT_EQ(log_count_containing(msg_error, "cannot get animal (testdeer:male) score !"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "cannot get animal (testdeer:male) weight !"), 1);
}

TEST_F(animal_world_t, a_species_without_a_trail_lays_no_spoor)
{
    std::string text = testdeer_game_def();
    const std::string old = std::string("trail_type = \"") + testdeer_trail + "\"";
    text.replace(text.find(old), old.size(), "");
    game_pool.clear();
    ASSERT_TRUE(game_pool.read_from(text.c_str(), static_cast<i32>(text.size()), "game"));
    ASSERT_TRUE(load(standing_buck));
    EXPECT_EQ(animal.trail_type, -1);
    // The distance is close to the largest f32, about 3.4e38, so no distance an animal walks will
    // reach it. This makes an extra test for a missing trail needless where the distance is
    // compared.
    EXPECT_EQ(animal.spoor_distance, 3.37e38f);
    EXPECT_EQ(log_count_containing(msg_error, "cannot get animal trail ()"), 1);
}

TEST_F(animal_world_t, gore_off_takes_the_no_gore_trail_and_the_bullet_hole)
{
    struct row_t { const char* gore; const char* hole; const char* trail; };
    const row_t rows[] = {{"1", "blood_hole", "blood_trail"}, {"0", "bullet_hole", "nogore_blood_trail"}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.gore);
        // The switch is set before the load, which is where the hole bit and the blood trail are
        // picked; hence a fresh animal for each value.
        exec(std::string("set g_gore ") + r.gore);
        test_animal_t fresh;
        fresh.proc = world();
        ASSERT_TRUE(fresh.load_definition(0, instance(standing_buck), gender("male"), &game_pool));
        EXPECT_EQ(fresh.hole_bit, bits()->find_bit(r.hole));
        EXPECT_EQ(fresh.blood_trail_type, bits()->find_trail_type(r.trail));
        EXPECT_GE(fresh.blood_trail_type, 0);
        fresh.destroy(0);
    }
    // Makes sure that the two rows expect different bits; otherwise they would pass even if the
    // switch did nothing.
    EXPECT_NE(bits()->find_bit("bullet_hole"), bits()->find_bit("blood_hole"));
}

TEST_F(animal_world_t, the_hunter_comments_on_a_very_large_or_small_male)
{
    struct row_t {
        const char* name;
        const char* gender;
        f32 scale_z;
        u32 flag_word;
        i32 comment;
    };
    // The size that counts is the scale along z: 1.25 is already large and 1.2 is not, while 0.75
    // is already small. 15 is the value expected when there is no remark, whether because of an
    // ordinary size, a female or a hunter without the aware flag.
    const row_t rows[] = {
        {"large_male_is_a_monster", "male", 1.25f, animal_hunter_aware, 11},
        {"small_male_is_small", "male", 0.75f, animal_hunter_aware, 12},
        {"ordinary_male", "male", 1.2f, animal_hunter_aware, 15},
        {"large_female", "female", 1.5f, animal_hunter_aware, 15},
        {"comments_off", "male", 1.5f, 0, 15},
    };
    place_hunter(vec3(0, 0, 0), 0);
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        hunter.flag_word = r.flag_word;
        test_animal_t fresh;
        fresh.proc = world();
        // There is no "type" key here, so male or female comes from the gender definition passed
        // to the load.
        const std::string keys = "position = (0, 0, 0) species = \"testdeer\" score = 1 weight = 1 scale = (1, 1, " +
                                 std::to_string(r.scale_z) + ")";
        ASSERT_TRUE(fresh.load_definition(0, instance(keys), gender(r.gender), &game_pool));
        EXPECT_EQ(fresh.pending_comment, r.comment);
        fresh.destroy(0);
    }
}

TEST_F(animal_world_t, the_hunter_may_use_an_animal_only_within_160_units)
{
    // The animal is not loaded; its world and position are enough for the priority.
    animal.proc = world();
    animal.position = vec3(1000, 0, 1000);
    EXPECT_LT(animal.use_priority(0), 0.0) << "no hunter";
    place_hunter(vec3(1000, 0, 1100), 0);
    struct row_t { const char* name; vec3 at; f64 priority; };
    // The priority is 160 squared less the squared distance: 25600 - 10000 = 15600 at 100 units
    // and 25600 - 25921 = -321 at 161. A negative value means the animal cannot be used, and
    // nearer animals get the higher value.
    const row_t rows[] = {
        {"at_100_units", {1000, 0, 1100}, 15600.0},
        {"on_the_spot", {1000, 0, 1000}, 25600.0},
        {"at_161_units", {1161, 0, 1000}, 25600.0 - 161.0 * 161.0},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        hunter.position = r.at;
        EXPECT_NEAR(animal.use_priority(0), r.priority, 1e-3);
    }
    // The hunter still stands where the last row put him, at 161 units.
    EXPECT_LT(animal.use_priority(0), 0.0);
}

TEST_F(animal_world_t, the_trophy_record_gets_the_basic_keys)
{
    ASSERT_TRUE(load(std::string(standing_buck) + " scale = (1.1, 1.2, 1.3)"));
    def_pool_t records;
    // The third argument asks the pool to create the object if it is not there, so the record
    // starts without keys.
    def_obj_t* record = records.find("trophy", -1, true);
    ASSERT_NE(record, nullptr);
    animal.trophy = record;
    animal.write_trophy_record();
    // The species path "testdeer:male" is split at the colon into these two keys. The display
    // names after them are not in the instance, so they come from the definitions.
    EXPECT_STREQ(record->get_value("species"), "testdeer");
    EXPECT_STREQ(record->get_value("type"), "male");
    EXPECT_STREQ(record->get_value("species_name"), "Test deer");
    EXPECT_TRUE(record->get_bool("african"));
    EXPECT_STREQ(record->get_value("type_name"), "Test buck");
    f32 scale[3] = {};
    ASSERT_TRUE(record->get_point("scale", scale));
    EXPECT_FLOAT_EQ(scale[2], 1.3f);
    EXPECT_FLOAT_EQ(record->get_real("score"), 150.0f);
    EXPECT_FLOAT_EQ(record->get_real("weight"), 90.0f);
    EXPECT_FLOAT_EQ(record->get_real("points_factor"), 150.0f);
    EXPECT_EQ(animal.get_trophy_record(), record);

    // A species path without ':' makes no record.
    std::snprintf(animal.species_path, animal.species_path_length + 1, "%s", "testdeer");
    animal.write_trophy_record();
    EXPECT_EQ(animal.get_trophy_record(), nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "cannot create trophy animal"), 1);
}

TEST_F(animal_world_t, a_target_joins_and_leaves_the_level_list_through_the_registry)
{
    shootable_registry_t* registry = shootable_registry_of(bridge()->get(slot_shootables_manager));
    ASSERT_NE(registry, nullptr);
    // An item whose entity is not a registry must give null, so callers can tell a wrong slot from
    // a usable one.
    EXPECT_EQ(shootable_registry_of(bridge()->get(slot_bits_server)), nullptr);
    auto* manager = dynamic_cast<shootables_manager_t*>(registry);
    ASSERT_NE(manager, nullptr);
    c_item_t* item = bridge()->get(slot_bits_server);   // any living item of the level will do
    // The callback that turns an item into a target returns null, since this test looks at the
    // list and not at the targets.
    shootable_node_t* node = registry->add(item, [](void*) -> projectile_target_t* { return nullptr; });
    ASSERT_NE(node, nullptr);
    // A count of exactly one also shows that the level starts with an empty list.
    EXPECT_EQ(manager->nodes.get_count(), 1u);
    registry->remove(node);
    EXPECT_EQ(manager->nodes.get_count(), 0u);
}

// The repository's data as the build writes it: every gender of its species loads with its
// model, parts, thirteen sounds and spoor trail.
class shipped_animal_t : public animal_world_t {
protected:
    // Replaces the testdeer's files completely: the base version is not called, so game_pool holds
    // just the copied definitions.
    void write_data() override
    {
        namespace fs = std::filesystem;
        for (const char* folder : {"defs", "models", "sounds", "materials"}) {
            std::error_code ec;
            fs::create_directories(fs::path(data_dir) / folder, ec);
            // With an error_code the copy reports failure instead of throwing, and overwriting
            // lets these files replace any the fixture has already put there. The ASSERT leaves
            // write_data, while SetUp carries on, so a failed copy can bring further failures
            // after it.
            fs::copy(fs::path(TW_BIN_DIR) / "data" / folder, fs::path(data_dir) / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            ASSERT_FALSE(ec) << folder << ": " << ec.message();
        }
    }
};

TEST_F(shipped_animal_t, every_gender_of_the_shipped_species_loads_whole)
{
    const def_obj_t* species = game_pool.find("species");
    ASSERT_NE(species, nullptr);
    // Without this check and the one for each species, an empty definition file would pass, as the
    // loops would have nothing to test.
    ASSERT_GT(species->count(), 0);
    for (i32 s = 0; s < species->count(); ++s) {
        const def_obj_t* kind = species->get(s);
        ASSERT_GT(kind->count(), 0) << kind->get_name();
        for (i32 g = 0; g < kind->count(); ++g) {
            const def_obj_t* sg = kind->get(g);
            if (!sg->get_value("gender")) continue;   // the species' presets, no gender
            SCOPED_TRACE(std::string(kind->get_name()) + ":" + sg->get_name());
            // The check at the end of the loop reads the whole log, so lines from the previous
            // gender must be gone first.
            host_messages_reset();
            test_animal_t fresh;
            fresh.proc = world();
            const std::string keys = std::string("position = (0, 0, 0) species = \"") + kind->get_name() +
                                     "\" type = \"" + sg->get_name() + "\" score = 1 weight = 1";
            ASSERT_TRUE(fresh.load_definition(0, instance(keys), sg, &game_pool));
            EXPECT_NE(fresh.model, nullptr);
            for (i32 i = 0; i < animal_sound_count; ++i) EXPECT_NE(fresh.sounds[i], 0) << animal_sound_keys[i];
            for (i32 h = 0; h < animal_hit_part_count; ++h) EXPECT_GE(fresh.part_index[h], 0) << animal_part_names[h];
            EXPECT_GE(fresh.trail_type, 0);
            EXPECT_GE(fresh.blood_trail_type, 0);
            EXPECT_GE(fresh.hole_bit, 0);
            EXPECT_GE(fresh.root_bone, 0);
            EXPECT_GE(fresh.gender, 1);
            // Levels rise with severity, so anything at warning or above fails the gender and
            // prints its text.
            for (const log_line_t& line : log_lines())
                EXPECT_LT(line.level, msg_warning) << line.text;
            fresh.destroy(0);
        }
    }
}

// The size rules: the smallest animal of a range is 0.7 per axis, the largest 1.3; the draw r
// gives the factor 1 + spread x cos(r pi)^3: r 0.5 gives 1, r 0 the top, r 1 the bottom.
f32 fixed_draw = 0.5f;
// The host table holds a plain function pointer, which cannot carry state, so the draw is passed
// through a variable outside the function.
float fixed_rand()
{
    return fixed_draw;
}

class animal_size_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        // Binding comes first, as it returns the table in which the random source is then
        // replaced.
        module_bind_host_table(&table).sys_rand = &fixed_rand;
        // A range is "least:greatest". "antlered" and "odd" vary the scoring type, "broken" has
        // ranges without a colon and "bare" has none at all.
        const std::string text = "male { score_range = \"100:200\" weight_range = \"60:120\" }\n"
                                 "antlered { scoring_type = \"Antlers\" score_range = \"100:200\" }\n"
                                 "odd { scoring_type = \"weird\" score_range = \"100:200\" }\n"
                                 "broken { score_range = \"100\" weight_range = \"60;120\" }\n"
                                 "bare { scoring_type = \"size\" }\n";
        ASSERT_TRUE(pool.read_from(text.c_str(), static_cast<i32>(text.size()), "sizes"));
        instance = pool.find("animal", -1, true);
    }
    void TearDown() override
    {
        // The table is a member of the fixture, so the module is detached from it before the base
        // fixture comes down and the member goes.
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    host_api_t table{};
    def_pool_t pool;
    def_obj_t* instance = nullptr;
};

struct size_case_t {
    const char* name;
    f32 scale;    // per axis
    f32 draw;
    f32 score;
    f32 weight;
};
// Scale 1.0 lies at (1.0 - 0.7) / (1.3 - 0.7) = 0.5, giving 150 and 90. The top draw adds 2% to
// the score (153) and 7% to the weight (96.3). At 1.5 the position is 1.333: the score stops at
// 200, while the weight goes on to 60 + 1.333 x 60 = 140.
const size_case_t size_cases[] = {
    {"smallest", 0.7f, 0.5f, 100.0f, 60.0f},
    {"middle_is_half_way", 1.0f, 0.5f, 150.0f, 90.0f},
    {"middle_top_factor", 1.0f, 0.0f, 153.0f, 96.3f},
    {"middle_bottom_factor", 1.0f, 1.0f, 147.0f, 83.7f},
    {"largest", 1.3f, 0.5f, 200.0f, 120.0f},
    {"beyond_the_range_score_stops_weight_grows", 1.5f, 0.5f, 200.0f, 140.0f},
};
class animal_size_rules_t : public animal_size_t, public testing::WithParamInterface<size_case_t> {};

TEST_P(animal_size_rules_t, score_and_weight_follow_the_size)
{
    const size_case_t& c = GetParam();
    // Set before the two calls, because the rules draw while they run.
    fixed_draw = c.draw;
    const vec3 s(c.scale, c.scale, c.scale);
    animal_t::set_score_from_size(instance, pool.find("male"), &s, nullptr);
    animal_t::set_weight_from_size(instance, pool.find("male"), &s, nullptr);
    // The default of -1 sets a key that was not written apart from a real value.
    EXPECT_NEAR(instance->get_real("score", -1.0f), c.score, 1e-2f);
    EXPECT_NEAR(instance->get_real("weight", -1.0f), c.weight, 1e-2f);
}
// The case names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, animal_size_rules_t, testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(animal_size_t, other_scoring_types_and_broken_ranges)
{
    const vec3 s(1, 1, 1);
    animal_t::set_score_from_size(instance, pool.find("antlered"), &s, nullptr);
    // Antler scoring writes a score of zero, since a missing key would give -1; the size does not
    // count for it.
    EXPECT_EQ(instance->get_real("score", -1.0f), 0.0f);
    animal_t::set_score_from_size(instance, pool.find("odd"), &s, nullptr);
    // The unknown type is reported and then treated as size: scale 1 is half way through 100:200.
    // The new value replaces the zero from the call before.
    EXPECT_NEAR(instance->get_real("score", -1.0f), 150.0f, 1e-2f);
    EXPECT_EQ(log_count(msg_error, "invalid animal scoring type (weird) - falling back to size"), 1);

    // A new object without keys, because instance already has a score and could not show that
    // nothing was written.
    def_obj_t* other = pool.find("other", -1, true);
    animal_t::set_score_from_size(other, pool.find("broken"), &s, nullptr);
    animal_t::set_weight_from_size(other, pool.find("broken"), &s, nullptr);
    EXPECT_EQ(other->get_value("score"), nullptr);
    EXPECT_EQ(other->get_value("weight"), nullptr);
    // A malformed range is quoted in the error, while an absent one, further down, has a message
    // of its own. Neither writes a key.
    EXPECT_EQ(log_count(msg_error, "invalid animal scoring range (100)"), 1);
    EXPECT_EQ(log_count(msg_error, "invalid animal weight range (60;120)"), 1);
    animal_t::set_score_from_size(other, pool.find("bare"), &s, nullptr);
    animal_t::set_weight_from_size(other, pool.find("bare"), &s, nullptr);
    EXPECT_EQ(other->get_value("score"), nullptr);
    EXPECT_EQ(log_count(msg_error, "cannot get animal scoring range !"), 1);
    EXPECT_EQ(log_count(msg_error, "cannot get animal weight range !"), 1);
}

}  // namespace
