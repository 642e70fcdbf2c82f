/*
 * Feeds small texts through the parser and checks either the record that comes back or the error
 * line logged on the way. The tests for accepted texts walk the record through its stored offsets,
 * so they pin its layout as well as its values. Refusals are rows of one table, pairing a text
 * with part of a message and whether the parse returns null; small builders make the texts that go
 * just past a limit. The closing test leaves the parser out and calls the scanner directly, in the
 * order begin, buffer, scan, end, because the scan's state lives on between those calls.
 */
#include <cstring>

#include "render/pba_parse_state.h"
#include "tests/render/pba_fixture.h"

namespace {

// As the only feature of a text it gets index 0, with "stand" as state 0 and "lie" as state 1, the
// numbers that the pair and table checks expect. The failure table reads this string during its
// own initialisation, so the definition has to stay above that table.
const std::string posture = "features { \"posture\" { \"stand\" \"lie\" } }";

// Adds nothing to the fixture but a suite name. The parameterised failure tests derive from it, so
// whatever is added here reaches them too.
class pba_parse_t : public pba_fixture_t {};

TEST_F(pba_parse_t, builds_the_record_of_a_full_file)
{
    // Event times are minutes before the colon and seconds after it: 1:30 is 1 x 60 + 30 = 90 and
    // 1:2.5 is 1 x 60 + 2.5 = 62.5. They are not ascending, and the record keeps them as written,
    // which the pointer steps further down depend on. "Idle" and "idle" differ only in case and
    // become behaviours 0 and 2.
    const std::string text = pba_text(
        "attributes { \"speed\" : \"float\" { init : \"2.5\" } \"label\" : \"string\" { init : \"idle\" } }\n" + posture,
        "behaviors {\n"
        "  \"Idle\" { attributes { \"label\" : \"resting\" } features { \"posture\" : \"stand\" . }\n"
        "    channels { \"body\" { probability : \"0.5\" 0 anim { anim : \"wave\" length : \"2\" s_weight : \"0\" proportional : \"yes\" }\n"
        "                          1:30 info { info : \"half\" } 1:2.5 sound { sound : \"step.ogg\" } } } }\n"
        "  \"lie_down\" { features { \"posture\" : \"stand\" -> \"lie\" } channels { } }\n"
        "  \"idle\" { }\n"
        "}\n"
        "transitions { simple { \"posture\" : \"lie\" { anim : \"walk\" single_frame : \"True\" } } }");
    const pba_info_t* info = parse(text);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->model(), "/models/demo.psx");
    EXPECT_EQ(info->feature_count, 1u);
    EXPECT_EQ(info->attribute_count, 2u);
    EXPECT_EQ(info->animation_count, 2u);
    EXPECT_EQ(info->behavior_count, 3u);
    EXPECT_EQ(info->simple_count, 1u);
    // Files are named relative to the parsed file; the record holds the path already joined to
    // that file's folder.
    EXPECT_STREQ(info->animation(0)->file(), "/models/wave.psa");
    EXPECT_EQ(info->animation(1)->psm_anim, 1);
    EXPECT_FLOAT_EQ(info->animation(0)->length, 1.0f);
    // Lookups: without regard to case, first of equal names, -2 when absent.
    EXPECT_EQ(info->find_behavior("IDLE"), 0);
    EXPECT_EQ(info->find_behavior("none"), -2);
    EXPECT_EQ(info->feature(0)->find_value("LIE"), 1);
    // Attribute defaults and the behaviour's own value.
    float speed;
    // The value field holds the raw bits of the float, so they are copied out rather than
    // converted; a cast of the number would give a meaningless value instead of 2.5.
    std::memcpy(&speed, &info->attribute(0)->value, 4);
    EXPECT_FLOAT_EQ(speed, 2.5f);
    const pba_attribute_t* label = info->attribute(1);
    // For a string attribute the same field holds a distance counted from the field's own address,
    // not from the start of the record. Copying the field elsewhere would break the reference.
    EXPECT_STREQ(pba_at<const char>(&label->value, static_cast<i32>(label->value)), "idle");
    const pba_behavior_t* idle = info->behavior(0);
    // The slots follow the order of the attribute definitions: "speed" has slot 0 and "label" slot
    // 1. As with the default, a string slot is a distance from that slot itself.
    const u32* slots = pba_at<const u32>(idle, idle->attribute_values);
    EXPECT_STREQ(pba_at<const char>(&slots[1], static_cast<i32>(slots[1])), "resting");
    // Feature pairs: "stand ." is (0, 0); "stand -> lie" is (0, 1); none is (255, 255).
    EXPECT_EQ(idle->pairs()[0], 0);
    EXPECT_EQ(idle->pairs()[1], 0);
    // The pairs hold two bytes per feature, the state left and then the state entered, so feature
    // f uses entries 2f and 2f + 1. A feature may have at most 128 states, which keeps 255 free to
    // mean none.
    EXPECT_EQ(info->behavior(1)->pairs()[1], 1);
    EXPECT_EQ(info->behavior(2)->pairs()[0], 255);
    // Events: times 0, 90 and 62.5 s; the anim's properties.
    const pba_channel_t* ch = idle->channel(0);
    EXPECT_FLOAT_EQ(ch->probability, 0.5f);
    ASSERT_EQ(ch->event_count, 3u);
    const auto* anim = pba_at<const pba_ev_anim_t>(ch, ch->first_event);
    EXPECT_EQ(anim->body.animation, 0);
    EXPECT_FLOAT_EQ(anim->body.s_weight, 0.0f);
    EXPECT_EQ(anim->body.flags, pba_anim_proportional);
    // Events lie back to back without a table of their own, so the next one is found by adding the
    // size of the one before: 28 bytes for the anim here, then 72 for the info event. A change to
    // either event's layout must be carried into these two numbers.
    const auto* info_ev = reinterpret_cast<const pba_ev_text_t*>(reinterpret_cast<const char*>(anim) + 28);
    EXPECT_FLOAT_EQ(info_ev->head.time, 90.0f);
    EXPECT_FLOAT_EQ(reinterpret_cast<const pba_event_t*>(reinterpret_cast<const char*>(info_ev) + 72)->time, 62.5f);
    // The simple transition is the feature's way into "lie"; single_frame from "True".
    EXPECT_EQ(info->feature(0)->simple_table()[1], 0);
    // The table is indexed by the state being entered. Nothing leads into "stand", so its entry is
    // -1, while "lie" holds 0, the index of the simple transition itself.
    EXPECT_EQ(info->feature(0)->simple_table()[0], -1);
    EXPECT_EQ(info->simple(0)->single_frame, 1);
    // A behaviour's size covers its channel table: a copy of size bytes is the whole record.
    const u32 table_end = static_cast<u32>(idle->channel_table) + 4 * idle->channel_count;
    // The channel table sits at an offset from the behaviour and takes 4 bytes an entry, so this
    // behaviour's single channel ends it 4 bytes after that offset.
    EXPECT_GE(idle->size, table_end);
}

