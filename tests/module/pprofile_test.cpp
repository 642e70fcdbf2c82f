// The hunter profile against the running host: defaults, the enciphered file through save and
// load, the key setting, file names that must stay in "/saves", failing saves, the start-up
// choice with damaged files, and the medal texts.
#include "module/pprofile.h"

#include <dirent.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "module/save_file.h"
#include "module/sprofile.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/cipher.h"

namespace {

int open_descriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

class pprofile_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        std::filesystem::create_directories(data_dir + "/saves");
        descriptors = open_descriptors();
        blocks = host_memory_live_blocks();
    }

    void TearDown() override
    {
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        EXPECT_EQ(open_descriptors(), descriptors) << "file handles left open";
        EXPECT_EQ(host_memory_live_blocks(), blocks) << "host memory left allocated";
        host_memory_fail_nth(0);
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // The file as the game writes it: the text enciphered under a key number.
    void write_enciphered(const std::string& path, const std::string& text, i32 key_number = 1)
    {
        cipher_key_t* key = cipher_key_gen(key_number);
        cipher_buf_t* sealed = cipher_buf(text.data(), static_cast<u32>(text.size()), key);
        cipher_key_free(key);
        write_file(path, std::string(sealed->data, sealed->length));
        cipher_buf_free(sealed);
    }

    // The plain text of an enciphered file, "" when it does not decipher under the key.
    std::string deciphered(const std::string& path, i32 key_number = 1)
    {
        const std::string bytes = read_file(path);
        cipher_key_t* key = cipher_key_gen(key_number);
        cipher_buf_t* plain = decipher_buf(bytes.data(), static_cast<u32>(bytes.size()), key);
        cipher_key_free(key);
        std::string text = plain ? std::string(plain->data, plain->length) : "";
        cipher_buf_free(plain);
        return text;
    }

    // Every file below the data folder, as virtual paths.
    std::vector<std::string> all_files() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data_dir))
            if (e.is_regular_file()) out.push_back(e.path().string().substr(data_dir.size()));
        return out;
    }

    static std::string text_of(const def_pool_t& pool)
    {
        const i32 n = pool.write_to_mem(nullptr, 0);
        std::string s(static_cast<size_t>(n) + 1, '\0');
        (void)pool.write_to_mem(s.data(), n + 1);
        s.resize(static_cast<size_t>(n));
        return s;
    }

    int descriptors = 0;
    i64 blocks = 0;
};

TEST_F(pprofile_test_t, defaults_hold_the_hunter_and_the_88_free_hunt_pairs)
{
    pprofile_t p;
    EXPECT_STREQ(p.file_name, "");
    def_obj_t* hunter = p.get_hunter();
    ASSERT_NE(hunter, nullptr);
    EXPECT_STREQ(hunter->get_value("name"), "@@g_pp_unnamed@@");
    EXPECT_STREQ(hunter->get_value("icon"),
                 "<img src=/materials/ui/hunter_portrait.mat xscale=stretch yscale=stretch color=ffffffff>");
    EXPECT_TRUE(std::regex_match(hunter->get_value("created_on"),
                                 std::regex("[01][0-9]/[0-3][0-9]/[0-9]{4}  [01][0-9]:[0-5][0-9] (AM|PM)")));
    EXPECT_EQ(hunter->keys.size(), 3u);

    const def_obj_t* free_hunt = p.data.find("free_hunt");
    ASSERT_NE(free_hunt, nullptr);
    ASSERT_EQ(free_hunt->keys.size(), 88u);   // 4 areas x 15, maine 13, zambia 11, 4 gear keys
    struct pair_t { size_t at; const char* key; const char* value; };
    const pair_t pairs[] = {
        {0, "alberta_last_density00", "2"},   {6, "alberta_last_slot00", "0"},
        {9, "alberta_last_slot03", "4"},      {12, "alberta_last_start_position", "0"},
        {13, "alberta_last_time", "3"},       {14, "alberta_last_weather", "0"},
        {30, "maine_last_density00", "2"},    {39, "maine_last_slot04", "9"},
        {73, "zambia_last_density00", "2"},   {80, "zambia_last_slot03", "8"},
        {84, "weapon00", "30-06_bolt"},       {85, "item00", "rf_binocs"},
        {86, "item01", "map"},                {87, "item02", "atv"},
    };
    for (const pair_t& e : pairs) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(free_hunt->keys[e.at].name, e.key);
        EXPECT_EQ(free_hunt->keys[e.at].value, e.value);
    }
}

