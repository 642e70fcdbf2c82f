// The mission file against the running host: the path and its limit, the new plain file, the
// sections that opening adds, the records placed in it with their keys and indices, and the
// enciphered save with its failures, read back through the resource cache.
#include "editor/mission_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/emainhdl.h"
#include "editor/eselecthdl.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/cipher.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// A new mission's file as the chooser writes it, with the name typed for it.
std::string new_mission_text(const std::string& name)
{
    // Compared byte for byte with what mission_write_new and the chooser write, so the order of
    // the sections, the spaces and the line ends all count. Only the name varies: the area is
    // fixed, which is why the tests that compare with this text pass "demo_hunt".
    return "@extdefs \"/defs/basedefs.def\"\n"
           "general {\n"
           "    area = \"demo_hunt\"\n"
           "    time = 7\n"
           "    wind_dir = (0.0, 0.0, -1.0)\n"
           "    name = \"" + name + "\"\n"
           "}\n"
           "goals {\n}\n"
           "gear {\n}\n"
           "animals {\n}\n"
           "script_points {\n}\n"
           "start_positions {\n}\n"
           "containers {\n}\n"
           "trails {\n}\n"
           "checkpoints {\n}\n";
}

// Each test runs against the host table held here. TearDown then checks that no item stays in the
// cache and that the count of live host blocks is back where SetUp found it, so a test must let go
// of its locks, pools and editors before it ends.
class mission_file_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        (void)module_bind_host_table(&table);
        // Counted before the module data is set up, so the comparison in TearDown also covers what
        // game_module_data_init allocates. Counting after it would make the matching release look
        // like a difference.
        blocks = host_memory_live_blocks();
        ASSERT_EQ(game_module_data_init(), 1u);
        std::filesystem::create_directories(data_dir + "/missions");
        // A new mission names this file in its @extdefs line, so it has to be in the data folder.
        // One test below removes it and expects mission_write_new to fail.
        std::ifstream shipped(TW_SOURCE_DIR "/data/defs/basedefs.def", std::ios::binary);
        std::stringstream text;
        text << shipped.rdbuf();
        write_file("/defs/basedefs.def", text.str());
    }

    void TearDown() override
    {
        // A test that stopped early may leave an allocation failure armed; it is cleared first so
        // that it cannot strike during the release steps below.
        host_memory_fail_nth(0);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        (void)game_module_data_release();
        game_module_data_unload();
        // Checked only after the release and the unload, since the module data counts as live
        // blocks until then, and before the host is unbound.
        EXPECT_EQ(host_memory_live_blocks(), blocks) << "host memory left allocated";
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // open_mission and save take their path from this value, so it is set before either is called.
    // The assertion ends only this helper, not the test that calls it.
    void edit(const char* path) { ASSERT_TRUE(game_get_context()->set_value("edit_params", path)); }

    static std::string text_of(const def_pool_t& pool)
    {
        // The first call, without a buffer, only gives the length, which leaves out the
        // terminator. For a text of 5 characters the string gets 6 bytes for the second call and
        // is then cut back to 5.
        const i32 n = pool.write_to_mem(nullptr, 0);
        std::string s(static_cast<size_t>(n) + 1, '\0');
        (void)pool.write_to_mem(s.data(), n + 1);
        s.resize(static_cast<size_t>(n));
        return s;
    }

    // The file as the resource cache reads it (deciphered when enciphered), as text; "" when it
    // does not load.
    static std::string mapped_text(const char* path)
    {
        // The lock lives until the return, so the text is copied out of the pool while the item is
        // still held.
        res_lock_t file(path, 0xa00);
        return file.data ? text_of(*file.get<def_pool_t>()) : "";
    }

    bool enciphered(const std::string& path) const
    {
        const std::string bytes = read_file(path);
        return cipher_is_enciphered(bytes.data(), static_cast<u32>(bytes.size()));
    }

    // The plain text of an enciphered file under the default key; "" when it does not decipher.
    std::string deciphered(const std::string& path) const
    {
        const std::string bytes = read_file(path);
        // The text is copied by its stated length, not up to a zero byte, and before the buffer is
        // freed. The free is also reached with null when deciphering failed.
        cipher_buf_t* plain = decipher_buf(bytes.data(), static_cast<u32>(bytes.size()), nullptr);
        std::string text = plain ? std::string(plain->data, plain->length) : "";
        cipher_buf_free(plain);
        return text;
    }

    // Lists every entry in the folder, so a temporary file left by a save shows up as an extra
    // name. The order of a directory listing is unspecified; comparing the result with a list
    // works here because the tests expect one name at most.
    std::vector<std::string> missions() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(data_dir + "/missions"))
            out.push_back(e.path().filename().string());
        return out;
    }

    host_api_t table{};
    i64 blocks = 0;
};

