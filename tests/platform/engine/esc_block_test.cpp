/*
 * Feeds script text to the block parser and entities to the writer, and checks the results
 * exactly: tree fields, log messages with file and line, saved text. The parser tests call
 * esc_block_t::parse on text in memory. The writer tests go the long way round: a file is written,
 * tw_mm_precache makes an item for it, clone_eblock turns that into an entity, and
 * esc_write_entity hands its text piece by piece to append_text, which gathers it in a string.
 * They shut the entity_proc_t down before dropping the script's reference.
 */
#include "tolv/esc_block.h"

#include <cstdarg>

#include "entity_test_classes.h"

// One text the parser must refuse. The message is compared whole, so the line number and the
// "found" part in brackets are part of what a row fixes.
struct damaged_case_t {
    const char* name;
    const char* text;
    const char* message;   // the exact error
    size_t length = 0;     // bytes of text; 0: up to its terminating zero
};

// Zero bytes inside comments: damage like a zero byte anywhere else.
const char zero_in_hash_comment[] = "entity \"a\" {\n # a\0b\n}";
// The escape \0 ends at the b, which is no octal digit, so the array holds a zero byte and then a
// b. Both texts must stay arrays: the table takes their length with sizeof, which on a pointer
// would give the pointer's size.
const char zero_in_slash_comment[] = "// a\0b\nentity \"a\" {}";

const damaged_case_t damaged_cases[] = {
    {"no_entity_word", "thing \"a\" {}", "[esc] t.esc:1: expected \"entity\""},
    {"class_unquoted", "entity a {}", "[esc] t.esc:1: expected the class name in quotes"},
    {"missing_brace", "entity \"a\"\n\n  name \"x\"", "[esc] t.esc:3: expected \"{\""},
    {"missing_colon", "entity \"a\" {\n evalues {\n  \"k\" \"v\"\n }\n}", "[esc] t.esc:3: expected \":\""},
    {"unterminated_string", "entity \"a\" {\n name \"x\n}", "[esc] t.esc:2: unterminated string"},
    {"cut_short", "entity \"a\" {\n evalues {\n",
     "[esc] t.esc:3: expected a value name or \"}\" (found the end of the script)"},
    {"stray_character", "entity \"a\" {\n ; }", "[esc] t.esc:2: expected \"name\", \"evalues\", \"entity\" or \"}\" (found ';')"},
    {"unknown_word", "entity \"a\" { colour \"red\" }", "[esc] t.esc:1: expected \"name\", \"evalues\", \"entity\" or \"}\""},
    {"zero_byte_in_hash_comment", zero_in_hash_comment,
     "[esc] t.esc:2: expected \"name\", \"evalues\", \"entity\" or \"}\" (found byte 0x00)", sizeof zero_in_hash_comment - 1},
    {"zero_byte_in_slash_comment", zero_in_slash_comment, "[esc] t.esc:1: expected \"entity\" (found byte 0x00)",
     sizeof zero_in_slash_comment - 1},
};

class esc_damaged_t : public entity_fixture_t, public testing::WithParamInterface<damaged_case_t> {};

TEST_P(esc_damaged_t, is_refused_with_file_and_line)
{
    const damaged_case_t& c = GetParam();
    // The rows with a zero byte must bring their own length. With strlen the slash comment would
    // end after the 4 bytes of "// a", and the parser would see a plain end of the script instead
    // of the zero byte.
    EXPECT_EQ(esc_block_t::parse(c.text, c.length ? c.length : std::strlen(c.text), "t.esc"), nullptr);
    // On a mismatch the last log line is shown, usually the message that came instead. An empty
    // log has no last line, so back() must not be called on it.
    EXPECT_EQ(log_count(msg_error, c.message), 1) << (log_lines().empty() ? "" : log_lines().back().text);
}
INSTANTIATE_TEST_SUITE_P(cases, esc_damaged_t, testing::ValuesIn(damaged_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class esc_block_t_test : public entity_fixture_t {};

TEST_F(esc_block_t_test, reads_the_tree_in_script_order)
{
    const char text[] =
        "# a level\n"
        "entity \"test.probe\" {\n"
        "    name \"root\"\n"
        "    evalues {\n"
        "        \"ids\" : \"1\"\n"
        "        ids : 2        // bare words are read too\n"
        "        \"label\" : \"say \\\"hi\\\" \\\\ there\"\n"
        "    }\n"
        "    entity \"test.recorder\" { }\n"
        "    entity \"test.recorder\" { entity \"test.probe\" { } }\n"
        "}\n"
        "entity \"test.probe\" { }\n";
    esc_block_t* block = esc_block_t::parse(text, sizeof text - 1, "t.esc");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->entities.size(), 2u);
    // The count covers the whole tree: the root, its two recorders, the probe inside the second
    // recorder and the second top entity make 5, while the entities list holds the top 2 only.
    EXPECT_EQ(block->entity_count(), 5);
    const esc_node_t& root = block->entities[0];
    EXPECT_EQ(root.class_name, "test.probe");
    EXPECT_EQ(root.name, "root");
    EXPECT_EQ(root.line, 2);
    ASSERT_EQ(root.values.size(), 3u);
    // A repeated key is kept as a value of its own, in script order. That is how the elements of
    // an array are written, so merging equal keys would lose data.
    EXPECT_EQ(root.values[1].key, "ids");
    EXPECT_EQ(root.values[1].value, "2");
    EXPECT_EQ(root.values[1].line, 6);
    // The script text itself holds \" and \\; the parser takes the escapes off, leaving plain
    // quotes and a single backslash.
    EXPECT_EQ(root.values[2].value, "say \"hi\" \\ there");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[1].children.size(), 1u);
    // The block belongs to the caller of parse.
    delete block;
}