TEST_F(pprofile_test_t, save_and_load_keep_values_of_every_kind)
{
    pprofile_t p;
    ASSERT_TRUE(p.set_file_name("ann", true));
    def_obj_t* hunter = p.get_hunter();
    hunter->set_value("name", "Ann \"Deadeye\" \xc3\x85sa\nline two\\");
    hunter->set_int("total_shots", -17);
    hunter->set_real("accuracy", 0.625f);
    hunter->set_bool("bulletcam_tipped", true);
    const f32 cpos[3] = {1.5f, -2.0f, 300.25f};
    p.get_object("editor")->set_point("last_cpos", cpos);
    const f32 lim[4] = {0, 1024, -8, 2048};
    p.get_object("editor")->set_rect("map_lim", lim);
    const char raw[] = {'\0', '\xff', 'a', '\0', '\x10'};
    p.get_object("minigames")->set_binary("blob", raw, sizeof raw);
    def_obj_t* trophies = p.get_object("temp_trophies");
    def_obj_t* trophy = def_pool_t::new_object("trophy", 0);
    trophy->set_value("species", "deer");
    ASSERT_TRUE(trophies->add_object(trophy));
    p.get_object("challenges")->set_int("tier_award", 2, 0);
    ASSERT_TRUE(p.gear.add_object(def_pool_t::new_object("30-06_bolt")));
    const std::string before = text_of(p.data);

    ASSERT_TRUE(p.save());
    const std::string bytes = read_file("/saves/ann.def");
    EXPECT_EQ(bytes.substr(0, 4), "\x89TWC");                // enciphered, not in the clear
    EXPECT_EQ(bytes.find("Deadeye"), std::string::npos);
    EXPECT_FALSE(file_exists("/saves/ann.def.tmp"));

    pprofile_t q;
    ASSERT_TRUE(q.set_file_name("ann.def", false));
    ASSERT_TRUE(q.load());
    EXPECT_EQ(text_of(q.data), before);                       // the whole tree, byte for byte
    EXPECT_STREQ(q.get_hunter()->get_value("name"), "Ann \"Deadeye\" \xc3\x85sa\nline two\\");
    EXPECT_EQ(q.get_hunter()->get_int("total_shots"), -17);
    EXPECT_EQ(q.get_hunter()->get_real("accuracy"), 0.625f);
    EXPECT_TRUE(q.get_hunter()->get_bool("bulletcam_tipped"));
    f32 point[3] = {};
    ASSERT_TRUE(q.data.find("editor")->get_point("last_cpos", point));
    EXPECT_EQ(point[2], 300.25f);
    u32 size = 0;
    const u8* blob = q.data.find("minigames")->get_binary("blob", &size);
    ASSERT_EQ(size, sizeof raw);
    EXPECT_EQ(std::memcmp(blob, raw, sizeof raw), 0);
    EXPECT_EQ(q.tier_award(0), 2);
    EXPECT_EQ(q.gear.count(), 0);                             // the gear is not part of the file
}