// ---- Path -------------------------------------------------------------------------------------

struct mission_name_t {
    // Becomes part of the test's name in googletest, so it must be unique and hold only letters,
    // digits and underscores.
    const char* label;
    std::string name;
    std::string path;   // empty: refused
};
// The limit by example: "/missions/" has 10 characters and ".def" has 4, so a name of 49 gives 63,
// which with its terminator fills 64 bytes. A name of 50 gives 64 characters and is refused rather
// than cut.
const mission_name_t mission_names[] = {
    {"plain", "stag_hunt_2", "/missions/stag_hunt_2.def"},
    {"longest_that_fits", std::string(49, 'a'), "/missions/" + std::string(49, 'a') + ".def"},
    {"fifty_characters", std::string(50, 'b'), ""},
    {"empty", "", ""},
    {"leaves_the_folder", "../saves/bob", ""},
    {"blank", "a b", ""},
    {"dot", "a.b", ""},
    {"semicolon", "a;quit", ""},
};
class mission_path_test_t : public mission_file_test_t, public testing::WithParamInterface<mission_name_t> {};

TEST_P(mission_path_test_t, forms_the_path_or_refuses_it_with_a_message_and_nothing_written)
{
    const mission_name_t& c = GetParam();
    // Starts as "x" so that a refusal is seen to empty the buffer: the path expected for a refused
    // name is "", not the old content.
    char path[mission_path_size] = "x";
    EXPECT_EQ(mission_path(c.name.c_str(), path, sizeof path), !c.path.empty());
    EXPECT_EQ(std::string(path), c.path);
    EXPECT_LE(c.path.size(), 63u);
    eselecthdl_t chooser;
    screen_recorder_t recorder(&table);
    EXPECT_EQ(chooser.new_mission("demo_hunt", c.name.c_str()), !c.path.empty());
    if (c.path.empty()) {
        // The count spans both calls above, the direct mission_path and the one through the
        // chooser, hence two messages for one bad name.
        EXPECT_EQ(log_count_containing(msg_error, "Mission name '" + c.name + "' refused."), 2);
        EXPECT_TRUE(missions().empty());
        EXPECT_TRUE(recorder.commands.empty());
    } else {
        EXPECT_EQ(read_file(c.path), new_mission_text(c.name));
        // An accepted name leads to exactly one command, with the path in quotes, which hands the
        // new file to the editor.
        EXPECT_EQ(recorder.commands, std::vector<std::string>{"edit \"" + c.path + "\""});
    }
}
INSTANTIATE_TEST_SUITE_P(cases, mission_path_test_t, testing::ValuesIn(mission_names),
                         [](const auto& info) { return std::string(info.param.label); });

// The question is a translation: only its first "%s" takes the path, nothing in it is a format.
TEST(mission_replace_question_t, puts_the_path_once_and_keeps_every_other_character)
{
    struct row_t {
        const char* question;
        size_t size;
        const char* expected;
    };
    // The second row would go wrong if the question were used as a printf format: "%n" would write
    // through an argument that is not there and "%%" would shrink to "%". In the fourth, size 12
    // leaves 11 characters and the terminator: "Replace " takes 8, so 3 of the path remain, "/mi".
    const row_t rows[] = {
        {"Replace %s?", 64, "Replace /missions/m.def?"},
        {"%s and %s, %d%n %%", 64, "/missions/m.def and %s, %d%n %%"},
        {"no place for it", 64, "no place for it"},
        {"Replace %s?", 12, "Replace /mi"},
        {"", 64, ""},
    };
    for (const row_t& r : rows) {
        char out[64] = "x";
        mission_replace_question(r.question, "/missions/m.def", out, r.size);
        EXPECT_STREQ(out, r.expected) << r.question;
    }
    char untouched[4] = "abc";
    // With size 0 there is no room even for the terminator, so the buffer must stay untouched.
    mission_replace_question("Replace %s?", "/p", untouched, 0);
    EXPECT_STREQ(untouched, "abc");
}