TEST_F(pba_parse_t, include_is_read_beside_the_top_level_file_at_any_depth)
{
    // This file is in /models/inc yet names "inc/b.inc". Were the name taken relative to the
    // including file, it would lead to /models/inc/inc/b.inc, which is not written, and "idle"
    // would be missing from the count.
    write_file("/models/inc/a.inc", "@include \"inc/b.inc\"");
    write_file("/models/inc/b.inc", "\"idle\" { }");
    const pba_info_t* info = parse(pba_text(posture, "behaviors { @include \"inc/a.inc\" \"after\" { } }"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->behavior_count, 2u);
    // Index 1 shows that the included behaviour was put in at the place of the include, ahead of
    // "after".
    EXPECT_EQ(info->find_behavior("after"), 1);
}

// Names are kept to 63 characters; the 64th is reported and cut.
TEST_F(pba_parse_t, strings_keep_63_characters)
{
    // With its closing null the 63-character name fills the 64 bytes exactly; the 64-character one
    // needs 65.
    const std::string n63(63, 'b'), n64(64, 'c');
    const pba_info_t* info = parse(pba_text(posture, "behaviors { \"" + n63 + "\" { } \"" + n64 + "\" { } }"));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->behavior(0)->name(), n63.c_str());
    EXPECT_STREQ(info->behavior(1)->name(), n64.substr(0, 63).c_str());
    // A count of exactly one also shows that the 63-character name went in without a message. The
    // overlong name is cut but does not stop the parse.
    EXPECT_EQ(log_count(msg_error, "\\r[pba scan] /models/t.pba:4 string length exceeds buffer size (64 bytes)"), 1);
}