// The key is the game's constant: files written so far read, and nothing the console is given
// (a number beyond 32 bits, another number) changes the key a file is written or read under.
TEST_F(pprofile_test_t, the_save_key_is_the_games_own_whatever_the_console_is_given)
{
    write_enciphered("/saves/old.def", "hunter { name = \"Old\" }\n", cipher_default_key_number);
    write_enciphered("/saves/scores.def", "mini_game03 { }\n", cipher_default_key_number);
    for (const char* line : {"set g_save_key 99999999999999999999", "set g_save_key 7"}) {
        SCOPED_TRACE(line);
        exec(line);
        pprofile_t p;
        ASSERT_TRUE(p.set_file_name("old.def", false));
        ASSERT_TRUE(p.load());
        EXPECT_STREQ(p.get_hunter()->get_value("name"), "Old");
        ASSERT_TRUE(p.set_file_name("new", true));
        ASSERT_TRUE(p.save());
        EXPECT_NE(deciphered("/saves/new.def", cipher_default_key_number), "");
        ASSERT_TRUE(p.load());
        sprofile_t scores;
        EXPECT_TRUE(scores.load());
        EXPECT_TRUE(scores.save());
        EXPECT_NE(deciphered("/saves/scores.def", cipher_default_key_number).find("mini_game03"), std::string::npos);
        EXPECT_EQ(tw_cvar_get("g_save_key"), nullptr);   // no setting holds a key
    }
    EXPECT_FALSE(file_exists("/saves/old.def.bad"));
    EXPECT_FALSE(file_exists("/saves/scores.def.bad"));
}

struct name_case_t {
    const char* name;
    const char* text;   // the profile name tried
    bool with_ext;
};
const name_case_t refused_names[] = {
    {"parent", "../escape", true},
    {"parent_only", "..", false},
    {"inside_dots", "a..b", true},
    {"slash", "sub/hunter", true},
    {"backslash", "sub\\hunter", true},
    {"absolute", "/etc/passwd", false},
    {"hidden", ".hunter", true},
    {"drive", "C:hunter", true},
};
class pprofile_name_t : public pprofile_test_t, public testing::WithParamInterface<name_case_t> {};

TEST_P(pprofile_name_t, a_name_that_leaves_the_folder_is_refused_and_nothing_is_written)
{
    const name_case_t& c = GetParam();
    pprofile_t p;
    ASSERT_TRUE(p.set_file_name("bob", true));
    EXPECT_FALSE(p.set_file_name(c.text, c.with_ext));
    EXPECT_EQ(log_count(msg_error, std::string("[pprofile_t] refusing profile name \"") + c.text +
                                       "\" (not a plain file name)"),
              1);
    EXPECT_STREQ(p.file_name, "");   // not the previous name: that file must not take this hunter
    EXPECT_FALSE(p.save());
    EXPECT_FALSE(p.load());
    EXPECT_TRUE(all_files().empty());
}
INSTANTIATE_TEST_SUITE_P(cases, pprofile_name_t, testing::ValuesIn(refused_names),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(pprofile_test_t, plain_names_become_files_in_saves)
{
    struct row_t { const char* name; bool with_ext; const char* file; };
    const std::string longest(59, 'x');          // with ".def": 63 characters, the most that fit
    const std::string longest_file = longest + ".def";
    const std::string longest_plain(63, 'y');
    const row_t rows[] = {
        {"bob", true, "bob.def"},
        {"Hunter_1.def", false, "Hunter_1.def"},
        {"ann smith", true, "ann smith.def"},
        {longest.c_str(), true, longest_file.c_str()},
        {longest_plain.c_str(), false, longest_plain.c_str()},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.file);
        pprofile_t p;
        ASSERT_TRUE(p.set_file_name(r.name, r.with_ext));
        EXPECT_STREQ(p.file_name, r.file);
        char path[128];
        ASSERT_TRUE(p.get_path(path, sizeof path));
        EXPECT_EQ(std::string(path), std::string("/saves/") + r.file);
        ASSERT_TRUE(p.save());
        EXPECT_TRUE(file_exists(std::string("/saves/") + r.file));
    }
}