// ---- New file ---------------------------------------------------------------------------------

TEST_F(mission_file_test_t, a_new_file_is_plain_with_general_and_the_eight_empty_sections_in_order)
{
    ASSERT_TRUE(mission_write_new("/missions/m.def", "demo_hunt", "m"));
    EXPECT_FALSE(enciphered("/missions/m.def"));
    EXPECT_EQ(read_file("/missions/m.def"), new_mission_text("m"));
    // Animals placed in it inherit their factors from the shipped base object.
    res_lock_t file("/missions/m.def", 0xa00);
    ASSERT_NE(file.data, nullptr);
    auto* pool = file.get<def_pool_t>();
    EXPECT_EQ(pool->find("ambient_animals"), nullptr);
    const f32 at[3] = {10.0f, 20.0f, 30.0f};
    const def_obj_t* deer = mission_new_record(pool, mission_kind_animal, at);
    ASSERT_NE(deer, nullptr);
    // The record itself holds only its position and orientation, as the animal row of record_cases
    // shows. These values can therefore come only through its base object, which proves that the
    // @extdefs line was followed on loading.
    EXPECT_FLOAT_EQ(deer->get_real("fact_hunter"), 1.6f);
    EXPECT_FLOAT_EQ(deer->get_real("val_stress"), 0.85f);
}

TEST_F(mission_file_test_t, an_existing_mission_is_neither_replaced_nor_edited_by_the_chooser)
{
    write_file("/missions/old.def", "general { area = \"hunt\" }\n");
    eselecthdl_t chooser;
    screen_recorder_t recorder(&table);
    // The name "old" meets the rules for a path, so the refusal comes from the file being there.
    // Its text differs from that of a new mission, so a replacement would show in the next check.
    EXPECT_FALSE(chooser.new_mission("demo_hunt", "old"));
    EXPECT_EQ(read_file("/missions/old.def"), "general { area = \"hunt\" }\n");
    EXPECT_TRUE(recorder.commands.empty());
}

TEST_F(mission_file_test_t, a_new_file_that_cannot_be_made_is_reported_and_leaves_nothing)
{
    // A folder under the file's name makes the opening fail even for a user whom file permissions
    // do not stop, such as root.
    std::filesystem::create_directories(data_dir + "/missions/folder.def");
    EXPECT_FALSE(mission_write_new("/missions/folder.def", "demo_hunt", "folder"));
    EXPECT_EQ(log_count(msg_error, "Error opening file '/missions/folder.def'. [Is a directory]"), 1);

    // A disk that fills while the text is written: the cut file is removed.
    std::filesystem::create_symlink("/dev/full", data_dir + "/missions/full.def");
    // On Linux /dev/full can be opened but every write to it fails with "No space left on device",
    // so this reaches the step after the opening.
    EXPECT_FALSE(mission_write_new("/missions/full.def", "demo_hunt", "full"));
    EXPECT_EQ(log_count(msg_error, "Cannot write file '/missions/full.def'. [No space left on device]"), 1);
    // Asks about the link itself; a check that follows links would look at the device, which
    // exists whatever happens to the link.
    EXPECT_FALSE(std::filesystem::is_symlink(data_dir + "/missions/full.def"));

    // Here the file can be written, but the definitions it names are gone. The call must still
    // fail and take the file away again. The reason in brackets is left open, so only the start of
    // the message is matched.
    std::filesystem::remove(data_dir + "/defs/basedefs.def");
    EXPECT_FALSE(mission_write_new("/missions/m.def", "demo_hunt", "m"));
    EXPECT_EQ(log_count_containing(msg_error, "Error opening file '/missions/m.def'. ["), 1);
    EXPECT_FALSE(file_exists("/missions/m.def"));
}