// A model or animation named beside a top-level file deep enough that the joined path passes 63
// characters is read from the path cut to 63, as an included file's path is: here the folder's
// 56 characters, the slash and the first six characters of "demo.psx" and "wave.psa".
TEST_F(pba_parse_t, joined_paths_past_63_characters_are_cut_to_63)
{
    const std::string folder = "/models/" + std::string(48, 'd');
    ASSERT_EQ(folder.size(), 56u);
    // Only the cut names are written, 56 + 1 + 6 = 63 characters each. A reader that kept the full
    // path would look for "demo.psx" and "wave.psa" here and find neither.
    write_file(folder + "/demo.p", psm_bytes(psx_demo_model()));
    write_file(folder + "/wave.p", psm_bytes(psx_demo_wave()));
    // The top-level path is 56 + 6 = 62 characters and so fits; only the names joined to its
    // folder go past the limit.
    const std::string top = folder + "/t.pba";
    const pba_info_t* info = parse(pba_text(posture, "behaviors { \"idle\" { } }", "\"wave\" : \"wave.psa\""), top.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->model()), folder + "/demo.p");
    ASSERT_EQ(info->animation_count, 1u);
    EXPECT_EQ(std::string(info->animation(0)->file()), folder + "/wave.p");
    EXPECT_EQ(log_count_containing(msg_error, "cannot"), 0);
}

TEST_F(pba_parse_t, accepted_shapes)
{
    // Each row must merely parse; the values are not looked at. Among the rows are an attribute
    // type in capitals, repeated behaviour names, and a state name shared by two features, which
    // is refused only within one feature. The last row gives event times in hexadecimal and with
    // an exponent and suffix.
    struct row_t { const char* name; std::string text; } rows[] = {
        {"attributes_only", pba_text("attributes { \"a\" : \"INT\" { } }", "behaviors { }")},
        {"attributes_before_features", pba_text("attributes { \"a\" : \"int\" { } }" + posture, "behaviors { }")},
        {"empty_animations", pba_text(posture, "behaviors { \"x\" { } }", "")},
        {"same_state_in_two_features", pba_text("features { \"a\" { \"up\" } \"b\" { \"up\" } }", "behaviors { }")},
        {"two_behaviours_of_one_name", pba_text(posture, "behaviors { \"x\" { } \"x\" { } }")},
        {"comments_and_numbers", pba_text(posture, "# note\n// note\nbehaviors { \"x\" { channels { \"c\" { 0x10 warp { warp : \"1\" } .5e1f weight { weight : \"1\" } } } } }")},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_NE(parse(r.text), nullptr);
    }
}

// Features 97, 102 and 110 once gave their states the tag bytes of attributes, features and
// animations: a state "speed" of feature 97 collided with the attribute "speed".
TEST_F(pba_parse_t, state_keys_never_collide_with_other_names)
{
    std::string features = "features {";
    // 111 features are needed for index 110 to exist, still below the limit of 128. They all use
    // the same three state names, which makes "speed" and "rest" meet the attribute and the
    // animations of those names as well.
    for (int i = 0; i < 111; ++i) features += " \"f" + std::to_string(i) + "\" { \"speed\" \"walk\" \"rest\" }";
    features += " }";
    const pba_info_t* info = parse(pba_text("attributes { \"speed\" : \"float\" { } }" + features,
                                            "behaviors { \"b\" { features { \"f97\" : \"speed\" . \"f110\" : \"walk\" . } channels { } } }",
                                            "\"speed\" : \"wave.psa\" \"rest\" : \"walk.psa\""));
    ASSERT_NE(info, nullptr);
    // The pair of feature 97 starts at entry 2 x 97 = 194. "speed" is the first state of its
    // feature, hence 0, and "walk" the second, hence 1.
    EXPECT_EQ(info->behavior(0)->pairs()[2 * 97], 0);
    EXPECT_EQ(info->behavior(0)->pairs()[2 * 110], 1);
}

// One row of the failure table. The message is searched for inside the logged lines, so a row may
// give just the part that matters to it; the name becomes part of the test's name.
struct failure_t {
    const char* name;
    std::string text;
    const char* message;          // an error line containing this
    bool refused = true;          // scanner messages alone do not stop the parse
};