// A name is never cut to fit the 63 characters of a file name: two long names would share one
// file (loading one hunter gives the other's data), and a cut ".def" is a file the start-up
// choice never looks for. Names of 60 to 63 characters fit only without the extension.
TEST_F(pprofile_test_t, a_name_whose_file_name_would_not_fit_is_refused)
{
    struct row_t { const char* name; size_t length; bool with_ext; };
    const row_t rows[] = {
        {"60_with_extension", 60, true},
        {"63_with_extension", 63, true},
        {"64_without_extension", 64, false},
        {"70_with_extension", 70, true},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string name = std::string(r.length - 1, 'h') + "1";
        pprofile_t p;
        ASSERT_TRUE(p.set_file_name("bob", true));
        EXPECT_FALSE(p.set_file_name(name.c_str(), r.with_ext));
        EXPECT_EQ(log_count(msg_error, "[pprofile_t] refusing profile name \"" + name +
                                           "\" (its file name would be longer than 63 characters)"),
                  1);
        EXPECT_STREQ(p.file_name, "");
        EXPECT_FALSE(p.save());
    }
    // Two hunters whose names differ only after the 63rd character never share a file.
    pprofile_t first;
    EXPECT_FALSE(first.set_file_name((std::string(63, 'h') + "1").c_str(), false));
    pprofile_t second;
    EXPECT_FALSE(second.set_file_name((std::string(63, 'h') + "2").c_str(), false));
    EXPECT_TRUE(all_files().empty());
}

// The score file shares "/saves" with the profiles: a hunter named "scores" must not take it over,
// nor may the start-up choice overwrite it with a new hunter.
TEST_F(pprofile_test_t, a_profile_never_takes_the_score_files_name)
{
    write_enciphered("/saves/scores.def", "mini_game { score = \"x\" }\n");
    const std::string scores = read_file("/saves/scores.def");
    struct row_t { const char* case_name; const char* name; bool with_ext; const char* file; };
    const row_t rows[] = {
        {"named_scores", "scores", true, "scores.def"},
        {"file_name_given", "scores.def", false, "scores.def"},
        {"other_case", "Scores", true, "Scores.def"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.case_name);
        pprofile_t p;
        EXPECT_FALSE(p.set_file_name(r.name, r.with_ext));
        EXPECT_EQ(log_count(msg_error, std::string("[pprofile_t] refusing profile name \"") + r.name +
                                           "\" (" + r.file + " is the score file)"),
                  1);
        EXPECT_STREQ(p.file_name, "");
        EXPECT_FALSE(p.save());
    }
    pprofile_t start;   // g_last_profile "scores": the second name tried would be the score file's
    EXPECT_TRUE(start.open_at_start("scores"));
    EXPECT_STREQ(start.file_name, "unnamed.def");   // the default name instead, with a warning
    EXPECT_EQ(log_count(msg_warning, "[pprofile_t] cannot use the last profile name \"scores\" (scores.def is the "
                                     "score file); using \"unnamed\""),
              1);
    EXPECT_EQ(read_file("/saves/scores.def"), scores);
    EXPECT_EQ(all_files().size(), 2u);
}

TEST_F(pprofile_test_t, a_profile_without_a_file_name_is_never_written_or_read)
{
    pprofile_t p;
    EXPECT_FALSE(p.save());
    EXPECT_EQ(p.load_status(), save_read_t::missing);
    char path[64] = "x";
    EXPECT_FALSE(p.get_path(path, sizeof path));
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(all_files().empty());
    EXPECT_EQ(log_count(msg_error, "[pprofile_t] cannot save  (not a plain file name)"), 0);
}

// A failing save at each of its steps: the previous file stays as it was.
struct failing_save_t {
    const char* name;
    i32 fail_nth;          // host allocation that fails (0: none)
    bool temp_is_folder;   // "<path>.tmp" is a folder, so the temporary file cannot be made
    const char* reason;
};
const failing_save_t failing_saves[] = {
    {"no_memory_for_the_text", 1, false, "out of memory"},
    {"no_memory_for_the_key", 2, false, "out of memory"},
    {"no_memory_for_the_cipher", 3, false, "out of memory"},
    {"temporary_file_cannot_be_made", 0, true, "Is a directory"},
};
class pprofile_failing_save_t : public pprofile_test_t, public testing::WithParamInterface<failing_save_t> {};