// ---- Sections ---------------------------------------------------------------------------------

TEST_F(mission_file_test_t, add_sections_adds_the_missing_ones_in_order_behind_those_present)
{
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from("trails { t { bond = \"-\" } }\ngear { rifles = \"+\" }\nextra { }\n", -1, "m.def"));
    const def_obj_t* gear = pool.find("gear");
    ASSERT_TRUE(emainhdl_t::add_sections(&pool));
    std::vector<std::string> names;
    for (i32 i = 0; i < pool.count(); ++i) names.push_back(pool.get(i)->get_name());
    // Nine sections are required: general and the eight empty ones. Two of them are present, so
    // seven are added behind the three objects already there, in the order of a new file. The
    // unknown "extra" keeps its place.
    EXPECT_EQ(names, (std::vector<std::string>{"trails", "gear", "extra", "general", "goals", "animals",
                                               "script_points", "start_positions", "containers", "checkpoints"}));
    // The same pointer as before: an object got from the pool earlier stays valid while sections
    // are added behind it.
    EXPECT_EQ(pool.find("gear"), gear);
    EXPECT_STREQ(gear->get_value("rifles"), "+");
    EXPECT_EQ(pool.find("trails")->count(), 1);
    const std::string once = text_of(pool);
    ASSERT_TRUE(emainhdl_t::add_sections(&pool));
    EXPECT_EQ(text_of(pool), once);
    EXPECT_EQ(pool.find("ambient_animals"), nullptr);
}

// ---- Records ----------------------------------------------------------------------------------

struct record_case_t {
    i32 kind;
    const char* section;
    const char* text;   // the section with one new record at (1, 2, 3)
};
// Each text is the whole pool, which was empty before the call, so the rows also show that a
// missing section is made on demand. That is how ambient_animals comes about, as add_sections does
// not make it. Keys with a default, radius and diameter, come before the position, and three of
// the kinds get no orientation.
const record_case_t record_cases[] = {
    {mission_kind_animal, "animals",
     "animals {\n    animal00 : /ai_type {\n        position = (1.0, 2.0, 3.0)\n        orientation = (0.0, 0.0, -1.0)\n    }\n}\n"},
    {mission_kind_script_point, "script_points",
     "script_points {\n    script_point00 {\n        radius = 1000.0\n        position = (1.0, 2.0, 3.0)\n"
     "        orientation = (0.0, 0.0, -1.0)\n    }\n}\n"},
    {mission_kind_start_position, "start_positions",
     "start_positions {\n    start_position00 {\n        position = (1.0, 2.0, 3.0)\n        orientation = (0.0, 0.0, -1.0)\n    }\n}\n"},
    {mission_kind_container, "containers",
     "containers {\n    container00 {\n        position = (1.0, 2.0, 3.0)\n        orientation = (0.0, 0.0, -1.0)\n    }\n}\n"},
    {mission_kind_trail, "trails", "trails {\n    trail00 {\n        position = (1.0, 2.0, 3.0)\n    }\n}\n"},
    {mission_kind_checkpoint, "checkpoints",
     "checkpoints {\n    checkpoint00 {\n        diameter = 500.0\n        position = (1.0, 2.0, 3.0)\n    }\n}\n"},
    {mission_kind_ambient_animal, "ambient_animals",
     "ambient_animals {\n    ambient_animal00 {\n        position = (1.0, 2.0, 3.0)\n    }\n}\n"},
};