class pba_parse_failure_t : public pba_parse_t, public testing::WithParamInterface<failure_t> {};

// Writes n numbered entries whose body is picked by the first letter of the prefix: "f" gives a
// feature with one state, "n" an animation, and other prefixes an empty block. For example
// many("f", 129) runs from "f0" to "f128", one more than the limit of 128.
std::string many(const char* what, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(" \"") + what + std::to_string(i) + "\" " + (what[0] == 'f' ? "{ \"s\" }" : what[0] == 'n' ? ": \"wave.psa\"" : "{ }");
    return out;
}

// n names of one or two characters, distinct: short enough that 128 of them fit the string buffer.
std::string short_names(int n, const std::string& after)
{
    // 26 + 26 + 10 = 62 characters, so the first 62 names have one character and the later ones
    // two. With a closing null each, 129 names take 62 x 2 + 67 x 3 = 325 bytes, below the 512 of
    // the string buffer, so the count limit is met before the buffer fills.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        // For k = 62 this gives 62 / 62 - 1 = 0 and 62 % 62 = 0, "aa"; for k = 128 it gives 1 and
        // 4, "be". Names stay distinct up to 62 + 62 x 62 = 3906 entries.
        const std::string name = k < alphabet.size() ? alphabet.substr(k, 1) : alphabet.substr(k / alphabet.size() - 1, 1) + alphabet[k % alphabet.size()];
        out += " \"" + name + "\"" + after;
    }
    return out;
}

// Nine string attributes "a0".."a8" and the same nine with 63-character texts: 8 x 64 bytes
// fill the 512-byte string buffer.
std::string long_strings(const char* key_prefix, const char* between)
{
    std::string out;
    // The same loop serves two places in the grammar. With a type and an init in the prefix it
    // writes attribute definitions; with both arguments empty it writes a behaviour's own values
    // for those attributes. The ninth text is the one that no longer fits.
    for (int i = 0; i < 9; ++i) out += std::string(" \"a") + std::to_string(i) + "\" : " + key_prefix + "\"" + std::string(63, char('a' + i)) + "\"" + between;
    return out;
}