TEST_F(esc_block_t_test, a_zero_byte_is_damage)
{
    const char text[] = "entity \"a\" {\0}";
    EXPECT_EQ(esc_block_t::parse(text, sizeof text - 1, "z.esc"), nullptr);
    // Only the start of the message is checked here: the file name given to parse and the line.
    EXPECT_EQ(log_count_containing(msg_error, "[esc] z.esc:1:"), 1);
}

TEST_F(esc_block_t_test, refuses_nesting_beyond_the_limit)
{
    std::string text;
    for (int i = 0; i < esc_block_t::max_depth + 1; ++i) text += "entity \"a\" {";
    for (int i = 0; i < esc_block_t::max_depth + 1; ++i) text += "}";
    EXPECT_EQ(esc_block_t::parse(text.data(), text.size(), "deep.esc"), nullptr);
    EXPECT_EQ(log_count(msg_error, "[esc] deep.esc:1: entities nested too deeply"), 1);
}

namespace {

// The output callback for esc_write_entity; context is the std::string that collects the text. One
// call adds at most 4095 characters, since vsnprintf cuts what does not fit, so a test with longer
// values needs a larger buffer.
void append_text(void* context, const char* format, ...)
{
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *static_cast<std::string*>(context) += line;
}

}  // namespace

// The editor's saved shape: entity line, evalues block, one "key" : "value" line per value
// and per array element, base values first, at 18, 24 and 30 blanks.
TEST_F(esc_block_t_test, writes_one_entity_in_the_saved_shape_and_reads_it_back)
{
    write_file("/one.esc",
               "entity \"test.probe\" { evalues {\n"
               " \"count\" : \"-3\" \"speed\" : \"0.1\" \"label\" : \"a \\\"q\\\"\" \"look\" : \"radio\"\n"
               " \"ids\" : \"4\" \"ids\" : \"5\" \"points\" : \"1 2 3\" \"names\" : \"x\" } }\n");
    entity_proc_t proc(0);
    c_item_t* script = tw_mm_precache("/one.esc");
    c_item_t* item = proc.clone_eblock(script, 0);
    ASSERT_NE(item, nullptr);
    std::string saved;
    ASSERT_TRUE(esc_write_entity(entity_of(item), 18, &append_text, &saved));
    const std::string s18(18, ' '), s24(24, ' '), s30(30, ' ');
    // The script above sets neither mask, on, place nor color, yet they are saved with their
    // defaults: the mask 0xff comes out as 255. The order is that of the class, not of the script,
    // and ids gives one line per element, 4 and then 5.
    EXPECT_EQ(saved, s18 + "entity \"test.probe\" {\n" +
                         s24 + "evalues {\n" +
                         s30 + "\"count\" : \"-3\"\n" +
                         s30 + "\"mask\" : \"255\"\n" +
                         s30 + "\"speed\" : \"0.1\"\n" +
                         s30 + "\"on\" : \"true\"\n" +
                         s30 + "\"label\" : \"a \\\"q\\\"\"\n" +
                         s30 + "\"place\" : \"1 2 3\"\n" +
                         s30 + "\"color\" : \"0.25 0.5 0.75 1\"\n" +
                         s30 + "\"look\" : \"radio\"\n" +
                         s30 + "\"ids\" : \"4\"\n" +
                         s30 + "\"ids\" : \"5\"\n" +
                         s30 + "\"points\" : \"1 2 3\"\n" +
                         s30 + "\"names\" : \"x\"\n" +
                         s24 + "}\n" +
                         s18 + "}\n");
    // The saved text makes the same entity again.
    write_file("/two.esc", saved);
    c_item_t* script2 = tw_mm_precache("/two.esc");
    c_item_t* copy = proc.clone_eblock(script2, 0);
    ASSERT_NE(copy, nullptr);
    std::string again;
    ASSERT_TRUE(esc_write_entity(entity_of(copy), 18, &append_text, &again));
    // Equal texts show that nothing was lost or changed on the way through the parser, the entity
    // and the writer.
    EXPECT_EQ(again, saved);
    proc.shutdown();
    tw_ci_dec_refs(script);
    tw_ci_dec_refs(script2);
    // The test never releases the two cloned items itself, so an empty cache also shows that
    // shutdown let go of them.
    EXPECT_EQ(cache_item_count(), 0);
}