TEST_F(mission_file_test_t, each_kind_makes_its_record_with_its_keys_of_creation)
{
    for (const record_case_t& c : record_cases) {
        SCOPED_TRACE(c.section);
        def_pool_t pool;
        const f32 at[3] = {1.0f, 2.0f, 3.0f};
        const def_obj_t* record = mission_new_record(&pool, c.kind, at);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(text_of(pool), c.text);
    }
    def_pool_t pool;
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    // One kind within the range that has no record, and the values just below and just past the
    // range.
    for (const i32 kind : {mission_kind_area_start, -1, mission_kind_count}) {
        EXPECT_EQ(mission_new_record(&pool, kind, at), nullptr);
        EXPECT_EQ(log_count(msg_error, "[mission_file] no record is made for object kind " + std::to_string(kind)), 1);
    }
    // A refused kind must not leave an empty section behind either.
    EXPECT_EQ(pool.count(), 0);
}

TEST_F(mission_file_test_t, a_new_record_takes_the_lowest_free_index)
{
    def_pool_t pool;
    // Index 00 and 02 are taken, so the first new record fills the gap at 01 and the second goes
    // on to 03. trail00 has another stem and does not count. The section ends with 3 + 2 = 5
    // records.
    ASSERT_TRUE(pool.read_from("checkpoints { checkpoint00 { } checkpoint02 { } trail00 { } }\n", -1, "m.def"));
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    const def_obj_t* first = mission_new_record(&pool, mission_kind_checkpoint, at);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->get_name(), "checkpoint01");
    const def_obj_t* next = mission_new_record(&pool, mission_kind_checkpoint, at);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->get_name(), "checkpoint03");
    EXPECT_EQ(pool.find("checkpoints")->count(), 5);
}

TEST_F(mission_file_test_t, a_mission_holds_at_most_one_start_position)
{
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from("start_positions { start_position03 { } by_hand { } }\n", -1, "m.def"));
    const f32 first[3] = {1.0f, 0.0f, 0.0f};
    const f32 second[3] = {2.0f, 0.0f, 0.0f};
    // Only tested for null: the next call clears the section, so this record must not be used
    // after it.
    ASSERT_NE(mission_new_record(&pool, mission_kind_start_position, first), nullptr);
    const def_obj_t* placed = mission_new_record(&pool, mission_kind_start_position, second);
    ASSERT_NE(placed, nullptr);
    const def_obj_t* section = pool.find("start_positions");
    ASSERT_EQ(section->count(), 1);
    EXPECT_EQ(section->get(0), placed);
    // The index is 00 although start_position03 was there at the start, because the old records,
    // by_hand included, go before the new one is named.
    EXPECT_STREQ(placed->get_name(), "start_position00");
    f32 at[3] = {};
    ASSERT_TRUE(placed->get_point("position", at));
    EXPECT_EQ(at[0], 2.0f);
}

TEST_F(mission_file_test_t, a_record_the_host_has_no_memory_for_leaves_the_section_as_it_was)
{
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    // Runs the body again and again with a different allocation failing, until it returns true.
    // The pool is made inside the body so that no run starts with the remains of the one before.
    const i64 made = fail_each_allocation({}, [&] {
        def_pool_t pool;
        if (!mission_add_sections(&pool)) return false;
        const std::string before = text_of(pool);
        if (!mission_new_record(&pool, mission_kind_script_point, at)) {
            EXPECT_EQ(text_of(pool), before);
            return false;
        }
        return true;
    });
    // Guards against an empty pass: with no failed allocation the comparison above would not have
    // run.
    EXPECT_GT(made, 0);
}

// ---- Saving -----------------------------------------------------------------------------------