// The limit rows use 129 entries, one past 128. The overflow rows stay under the count limits and
// run out of bytes instead: 20 state names of 40 characters need 20 x 41 = 820 bytes of a 512-byte
// buffer, and 500 info events of 72 bytes need 36,000 of the 32,768 in the record. A new row that
// mixes both limits may report the other message.
const failure_t failures[] = {
    {"syntax_error", pba_text(posture, "behaviors { \"x\" { channels } }"), "\\m[pba parse] /models/t.pba:4 syntax error [ token '}' ]\n"},
    {"neither_features_nor_attributes", pba_text("", "behaviors { }"), "syntax error [ token 'animations' ]"},
    {"empty_simple_section", pba_text(posture, "behaviors { } transitions { simple { } }"), "syntax error"},
    {"feature_twice", pba_text("features { \"a\" { \"x\" } \"a\" { \"y\" } }", "behaviors { }"), "\\m[pba parse] /models/t.pba:2 feature 'a' already defined"},
    {"state_twice", pba_text("features { \"a\" { \"x\" \"x\" } }", "behaviors { }"), "feature 'a' state 'x' already defined"},
    {"attribute_twice", pba_text("attributes { \"a\" : \"int\" { } \"a\" : \"int\" { } }", "behaviors { }"), "attribute 'a' already defined"},
    {"attribute_type", pba_text("attributes { \"a\" : \"double\" { } }", "behaviors { }"), "unknown attribute type 'double'"},
    {"animation_twice", pba_text(posture, "behaviors { }", "\"a\" : \"wave.psa\" \"a\" : \"walk.psa\""), "animation 'a' already defined"},
    {"attribute_not_found", pba_text(posture, "behaviors { \"x\" { attributes { \"z\" : \"1\" } channels { } } }"), "attribute 'z' not found"},
    {"unknown_feature", pba_text(posture, "behaviors { \"x\" { features { \"head\" : \"up\" . } channels { } } }"), "unknown feature 'head'"},
    {"unknown_state", pba_text(posture, "behaviors { \"x\" { features { \"posture\" : -> \"sit\" } channels { } } }"), "unknown state 'sit'"},
    {"animation_not_found", pba_text(posture, "behaviors { \"x\" { channels { \"c\" { 0 anim { anim : \"run\" } } } } }"), "animation 'run' not found"},
    {"zero_length", pba_text(posture, "behaviors { \"x\" { channels { \"c\" { 0 anim { anim : \"wave\" length : \"0\" } } } } }"), "length '0' must not be 0"},
    {"simple_twice", pba_text(posture, "behaviors { } transitions { simple { \"posture\" : \"lie\" { anim : \"wave\" } \"posture\" : \"lie\" { anim : \"walk\" } } }"),
     "simple transition for 'posture':'lie' was already defined"},
    {"too_many_features", pba_text("features {" + many("f", 129) + " }", "behaviors { }"), "too many features (at most 128)"},
    {"too_many_behaviors", pba_text(posture, "behaviors {" + many("b", 129) + " }"), "too many behaviors (at most 128)"},
    {"too_many_animations", pba_text(posture, "behaviors { }", many("n", 129)), "too many animations (at most 128)"},
    {"state_names_overflow", pba_text("features { \"a\" { " + [] { std::string s; for (int i = 0; i < 20; ++i) s += "\"" + std::string(40, char('a' + i)) + "\" "; return s; }() + "} }", "behaviors { }"),
     "INTERNAL: sbuf overflow [ token"},
    {"record_overflow", pba_text(posture, "behaviors { \"x\" { channels { \"c\" {" + [] { std::string s; for (int i = 0; i < 500; ++i) s += " 0 info { info : \"i\" }"; return s; }() + " } } } }"),
     "INTERNAL: tbuf overflow [channels:1a]"},
    {"missing_model", "\"deer\" : \"none.psx\" {\n" + posture + " animations { } behaviors { } }", "[psm_info_t::init] cannot allocate psx_info for '/models/none.psx'"},
    {"missing_animation", pba_text(posture, "behaviors { }", "\"a\" : \"none.psa\""), "[psm_info_t::init] cannot add animation '/models/none.psa' to model '/models/demo.psx'"},
    {"unknown_token", pba_text(posture, "behaviors { } x"), "\\r[pba scan] /models/t.pba:4 unknown token : 'x'", false},
    {"keyword_without_boundary", pba_text(posture, "behaviorsx { }"), "unknown token : 'x'", false},
    {"unterminated_string", pba_text(posture, "behaviors { \"x"), "\\r[pba scan] /models/t.pba:4 unterminated string constant"},
    {"include_missing", pba_text(posture, "behaviors { @include \"gone.inc\" }"), "\\r[pba scan] /models/t.pba:4 can't load : /models/gone.inc (", false},
    {"include_name_too_long", pba_text(posture, "behaviors { @include \"" + std::string(70, 'i') + "\" }"),
     "\\g[pba scan] /models/t.pba:4 string length exceeds buffer size (64 bytes)", false},
    {"too_many_attributes", pba_text("attributes {" + short_names(129, " : \"int\" { }") + " }" + posture, "behaviors { }"),
     "too many attributes (at most 128)"},
    {"too_many_states", pba_text("features { \"a\" {" + short_names(129, "") + " } }", "behaviors { }"), "too many states (at most 128)"},
    {"too_many_channels", pba_text(posture, "behaviors { \"x\" { channels {" + short_names(129, " { }") + " } } }"),
     "too many channels (at most 128)"},
    {"too_many_complex_transitions",
     pba_text(posture, "behaviors { } transitions { simple { \"posture\" : \"lie\" { anim : \"wave\" } } complex {" + short_names(129, " { }") + " } }"),
     "too many complex transitions (at most 128)"},
    {"unknown_from_state", pba_text(posture, "behaviors { \"x\" { features { \"posture\" : \"sit\" -> \"lie\" } channels { } } }"), "unknown state 'sit'"},
    {"simple_unknown_feature", pba_text(posture, "behaviors { } transitions { simple { \"head\" : \"up\" { anim : \"wave\" } } }"),
     "\\m[pba parse] /models/t.pba:4 unknown feature 'head'"},
    {"simple_unknown_state", pba_text(posture, "behaviors { } transitions { simple { \"posture\" : \"sit\" { anim : \"wave\" } } }"),
     "\\m[pba parse] /models/t.pba:4 unknown state 'sit'"},
    {"attribute_inits_overflow", pba_text("attributes {" + long_strings("\"string\" { init : ", " }") + " }" + posture, "behaviors { }"),
     "INTERNAL: sbuf overflow [meta attribute_prop:1a] [ token"},
    {"attribute_map_overflow",
     pba_text("attributes {" + [] { std::string s; for (int i = 0; i < 9; ++i) s += " \"a" + std::to_string(i) + "\" : \"string\" { }"; return s; }() + " }" + posture,
              "behaviors { \"x\" { attributes {" + long_strings("", "") + " } channels { } } }"),
     "INTERNAL: sbuf overflow [meta_attributes:1b] [ token"},
    {"include_unknown_token", pba_text(posture, "behaviors { @include x \"empty.inc\" }"), "\\r[pba scan] /models/t.pba:4 unknown token : 'x'", false},
    {"include_unterminated_name", pba_text(posture, "behaviors { @include \"empty.inc"), "\\r[pba scan] /models/t.pba:4 unterminated string constant"},
    {"include_nested_too_deeply", pba_text(posture, "behaviors { @include \"loop.inc\" }"), "include nested too deeply"},
};