TEST_P(pprofile_failing_save_t, leaves_the_previous_file_whole_and_answers_false)
{
    const failing_save_t& c = GetParam();
    pprofile_t p;
    ASSERT_TRUE(p.set_file_name("bob", true));
    p.get_hunter()->set_value("name", "Bob");
    ASSERT_TRUE(p.save());
    const std::string before = read_file("/saves/bob.def");
    p.get_hunter()->set_value("name", "Robert");
    if (c.temp_is_folder) std::filesystem::create_directories(data_dir + "/saves/bob.def.tmp");
    host_memory_fail_nth(c.fail_nth);
    EXPECT_FALSE(p.save());
    host_memory_fail_nth(0);
    EXPECT_EQ(log_count(msg_error, std::string("[pprofile_t] cannot save /saves/bob.def (") + c.reason + ")"), 1);
    EXPECT_EQ(read_file("/saves/bob.def"), before);
    EXPECT_EQ(std::filesystem::is_regular_file(data_dir + "/saves/bob.def.tmp"), false);
    pprofile_t back;
    ASSERT_TRUE(back.set_file_name("bob.def", false));
    ASSERT_TRUE(back.load());
    EXPECT_STREQ(back.get_hunter()->get_value("name"), "Bob");
}
INSTANTIATE_TEST_SUITE_P(cases, pprofile_failing_save_t, testing::ValuesIn(failing_saves),
                         [](const auto& info) { return std::string(info.param.name); });

// What start-up finds in "/saves" for g_last_profile "unnamed".
struct start_case_t {
    const char* name;
    const char* file;      // "/saves/unnamed.def" before start-up; null: none
    bool enciphered;       // file is enciphered under the default key
    const char* read_error;   // error of the read, or null
};
const start_case_t start_cases[] = {
    {"no_file", nullptr, false, nullptr},
    {"damaged_bytes", "\x89TWC garbage that is no block", false,
     "[pprofile_t] cannot read /saves/unnamed.def (not enciphered under the save key, or damaged)"},
    {"plain_text", "hunter { name = \"Plain\" }\n", false,
     "[pprofile_t] cannot read /saves/unnamed.def (not enciphered under the save key, or damaged)"},
    {"not_definition_text", "hunter { name = ", true,
     "[pprofile_t] cannot read /saves/unnamed.def (not definition text)"},
    {"no_hunter", "mini_game00 { }\n", true, nullptr},
};
class pprofile_start_t : public pprofile_test_t, public testing::WithParamInterface<start_case_t> {};