TEST_F(mission_file_test_t, each_save_enciphers_the_plain_text_once_and_the_cache_reads_it_back)
{
    eselecthdl_t chooser;
    ASSERT_TRUE(chooser.new_mission("demo_hunt", "m"));
    edit("/missions/m.def");
    std::string saved;
    {
        // The inner scope ends this editor before the file is read back through the cache.
        emainhdl_t editor;
        ASSERT_TRUE(editor.open_mission());
        const f32 at[3] = {5.0f, 0.0f, 5.0f};
        ASSERT_NE(editor.new_record(mission_kind_checkpoint, at), nullptr);
        ASSERT_TRUE(editor.save());
        EXPECT_TRUE(enciphered("/missions/m.def"));
        // Deciphered once and equal to the plain text. The second save starts from a file that is
        // already enciphered, and the same check there would fail if a layer had been added on
        // top.
        const std::string first = deciphered("/missions/m.def");
        EXPECT_EQ(first, text_of(*editor.mission));
        ASSERT_NE(editor.new_record(mission_kind_trail, at), nullptr);
        ASSERT_TRUE(editor.save());
        EXPECT_TRUE(enciphered("/missions/m.def"));
        saved = deciphered("/missions/m.def");
        EXPECT_EQ(saved, text_of(*editor.mission));
        EXPECT_NE(saved, first);
        // rfind with position 0 tests only the start of the text. The @extdefs line must survive
        // as a line and not be replaced by the objects it brings in.
        EXPECT_EQ(saved.rfind("@extdefs \"/defs/basedefs.def\"\ngeneral {\n", 0), 0u) << saved;
    }
    EXPECT_EQ(missions(), std::vector<std::string>{"m.def"});
    EXPECT_EQ(mapped_text("/missions/m.def"), saved);

    // Saved again with no mission open: the file as the cache reads it, enciphered once more.
    emainhdl_t editor;
    // open_mission is not called on this editor; the path still comes from the value set by edit.
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(deciphered("/missions/m.def"), saved);
    EXPECT_EQ(mapped_text("/missions/m.def"), saved);
}

// A save that fails at one of its steps: reported, the previous file as it was, nothing left
// beside it, and the edited mission still in memory.
struct failing_save_t {
    const char* name;
    const char* blocker;     // what the test puts in the way, below "/missions"
    bool full_disk;          // blocker is a link to a device that takes no byte
    const char* message;
};
// The blockers follow the steps of a save: the plain text goes to m.def.new, then the cipher works
// through m.def.new.tmp. A folder at the first name stops the opening, a link to /dev/full lets it
// open but stops the writing, and a folder at the second name stops only the cipher. The messages
// name the mission, not the temporary file.
const failing_save_t failing_saves[] = {
    {"file_cannot_be_made", "m.def.new", false, "Cannot open file '/missions/m.def' for writing. [Is a directory]"},
    {"disk_full_midway", "m.def.new", true, "Cannot write file '/missions/m.def'. [No space left on device]"},
    {"cipher_cannot_write", "m.def.new.tmp", false, "Cannot encipher file '/missions/m.def'. [cipher failed]"},
};
class mission_failing_save_t : public mission_file_test_t, public testing::WithParamInterface<failing_save_t> {};

