/*
 * Sets entity values from text, reads them back as text, and checks what each type accepts,
 * refuses or holds within a limit. Three tables drive one parameterised suite each; the plain
 * tests after them cover defaults, a derived class, arrays, short buffers and long names. Most
 * tests create an entity with make, which also hands out a cache item; the entity is used only
 * until the test drops that item's reference, so the release comes last.
 */
#include "tolv/evalue.h"

#include "entity_test_classes.h"

// Shared by the round-trip and the refusal table. Refusal rows leave expected null, because there
// the text read before the attempt is what must come back.
struct text_case_t {
    const char* name;
    const char* key;
    const char* text;       // set from this text
    const char* expected;   // then read back
};

// Each text form read and written again; expected values are the documented forms.
const text_case_t round_trip_cases[] = {
    {"int_negative", "count", "-12", "-12"},
    {"int_plus_and_blanks", "count", "  +7 ", "7"},
    {"int_limit", "count", "-2147483648", "-2147483648"},
    {"uint_hex", "mask", "0xFF", "255"},
    {"uint_top", "mask", "4294967295", "4294967295"},
    {"float_tenth", "speed", "0.1", "0.1"},
    {"float_exponent", "speed", "1e3", "1000"},
    {"float_negative_zero", "speed", "-0", "-0"},
    {"bool_yes", "on", "YES", "true"},
    {"bool_zero", "on", "0", "false"},
    {"string", "label", "a b \"c\"", "a b \"c\""},
    {"string_full", "label", "123456789012345", "123456789012345"},
    {"string_empty", "label", "", ""},
    {"vec3_commas", "place", "1, 2.5 ,-3", "1 2.5 -3"},
    {"vec3_blanks", "place", " 0.5\t-0.25 100 ", "0.5 -0.25 100"},
    {"vec4", "color", "1 0 0.5 0.125", "1 0 0.5 0.125"},
    {"enum_by_name", "look", "RADIO", "radio"},
    {"enum_by_number", "look", "0", "normal"},
};

// Texts each type refuses; the value keeps what it had.
const text_case_t refused_cases[] = {
    {"int_trailing_letters", "count", "12x", nullptr},
    {"int_overflow", "count", "2147483648", nullptr},
    {"int_empty", "count", "", nullptr},
    {"uint_negative", "mask", "-1", nullptr},
    {"float_empty", "speed", "", nullptr},
    {"float_two_numbers", "speed", "1 2", nullptr},
    {"bool_other_word", "on", "maybe", nullptr},
    {"string_too_long", "label", "1234567890123456", nullptr},
    {"vec3_two_numbers", "place", "1 2", nullptr},
    {"vec3_four_numbers", "place", "1 2 3 4", nullptr},
    {"vec3_glued", "place", "1 2x3", nullptr},
    {"enum_unknown_name", "look", "round", nullptr},
    {"enum_unknown_number", "look", "7", nullptr},
    {"unknown_value", "nothing", "1", nullptr},
};

class evalue_text_t : public entity_fixture_t, public testing::WithParamInterface<text_case_t> {};