// Every message of the scanner and the parser has its row here or its own test (file errors and
// the record buffer's places in pba_parse_errors_test.cpp), but two that cannot happen: bison's
// "parser stack overflow", as every list of the grammar is left-recursive and the stack never
// grows deeper than the nesting of sections, and flex's own fatal errors, which guard its
// invariants for input read in pieces while this scanner holds each text whole in memory.
TEST_P(pba_parse_failure_t, is_refused_with_its_message)
{
    const failure_t& f = GetParam();
    // This file includes itself, so only the nesting limit can end the scan. Both helper files are
    // written for all rows, though just the include rows name them.
    write_file("/models/loop.inc", "@include \"loop.inc\"");
    write_file("/models/empty.inc", "");
    pba_info_t* info = parse(f.text);
    // Checked both ways: a row marked as not refused must still return a record, which shows that
    // the parser went on after the scanner's message.
    EXPECT_EQ(info == nullptr, f.refused);
    // At least one match is asked for, not exactly one, and other messages beside it are allowed.
    EXPECT_GE(log_count_containing(msg_error, f.message), 1) << f.message;
}

// The row's name goes into the test's name, so it must be unique in the table and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(cases, pba_parse_failure_t, testing::ValuesIn(failures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(pba_parse_t, loader_takes_only_the_exact_extension)
{
    // One path has the extension in the middle and something after it, the other has it in
    // capitals; a search for the text or a comparison without case would accept one of them.
    for (const char* path : {"/models/t.pba.bak", "/models/T.PBA"}) {
        SCOPED_TRACE(path);
        c_item_t* other = pba_item_create(nullptr, nullptr, path);
        EXPECT_EQ(other, nullptr);
    }
}

TEST_F(pba_parse_t, missing_file_is_reported)
{
    EXPECT_EQ(host->mm_map("/models/gone.pba", 0), nullptr);
    // The match stops at the bracket, leaving the system's own error text open.
    EXPECT_EQ(log_count_containing(msg_error, "\\m[pba parse] cannot open file /models/gone.pba ["), 1);
}

}  // namespace

namespace {

// A new top-level scan while an include is still open closes it first and says so.
TEST_F(pba_parse_t, new_scan_closes_an_unfinished_one)
{
    write_file("/models/a.inc", "\"inside\"");
    // "after" is never reached: the first scan is dropped while the included file is still the
    // current one.
    const char text[] = "@include \"a.inc\" \"after\"";
    pba_scan_begin("/models", "/models/t.pba");
    // The length leaves out the closing null, which is not part of the text to scan.
    ASSERT_TRUE(pba_scan_buffer(text, sizeof text - 1));
    EXPECT_NE(pba_scan(), 0);                 // the first token comes from the included file
    EXPECT_STREQ(pba_scan_file(), "/models/a.inc");
    pba_scan_begin("/models", "/models/u.pba");
    // The message comes from the second begin. It does not fail on account of the open scan; the
    // file name checked next is already the new one.
    EXPECT_EQ(log_count(msg_error, "\\r[pba scan] scan section already active"), 1);
    EXPECT_STREQ(pba_scan_file(), "/models/u.pba");
    // Ends the second scan, so that a later test does not start with one still active and log the
    // message again.
    pba_scan_end();
}

}  // namespace