TEST_P(mission_failing_save_t, keeps_the_previous_file_and_reports)
{
    const failing_save_t& c = GetParam();
    ASSERT_TRUE(mission_write_new("/missions/m.def", "demo_hunt", "m"));
    edit("/missions/m.def");
    emainhdl_t editor;
    ASSERT_TRUE(editor.open_mission());
    ASSERT_TRUE(editor.save());
    // Taken after a good save, so the file to be kept is an enciphered one that differs from the
    // text mission_write_new made.
    const std::string before = read_file("/missions/m.def");
    const f32 at[3] = {1.0f, 2.0f, 3.0f};
    ASSERT_NE(editor.new_record(mission_kind_animal, at), nullptr);
    const std::string blocker = data_dir + "/missions/" + c.blocker;
    if (c.full_disk) std::filesystem::create_symlink("/dev/full", blocker);
    else std::filesystem::create_directories(blocker);

    EXPECT_FALSE(editor.save());
    EXPECT_EQ(log_count(msg_error, c.message), 1);
    EXPECT_EQ(read_file("/missions/m.def"), before);
    // Finds animal00 by stem and index: the record placed before the failed save is still in the
    // open mission, so the next save can write it.
    EXPECT_NE(editor.mission->find("animals.animal", 0), nullptr);
    // The folders are the test's own and are removed here. The link is left alone on purpose: the
    // save must have removed it as its own unfinished file, and symlink_status sees the link
    // without following it.
    if (!c.full_disk) std::filesystem::remove(blocker);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(blocker)));
    EXPECT_EQ(missions(), std::vector<std::string>{"m.def"});

    // With the way clear the next save goes through.
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(deciphered("/missions/m.def"), text_of(*editor.mission));
}
INSTANTIATE_TEST_SUITE_P(cases, mission_failing_save_t, testing::ValuesIn(failing_saves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(mission_file_test_t, a_save_the_host_has_no_memory_for_keeps_the_previous_file)
{
    ASSERT_TRUE(mission_write_new("/missions/m.def", "demo_hunt", "m"));
    edit("/missions/m.def");
    emainhdl_t editor;
    ASSERT_TRUE(editor.open_mission());
    ASSERT_TRUE(editor.save());
    const std::string before = read_file("/missions/m.def");
    const f32 at[3] = {1.0f, 2.0f, 3.0f};
    ASSERT_NE(editor.new_record(mission_kind_trail, at), nullptr);
    // The first function puts the previous file back before a run. The editor is shared by the
    // runs, so a failed save must also leave its mission fit to be saved again.
    const i64 made = fail_each_allocation(
        [&] { write_file("/missions/m.def", before); },
        [&] {
            const bool ok = editor.save();
            if (!ok) { EXPECT_EQ(read_file("/missions/m.def"), before); }
            // Checked for failed and successful runs alike: neither may leave a temporary file
            // beside the mission.
            EXPECT_EQ(missions(), std::vector<std::string>{"m.def"});
            return ok;
        },
        sweep_own_error);
    EXPECT_GT(made, 0);
}

TEST_F(mission_file_test_t, opening_an_older_mission_adds_its_missing_sections_and_the_save_keeps_them)
{
    const std::string old_text = "trails { t { bond = \"-\" } }\ngeneral { area = \"hunt\" }\n";
    write_file("/missions/old.def", old_text);
    edit("/missions/old.def");
    emainhdl_t editor;
    ASSERT_TRUE(editor.open_mission());
    ASSERT_TRUE(editor.open_mission());   // already open: the same pool
    // Opening adds the sections in memory only; the file on disk changes with the save.
    EXPECT_EQ(read_file("/missions/old.def"), old_text);
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    const def_obj_t* trail = editor.new_record(mission_kind_trail, at);
    ASSERT_NE(trail, nullptr);
    // The older record is named "t", which takes no index, so the new one starts at 00. Both are
    // counted in the last check.
    EXPECT_STREQ(trail->get_name(), "trail00");
    ASSERT_TRUE(editor.save());
    editor.close_mission();
    def_pool_t back;
    ASSERT_TRUE(back.read_from(mapped_text("/missions/old.def").c_str(), -1, "old.def"));
    std::vector<std::string> names;
    for (i32 i = 0; i < back.count(); ++i) names.push_back(back.get(i)->get_name());
    // The two sections present keep their order, trails before general, and the seven missing ones
    // follow, nine in all.
    EXPECT_EQ(names, (std::vector<std::string>{"trails", "general", "goals", "gear", "animals", "script_points",
                                               "start_positions", "containers", "checkpoints"}));
    EXPECT_EQ(back.find("trails")->count(), 2);
}

TEST_F(mission_file_test_t, without_an_edited_mission_nothing_is_opened_made_or_saved)
{
    // No edit call comes first, so there is no path to open or save. The save and the new record
    // each report that once.
    emainhdl_t editor;
    EXPECT_FALSE(editor.open_mission());
    EXPECT_FALSE(editor.save());
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(editor.new_record(mission_kind_trail, at), nullptr);
    EXPECT_EQ(log_count(msg_error, "[emainhdl_t::save] no mission is being edited"), 1);
    EXPECT_EQ(log_count(msg_error, "[emainhdl_t::new_record] no mission is open"), 1);
    // Now a path is set but has no file behind it. The opening reports this and must not create
    // the file.
    edit("/missions/none.def");
    EXPECT_FALSE(editor.open_mission());
    EXPECT_EQ(log_count(msg_error, "[emainhdl_t::open_mission] cannot read mission /missions/none.def"), 1);
    EXPECT_FALSE(file_exists("/missions/none.def"));
}

}  // namespace