// The recorder's chain is declared init_stages ... remove, so the writer goes remove (empty),
// spawn, spawn_at, fail_at, then the empty stage arrays.
TEST_F(esc_block_t_test, writes_names_and_children_nested)
{
    write_file("/tree.esc", "entity \"test.recorder\" { name \"top\" entity \"test.recorder\" { } }");
    entity_proc_t proc(0);
    c_item_t* script = tw_mm_precache("/tree.esc");
    c_item_t* item = proc.clone_eblock(script, 0);
    ASSERT_NE(item, nullptr);
    std::string saved;
    ASSERT_TRUE(esc_write_entity(entity_of(item), 0, &append_text, &saved));
    // The name line stands before evalues and the children after it, each level 6 blanks further
    // in. An entity without a name gets no name line, and an empty array gets no line at all,
    // while an empty text such as spawn is still written as "".
    EXPECT_EQ(saved,
              "entity \"test.recorder\" {\n"
              "      name \"top\"\n"
              "      evalues {\n"
              "            \"spawn\" : \"\"\n"
              "            \"spawn_at\" : \"999\"\n"
              "            \"fail_at\" : \"999\"\n"
              "      }\n"
              "      entity \"test.recorder\" {\n"
              "            evalues {\n"
              "                  \"spawn\" : \"\"\n"
              "                  \"spawn_at\" : \"999\"\n"
              "                  \"fail_at\" : \"999\"\n"
              "            }\n"
              "      }\n"
              "}\n");
    proc.shutdown();
    tw_ci_dec_refs(script);
}

// A quoted text ends at its line, so a text with a line break would save a script that no
// longer reads: the writer refuses it instead.
TEST_F(esc_block_t_test, a_text_with_a_line_break_is_not_written)
{
    write_file("/probe.esc", "entity \"test.probe\" { }");
    entity_proc_t proc(0);
    c_item_t* script = tw_mm_precache("/probe.esc");
    c_item_t* item = proc.clone_eblock(script, 0);
    ASSERT_NE(item, nullptr);
    entity_base_t* probe = entity_of(item);
    // The entity itself accepts the line break; the refusal comes only from the writer. The index
    // -1 stands for a value that is not addressed as an array element.
    ASSERT_TRUE(probe->set_value("label", "two\nlines", -1));
    std::string saved;
    EXPECT_FALSE(esc_write_entity(probe, 0, &append_text, &saved));
    EXPECT_EQ(log_count(msg_error, "[esc] cannot write probe.label: its text holds a line break"), 1);
    proc.shutdown();
    tw_ci_dec_refs(script);
    EXPECT_EQ(cache_item_count(), 0);
}

TEST_F(esc_block_t_test, a_damaged_file_gives_no_block)
{
    write_file("/bad.esc", "entity \"test.probe\" {\n  evalues {\n    \"count\" \"1\"\n");
    c_item_t* script = tw_mm_precache("/bad.esc");
    // Precaching a damaged script still gives an item with the script operations; it is the lock
    // that returns null. Code that holds such an item must therefore check the lock's result, not
    // just the item.
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->ops, esc_item_ops());
    EXPECT_EQ(esc_block_lock(script), nullptr);
    EXPECT_EQ(log_count(msg_error, "[esc] /bad.esc:3: expected \":\""), 1);
    // A failed lock leaves no lock count behind, so the caller must not unlock after a null
    // result.
    EXPECT_EQ(script->locks, 0u);
    entity_proc_t proc(0);
    EXPECT_EQ(proc.clone_eblock(script, 0), nullptr);
    // The failed clone must not leave a half-made entity registered.
    EXPECT_EQ(proc.entity_count(), 0u);
    tw_ci_dec_refs(script);
    c_item_t* missing = tw_mm_precache("/missing.esc");
    EXPECT_EQ(esc_block_lock(missing), nullptr);
    EXPECT_EQ(log_count(msg_error, "[esc] cannot open /missing.esc"), 1);
    tw_ci_dec_refs(missing);
    EXPECT_EQ(cache_item_count(), 0);
}