TEST_P(evalue_text_t, reads_back_in_its_text_form)
{
    const text_case_t& c = GetParam();
    c_item_t* item = nullptr;
    probe_entity_t* e = make<probe_entity_t>("test.probe", &item);
    ASSERT_TRUE(e->set_value(c.key, c.text));
    char text[64];
    // The result is the length without the terminating zero: "  +7 " is read as 7 and written as
    // "7", so 1 is returned.
    EXPECT_EQ(e->get_value(c.key, text, sizeof text), static_cast<i32>(std::strlen(c.expected)));
    EXPECT_STREQ(text, c.expected);
    tw_ci_dec_refs(item);
}
INSTANTIATE_TEST_SUITE_P(cases, evalue_text_t, testing::ValuesIn(round_trip_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A class of its own, because an instantiation runs every TEST_P of its suite: with one shared
// class the refused texts would also run through the round-trip test.
class evalue_refused_t : public entity_fixture_t, public testing::WithParamInterface<text_case_t> {};

TEST_P(evalue_refused_t, keeps_the_old_value)
{
    const text_case_t& c = GetParam();
    c_item_t* item = nullptr;
    probe_entity_t* e = make<probe_entity_t>("test.probe", &item);
    char before[64];
    char after[64];
    const i32 length = e->get_value(c.key, before, sizeof before);
    // A refusal is complete, with no wrapping and no cutting: 2147483648 is one above the largest
    // int, and the 16 characters for label are one more than the 15 that the string_full row
    // stores.
    EXPECT_FALSE(e->set_value(c.key, c.text));
    EXPECT_EQ(e->get_value(c.key, after, sizeof after), length);
    EXPECT_STREQ(after, before);
    tw_ci_dec_refs(item);
}
INSTANTIATE_TEST_SUITE_P(cases, evalue_refused_t, testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The numbers of a value's text held within 1e6 each: a NaN becomes 0, an infinity or a number
// beyond the limit the nearest bound; texts within stay, and texts that do not read as the
// value's numbers (or a type without them) are left to the reader.
struct hold_case_t {
    const char* name;
    const char* key;
    const char* text;
    me_hold_t result;
    // Null means that me_hold must leave the caller's buffer alone.
    const char* used;   // the held text on me_held_clamped
};
// One number out of bounds rewrites the whole text, so "1000000.1 0 0" comes back as "1e+06 0 0".
// As a float 1000000.1 is 1000000.125, still above the limit, so the row works in single precision
// too. On the other side 1e-40, too small for a normal float, and -0 count as within and are not
// tidied up.
const hold_case_t hold_cases[] = {
    {"vec3_nan_and_infinities", "place", "nan inf -inf", me_held_clamped, "0 1e+06 -1e+06"},
    {"vec3_one_nan", "place", "nan 58 2560", me_held_clamped, "0 58 2560"},
    {"vec3_at_the_limits", "place", "1e6, -1e6 0", me_held_within, nullptr},
    {"vec3_just_beyond", "place", "1000000.1 0 0", me_held_clamped, "1e+06 0 0"},
    {"float_far_below", "speed", "-1e30", me_held_clamped, "-1e+06"},
    {"float_below_normal", "speed", "1e-40", me_held_within, nullptr},
    {"float_negative_zero", "speed", "-0", me_held_within, nullptr},
    {"vec4_a_nan_among_them", "color", "1 NaN 0.5 1", me_held_clamped, "1 0 0.5 1"},
    {"vec3_too_few_numbers", "place", "nan 1", me_held_unread, nullptr},
    {"int_holds_no_floats", "count", "5", me_held_unread, nullptr},
};

class evalue_hold_t : public entity_fixture_t, public testing::WithParamInterface<hold_case_t> {};

TEST_P(evalue_hold_t, holds_each_number_within_the_limit)
{
    const hold_case_t& c = GetParam();
    c_item_t* item = nullptr;
    probe_entity_t* e = make<probe_entity_t>("test.probe", &item);
    // me_hold works on a definition and a text alone. The entity is needed only to reach its
    // definitions, and its value is never set here.
    const evalue_def_t* def = evalue_find(e->get_evalue_root(), c.key);
    ASSERT_NE(def, nullptr);
    // A marker text: if it is still there after the call, nothing was written for the within and
    // unread results.
    char used[64] = "untouched";
    EXPECT_EQ(me_hold(def, c.text, 1e6f, used, sizeof used), c.result);
    EXPECT_STREQ(used, c.used ? c.used : "untouched");
    tw_ci_dec_refs(item);
}
INSTANTIATE_TEST_SUITE_P(cases, evalue_hold_t, testing::ValuesIn(hold_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class evalue_def_t_test : public entity_fixture_t {};

TEST_F(evalue_def_t_test, defaults_are_applied_at_creation)
{
    c_item_t* item = nullptr;
    probe_entity_t* e = make<probe_entity_t>("test.probe", &item);
    EXPECT_EQ(e->count, 5);
    EXPECT_EQ(e->mask, 0xffu);
    // Comparing floats with == is fine here, since 0.5 and the color parts 0.25, 0.5, 0.75 and 1
    // are exact in binary.
    EXPECT_EQ(e->speed, 0.5f);
    EXPECT_TRUE(e->on);
    EXPECT_STREQ(e->label, "probe");
    EXPECT_EQ(e->place, vec3(1, 2, 3));
    EXPECT_EQ(e->color, vec4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(e->look, 1);
    // An array has no default elements; it starts empty.
    EXPECT_EQ(e->value_count("ids"), 0);
    tw_ci_dec_refs(item);
}

TEST_F(evalue_def_t_test, a_derived_class_redeclares_a_base_value)
{
    c_item_t* item = nullptr;
    probe_child_t* e = make<probe_child_t>("test.probe_child", &item);
    EXPECT_EQ(e->count, 7);     // the derived default wins over the base's 5
    EXPECT_EQ(e->extra, 9);
    EXPECT_EQ(e->speed, 0.5f);  // base values reached through the chain
    // Names are found without regard to case, and a base value can be set through the derived
    // entity just like its own.
    EXPECT_TRUE(e->set_value("SPEED", "2"));
    EXPECT_EQ(e->speed, 2.0f);
    tw_ci_dec_refs(item);
}

TEST_F(evalue_def_t_test, arrays_append_replace_and_refuse_gaps)
{
    c_item_t* item = nullptr;
    probe_entity_t* e = make<probe_entity_t>("test.probe", &item);
    // Without an index, setting an array value appends. The squares make each element tell its
    // place: element 9 must read back as 81.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(e->set_value("ids", std::to_string(i * i).c_str()));
    EXPECT_TRUE(e->set_value("points", "1 2 3", 0));   // index == count appends
    EXPECT_TRUE(e->set_value("points", "4 5 6"));
    EXPECT_TRUE(e->set_value("points", "7 8 9", 0));   // replaces
    EXPECT_FALSE(e->set_value("points", "1 1 1", 5));  // beyond the end
    EXPECT_FALSE(e->set_value("points", "1 1"));       // refused text appends nothing
    EXPECT_EQ(e->value_count("ids"), 10);
    EXPECT_EQ(e->value_count("points"), 2);
    // A single value counts as 1 and an unknown name as -1, which keeps the latter apart from an
    // empty array's 0.
    EXPECT_EQ(e->value_count("count"), 1);
    EXPECT_EQ(e->value_count("nothing"), -1);
    char text[32];
    EXPECT_EQ(e->get_value("ids", text, sizeof text, 9), 2);
    EXPECT_STREQ(text, "81");
    EXPECT_EQ(e->get_value("points", text, sizeof text, 0), 5);
    EXPECT_STREQ(text, "7 8 9");
    EXPECT_EQ(e->get_value("points", text, sizeof text, 2), -1);
    // Reading is stricter than setting: an array without an index has no text to give, although
    // setting it that way appends. The next line is the reverse case, an index on a single value,
    // refused as well.
    EXPECT_EQ(e->get_value("points", text, sizeof text), -1);
    EXPECT_EQ(e->get_value("count", text, sizeof text, 0), -1);
    tw_ci_dec_refs(item);
}

TEST_F(evalue_def_t_test, a_short_buffer_gets_the_cut_text_and_the_full_length)
{
    c_item_t* item = nullptr;
    probe_entity_t* e = make<probe_entity_t>("test.probe", &item);
    // Filled with x so that a missing terminating zero would show. The 4 bytes take "1 2" and the
    // zero, while the result is still 5; a caller sees the cut by a result not smaller than its
    // buffer.
    char text[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(e->get_value("place", text, sizeof text), 5);   // "1 2 3"
    EXPECT_STREQ(text, "1 2");
    // No buffer and size 0 just measure the text, so a caller can ask for the length first.
    EXPECT_EQ(e->get_value("place", nullptr, 0), 5);
    tw_ci_dec_refs(item);
}

namespace {

// A list of long names: the largest elements an entity class exposes.
class long_names_entity_t : public entity_t {
public:
    // The size includes the terminating zero, so a name has at most 1023 characters.
    static constexpr u32 name_size = 1024;
    ev_array_t names;   // char[1024]
    static const evalue_def_t defs[];
    const evalue_def_t* get_evalue_root() const override { return defs; }
};

const evalue_def_t long_names_entity_t::defs[] = {
    {"names", nullptr, ev_string, ev_array, long_names_entity_t::name_size, ev_field<&long_names_entity_t::names>,
     nullptr, nullptr, nullptr},
};

}  // namespace

TEST_F(evalue_def_t_test, a_list_of_1024_character_names_appends_up_to_its_element_size)
{
    // Built on the stack instead of through make, so there is no cache item to release.
    long_names_entity_t e;
    // 1023 characters and the zero fill the 1024 bytes of an element exactly; one more n would
    // need 1025.
    const std::string longest(long_names_entity_t::name_size - 1, 'n');
    EXPECT_TRUE(me_set(&e, &long_names_entity_t::defs[0], -1, "antler_l"));
    EXPECT_TRUE(me_set(&e, &long_names_entity_t::defs[0], -1, longest.c_str()));
    EXPECT_FALSE(me_set(&e, &long_names_entity_t::defs[0], -1, (longest + "n").c_str()));   // no room for the end
    // The refused name must not leave an empty third element behind.
    ASSERT_EQ(e.names.count, 2u);
    // The elements are asked for as char[1024], the same size as in the definition; the two must
    // be changed together.
    EXPECT_STREQ(*e.names.at<char[long_names_entity_t::name_size]>(0), "antler_l");
    EXPECT_EQ(std::string(*e.names.at<char[long_names_entity_t::name_size]>(1)), longest);
}