TEST_P(pprofile_start_t, an_unreadable_profile_is_kept_as_bad_before_the_defaults_are_saved)
{
    const start_case_t& c = GetParam();
    if (c.file && c.enciphered) write_enciphered("/saves/unnamed.def", c.file);
    else if (c.file) write_file("/saves/unnamed.def", c.file);
    const std::string original = read_file("/saves/unnamed.def");

    pprofile_t p;
    EXPECT_TRUE(p.open_at_start("unnamed"));
    EXPECT_STREQ(p.file_name, "unnamed.def");
    EXPECT_STREQ(p.get_hunter()->get_value("name"), "@@g_pp_unnamed@@");
    pprofile_t back;   // the defaults were saved and read again
    ASSERT_TRUE(back.set_file_name("unnamed.def", false));
    EXPECT_TRUE(back.load());
    if (c.read_error) { EXPECT_EQ(log_count(msg_error, c.read_error), 1); }
    if (!c.file) {
        EXPECT_FALSE(file_exists("/saves/unnamed.def.bad"));
        return;
    }
    EXPECT_EQ(read_file("/saves/unnamed.def.bad"), original);
    EXPECT_EQ(log_count(msg_warning, "[pprofile_t] /saves/unnamed.def cannot be read; kept as /saves/unnamed.def.bad, "
                                     "starting from the defaults"),
              1);
}
INSTANTIATE_TEST_SUITE_P(cases, pprofile_start_t, testing::ValuesIn(start_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged file is kept beside the copies kept before it, none of them overwritten (a copy of
// the same bytes is kept once), and the defaults take the damaged file's own name: with
// g_last_profile "Ann.def", as the game stores it, that is "Ann.def", never "Ann.def.def".
TEST_F(pprofile_test_t, a_damaged_profile_is_kept_beside_earlier_copies_under_the_name_it_had)
{
    write_file("/saves/Ann.def.bad", "kept before");
    struct row_t { const char* name; const char* damaged; const char* kept_as; };
    const row_t rows[] = {
        {"beside_the_older_copy", "damaged once", "/saves/Ann.def.bad2"},
        {"beside_both", "damaged twice", "/saves/Ann.def.bad3"},
        {"the_same_bytes_are_kept_once", "damaged once", "/saves/Ann.def.bad2"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        write_file("/saves/Ann.def", r.damaged);
        pprofile_t p;
        EXPECT_TRUE(p.open_at_start("Ann.def"));
        EXPECT_STREQ(p.file_name, "Ann.def");
        EXPECT_EQ(log_count(msg_warning, std::string("[pprofile_t] /saves/Ann.def cannot be read; kept as ") +
                                             r.kept_as + ", starting from the defaults"),
                  1);
        EXPECT_EQ(read_file(r.kept_as), r.damaged);
        pprofile_t back;   // the defaults went to the hunter's own file
        ASSERT_TRUE(back.set_file_name("Ann.def", false));
        EXPECT_TRUE(back.load());
        host_messages_reset();
    }
    EXPECT_EQ(read_file("/saves/Ann.def.bad"), "kept before");
    EXPECT_EQ(read_file("/saves/Ann.def.bad2"), "damaged once");
    EXPECT_EQ(read_file("/saves/Ann.def.bad3"), "damaged twice");
    EXPECT_FALSE(file_exists("/saves/Ann.def.def"));
    EXPECT_EQ(all_files().size(), 4u);
}

TEST_F(pprofile_test_t, start_up_loads_the_last_profile_as_it_is)
{
    write_enciphered("/saves/bob.def", "hunter { name = \"Bob\" }\n");
    const std::string original = read_file("/saves/bob.def");
    pprofile_t p;
    EXPECT_TRUE(p.open_at_start("bob.def"));
    EXPECT_STREQ(p.file_name, "bob.def");
    EXPECT_STREQ(p.get_hunter()->get_value("name"), "Bob");
    EXPECT_EQ(read_file("/saves/bob.def"), original);
    EXPECT_EQ(all_files().size(), 1u);
}

// A damaged profile that cannot be kept (the copy cannot be made, or every kept name is taken)
// stays as it is, and nothing is saved over it.
TEST_F(pprofile_test_t, a_damaged_profile_that_cannot_be_kept_is_not_overwritten)
{
    struct row_t { const char* name; const char* error; };
    const row_t rows[] = {
        {"the_copy_cannot_be_made", "[pprofile_t] cannot keep /saves/unnamed.def as /saves/unnamed.def.bad (Is a directory)"},
        {"every_kept_name_is_taken", "[pprofile_t] cannot keep /saves/unnamed.def (99 kept copies are there already)"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(data_dir + "/saves");
        write_file("/saves/unnamed.def", "damaged");
        if (r.name == rows[0].name) {
            std::filesystem::create_directories(data_dir + "/saves/unnamed.def.bad.tmp");
        } else {
            write_file("/saves/unnamed.def.bad", "kept 1");
            for (int n = 2; n <= save_kept_max; ++n)
                write_file("/saves/unnamed.def.bad" + std::to_string(n), "kept " + std::to_string(n));
        }
        pprofile_t p;
        EXPECT_FALSE(p.open_at_start("unnamed"));
        EXPECT_EQ(log_count(msg_error, r.error), 1);
        EXPECT_STREQ(p.file_name, "");
        EXPECT_FALSE(p.save());
        EXPECT_EQ(read_file("/saves/unnamed.def"), "damaged");
        ASSERT_NE(p.get_hunter(), nullptr);   // running on the defaults
    }
    EXPECT_EQ(read_file("/saves/unnamed.def.bad50"), "kept 50");
}

// Every host allocation of the start-up read failing in turn: a read that runs out of memory
// is refused, never taken for damage, so the file stays byte for byte, no ".bad" copy is made
// and nothing is saved over it for the rest of the session.
TEST_F(pprofile_test_t, a_start_up_read_out_of_memory_keeps_every_file_as_it_is)
{
    std::string text = "hunter { name = \"Bob\" total_shots = 12 }\n";
    for (int i = 0; i < 20; ++i) text += "trophy" + std::to_string(i) + " { species = \"deer\" score = 101.5 }\n";
    write_enciphered("/saves/bob.def", text);
    const std::string original = read_file("/saves/bob.def");
    i32 refused = 0;
    for (i32 nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        pprofile_t p;
        const i32 errors = log_count(msg_error, "[pprofile_t] cannot read /saves/bob.def (out of memory)");
        host_memory_fail_nth(nth);
        const bool opened = p.open_at_start("bob.def");
        host_memory_fail_nth(0);
        if (opened) {
            EXPECT_STREQ(p.get_hunter()->get_value("name"), "Bob");
            EXPECT_STREQ(p.file_name, "bob.def");
            break;
        }
        ++refused;
        EXPECT_EQ(log_count(msg_error, "[pprofile_t] cannot read /saves/bob.def (out of memory)"), errors + 1);
        EXPECT_STREQ(p.file_name, "");
        EXPECT_FALSE(p.save());
        EXPECT_EQ(read_file("/saves/bob.def"), original);
        EXPECT_FALSE(file_exists("/saves/bob.def.bad"));
        ASSERT_LT(nth, 5000) << "the read never succeeds";
    }
    EXPECT_GT(refused, 10);
    EXPECT_EQ(read_file("/saves/bob.def"), original);
    EXPECT_EQ(all_files().size(), 1u);
}

// g_last_profile keeps "<name>.def": a name that fills the file name to its limit opens as it
// is, though "<name>.def.def" would not fit.
TEST_F(pprofile_test_t, start_up_reopens_a_hunter_whose_file_name_fills_the_limit)
{
    for (size_t length : {55u, 56u, 57u, 58u, 59u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'h');
        write_enciphered("/saves/" + name + ".def", "hunter { name = \"Long\" }\n");
        pprofile_t p;
        EXPECT_TRUE(p.open_at_start((name + ".def").c_str()));
        EXPECT_EQ(std::string(p.file_name), name + ".def");
        EXPECT_STREQ(p.get_hunter()->get_value("name"), "Long");
    }
    EXPECT_EQ(log_count(msg_warning, "[pprofile_t] cannot use the last profile name"), 0);
}

TEST_F(pprofile_test_t, a_failed_load_leaves_the_defaults_and_the_file_name)
{
    pprofile_t p;
    ASSERT_TRUE(p.set_file_name("gone", true));
    p.get_hunter()->set_value("name", "Someone");
    EXPECT_FALSE(p.load());
    EXPECT_STREQ(p.file_name, "gone.def");
    ASSERT_NE(p.get_hunter(), nullptr);
    EXPECT_STREQ(p.get_hunter()->get_value("name"), "@@g_pp_unnamed@@");
}

// The defaults a failed read leaves are never written over the file that did not read; a missing
// file holds nothing to lose, and another file name ends the guard.
TEST_F(pprofile_test_t, a_profile_whose_file_did_not_read_is_not_saved_over_it)
{
    write_file("/saves/bad.def", "hunter { name = \"unterminated");
    pprofile_t p;
    ASSERT_TRUE(p.set_file_name("bad", true));
    EXPECT_FALSE(p.load());
    EXPECT_FALSE(p.save());
    EXPECT_EQ(log_count_containing(msg_error, "[pprofile_t] cannot save bad.def ("), 1);
    EXPECT_EQ(read_file("/saves/bad.def"), "hunter { name = \"unterminated");

    ASSERT_TRUE(p.set_file_name("other", true));
    EXPECT_TRUE(p.save());
    ASSERT_TRUE(p.set_file_name("gone", true));
    EXPECT_FALSE(p.load());
    EXPECT_TRUE(p.save());
    EXPECT_TRUE(p.load());
}

TEST_F(pprofile_test_t, remove_deletes_the_file_and_resets)
{
    pprofile_t p;
    ASSERT_TRUE(p.set_file_name("bob", true));
    p.get_hunter()->set_value("name", "Bob");
    ASSERT_TRUE(p.save());
    EXPECT_TRUE(p.remove());
    EXPECT_FALSE(file_exists("/saves/bob.def"));
    EXPECT_STREQ(p.file_name, "");
    EXPECT_STREQ(p.get_hunter()->get_value("name"), "@@g_pp_unnamed@@");

    ASSERT_TRUE(p.set_file_name("bob", true));
    EXPECT_FALSE(p.remove());
    EXPECT_EQ(log_count(msg_error, "[pprofile_t] cannot delete /saves/bob.def (No such file or directory)"), 1);
    EXPECT_STREQ(p.file_name, "");
}

// Awards by tier, written as the profile stores them.
void set_awards(pprofile_t* p, const std::vector<i32>& awards)
{
    for (size_t t = 0; t < awards.size(); ++t) p->get_object("challenges")->set_int("tier_award", awards[t], static_cast<i32>(t));
}

TEST_F(pprofile_test_t, medal_summary_counts_up_to_the_first_tier_without_an_award)
{
    const std::string gold = "<img src=/materials/ui/ingame/m_gold.mat color=FFFFFFFF>";
    const std::string silver = "<img src=/materials/ui/ingame/m_silver.mat color=FFFFFFFF>";
    const std::string bronze = "<img src=/materials/ui/ingame/m_bronze.mat color=FFFFFFFF>";
    struct row_t { const char* name; std::vector<i32> awards; std::string text; };
    const row_t rows[] = {
        {"none", {}, ""},
        {"stops_at_the_first_zero", {1, 1, 3, 0, 2}, gold + "x2" + bronze + "x1"},
        {"all_kinds", {2, 3, 1, 2}, gold + "x1" + silver + "x2" + bronze + "x1"},
        {"first_tier_without_award", {0, 1}, ""},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        pprofile_t p;
        set_awards(&p, r.awards);
        char text[medal_summary_size];
        EXPECT_TRUE(p.medal_summary(text, sizeof text));
        EXPECT_EQ(std::string(text), r.text);
    }
    pprofile_t p;
    set_awards(&p, {1, 2});
    char small[20];
    EXPECT_FALSE(p.medal_summary(small, sizeof small));
    EXPECT_EQ(std::string(small), gold.substr(0, 19));
}

TEST_F(pprofile_test_t, tiers_open_after_an_award_and_show_its_medal)
{
    pprofile_t p;
    set_awards(&p, {3, 0, 1, 2});
    struct row_t { i32 tier; bool open; const char* image; };
    const row_t rows[] = {
        {0, true, "<img src=/materials/ui/ingame/m_bronze.mat width=20 height=20 color=ffffffff>"},
        {1, true, ""},
        {2, false, "<img src=/materials/ui/ingame/m_gold.mat width=20 height=20 color=ffffffff>"},
        {3, true, "<img src=/materials/ui/ingame/m_silver.mat width=20 height=20 color=ffffffff>"},
        {4, true, ""},
        {5, false, ""},
        {-1, false, ""},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.tier);
        EXPECT_EQ(p.tier_open(r.tier), r.open);
        EXPECT_STREQ(p.tier_award_image(r.tier), r.image);
    }
}

}  // namespace
