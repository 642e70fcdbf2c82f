// Definition trees: look-ups, classes, the text format's faults and its round trip, the VFS
// writer and the cache loader of plain and enciphered files.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tolv/cipher.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// Parses definition texts into pools, then checks the resulting trees through find, the typed
// getters and the exact text the writer produces. text_of turns a pool back into text, so a tree
// can be written, read again and compared node by node with expect_same. Refusals are checked
// through last_error, which reads the captured log, so that check has to follow the failing call
// before another error is logged. Later tests put files in place first and reach them through
// external definitions or through the cache.
class def_pool_t_test : public host_fixture_t {};

std::string text_of(const def_pool_t& pool)
{
    // A null buffer of size 0 asks for the length alone. The terminator is not counted in it,
    // hence the n + 1 bytes for the second call, which must report the same n.
    const i32 n = pool.write_to_mem(nullptr, 0);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    EXPECT_EQ(pool.write_to_mem(s.data(), n + 1), n);
    // Cuts off the terminator the writer stored, so that the string compares equal to plain
    // literals.
    s.resize(static_cast<size_t>(n));
    return s;
}

std::string last_error()
{
    // Stays empty when no error was logged. The whole log is walked, so the result is the newest
    // error even if lines of another level follow it.
    std::string last;
    for (const log_line_t& l : log_lines())
        if (l.level == msg_error) last = l.text;
    return last;
}

// Holds eight root objects; deer, male and Zambia are nested and do not add to count(). The order
// matters too: get(1) must be the rifle. Adding a root or moving one changes what the tests below
// expect.
const char* const equipment_text = R"(# equipment and game data in one text
weapon_base {
    category = "rifle"
    public = true
    zero_range = 100
}
"30-06_bolt" : weapon_base {
    short = "30-06"
    zero_range = 200
}
scope_base {
}
sp_scope : /scope_base { short = "Spotter" }
tier00 { challenge00 = "/missions/a.def" challenge01 = "/missions/b.def" }
tier01 { challenge00 = "/missions/c.def" }
species {
    deer {
        male { antler_parts = true gender = 1 weight = 92.5 }
    }
}
map_areas { Zambia { map_lim = [0, 1024.5, -3, 7] wind = (0, 0.25, -1) } }
)";

TEST_F(def_pool_t_test, reads_typed_keys_dotted_paths_and_indexed_names)
{
    def_pool_t pool;
    // A length of -1 makes the reader take the text up to its terminator.
    ASSERT_TRUE(pool.read_from(equipment_text, -1, "game.def"));
    ASSERT_EQ(pool.count(), 8);
    EXPECT_STREQ(pool.get(1)->get_name(), "30-06_bolt");   // file order, quotes gone

    // Every part of a dotted path descends one level. A missing last part gives null, as the
    // look-up of "female" shows, even though species and deer exist.
    const def_obj_t* male = pool.find("species.deer.male");
    ASSERT_NE(male, nullptr);
    EXPECT_TRUE(male->get_bool("antler_parts"));
    EXPECT_EQ(male->get_int("gender", -1), 1);
    EXPECT_FLOAT_EQ(male->get_real("weight"), 92.5f);
    EXPECT_EQ(male->get_int("missing", -7), -7);
    // A missing key is told from an empty one by the null pointer; get_dvalue and the typed
    // getters return the caller's fallback instead.
    EXPECT_EQ(male->get_value("missing"), nullptr);
    EXPECT_STREQ(male->get_dvalue("missing", "fallback"), "fallback");
    EXPECT_EQ(pool.find("species.deer.female"), nullptr);

    // Indexed objects and keys, names without regard to case.
    const def_obj_t* tier1 = pool.find("TIER", 1);
    // The index becomes a two-digit ending: "TIER" with 1 matches tier01, and "Challenge" with 0
    // matches challenge00. tier01 holds that one key, so index 1 finds nothing in it.
    ASSERT_NE(tier1, nullptr);
    EXPECT_STREQ(tier1->get_value("Challenge", 0), "/missions/c.def");
    EXPECT_EQ(tier1->get_value("challenge", 1), nullptr);
    EXPECT_STREQ(pool.find("tier", 0)->get_value("challenge", 1), "/missions/b.def");
    EXPECT_EQ(pool.find("tier", -1), nullptr);   // "tier" alone names no object
    EXPECT_EQ(pool.find("tier", 2), nullptr);

    const def_obj_t* zambia = pool.find("map_areas.zambia");
    ASSERT_NE(zambia, nullptr);
    EXPECT_STREQ(zambia->get_name(), "Zambia");   // the case is kept
    // Starts as zeros so that values left unwritten cannot pass. 1024.5 and 0.25 have exact binary
    // forms, which allows comparing with EXPECT_EQ.
    f32 rect[4] = {};
    ASSERT_TRUE(zambia->get_rect("map_lim", rect));
    EXPECT_EQ(rect[1], 1024.5f);
    EXPECT_EQ(rect[2], -3.0f);
    f32 p[3] = {};
    ASSERT_TRUE(zambia->get_point("wind", p));
    EXPECT_EQ(p[1], 0.25f);
    EXPECT_EQ(p[2], -1.0f);
    // A point is kept as text with single blanks between the numbers: "(0, 0.25, -1)" loses its
    // brackets and commas.
    EXPECT_STREQ(zambia->get_value("wind"), "0 0.25 -1");
}

TEST_F(def_pool_t_test, classes_inherit_keys_and_are_listed_and_cloned_with_them)
{
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from(equipment_text, -1, "equipment.def"));
    const def_obj_t* rifle = pool.find("30-06_bolt");
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(rifle->based_on("weapon_base"));
    // A class matches with or without the leading slash and in either case, although the text says
    // "weapon_base" without one.
    EXPECT_TRUE(rifle->based_on("/WEAPON_BASE"));
    EXPECT_FALSE(rifle->based_on("scope_base"));
    EXPECT_FALSE(pool.find("weapon_base")->based_on("weapon_base"));   // an object is not its own class
    EXPECT_STREQ(rifle->get_value("category"), "rifle");   // inherited
    EXPECT_EQ(rifle->get_int("zero_range"), 200);          // own key wins
    EXPECT_TRUE(pool.find("sp_scope")->based_on("scope_base"));   // "/name" names a root object

    // Cloned into a pool without the bases, the records still read and classify the same.
    def_pool_t gear;
    // Listing copies the matching objects into gear and returns how many matched. weapon_base
    // itself is not among them, because an object is not its own class, so the two calls leave two
    // objects.
    EXPECT_EQ(pool.list_by_class("weapon_base", &gear, true), 1);
    EXPECT_EQ(pool.list_by_class("scope_base", &gear, true), 1);
    ASSERT_EQ(gear.count(), 2);
    const def_obj_t* copy = gear.find("30-06_bolt");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->get_value("category"), "rifle");
    // The rifle has no "public" of its own. The copy must carry it as a key, since gear holds no
    // weapon_base to ask.
    EXPECT_TRUE(copy->get_bool("public"));
    EXPECT_EQ(copy->get_int("zero_range"), 200);
    // The class name stays on the copy and matches although no object of that name exists in gear.
    EXPECT_TRUE(copy->based_on("weapon_base"));
    // The second listing is added behind the first and does not replace it.
    EXPECT_STREQ(gear.get(1)->get_name(), "sp_scope");

    // A base chain that loops ends instead of recursing for ever.
    def_pool_t loop;
    ASSERT_TRUE(loop.read_from("a : b { }\nb : a { }\n", -1, "loop.def"));
    // The search goes from a to b and back to a, where it has to stop and report the key as
    // missing.
    EXPECT_EQ(loop.find("a")->get_value("x"), nullptr);
    EXPECT_FALSE(loop.find("a")->based_on("c"));
    EXPECT_TRUE(loop.find("a")->based_on("a"));   // through b
}

TEST_F(def_pool_t_test, objects_are_made_added_found_and_removed)
{
    def_pool_t pool;
    // With true as the last argument the missing parts of the path are made as well: a, then b,
    // then c03. The index applies to the last part only.
    def_obj_t* created = pool.find("a.b.c", 3, true);
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(created->get_name(), "c03");
    EXPECT_EQ(pool.find("A.B.C03"), created);
    EXPECT_EQ(pool.find("a.b.c", 3, true), created);   // found, not made again

    // new_object gives an object that belongs to no pool yet; add_object attaches it, and an
    // object can be attached in one place only.
    def_obj_t* animal = def_pool_t::new_object("animal", 7);
    EXPECT_STREQ(animal->get_name(), "animal07");
    ASSERT_TRUE(pool.add_object(animal));
    EXPECT_FALSE(pool.add_object(animal));              // already in a pool
    EXPECT_EQ(last_error(), "[def_pool_t] cannot add animal07: it already belongs to a pool");
    EXPECT_FALSE(created->add_object(pool.find("a")));  // an object cannot go below itself
    // The two roots are a and animal07; b and c03 hang below a and are not counted.
    EXPECT_EQ(pool.count(), 2);

    // Setters replace in place; remove takes a key away; clear empties an object but keeps its name.
    ASSERT_TRUE(animal->set_int("score", 5));
    ASSERT_TRUE(animal->set_value("species", "deer"));
    ASSERT_TRUE(animal->set_int("score", 9));
    ASSERT_TRUE(animal->set_bool("bonus_tag", true, 2));
    // Four setter calls leave three keys: the second "score" overwrites the first at place 0, and
    // the index 2 gives bonus_tag02 a name of its own.
    EXPECT_EQ(animal->keys.size(), 3u);
    EXPECT_EQ(animal->keys[0].name, "score");
    EXPECT_EQ(animal->get_int("score"), 9);
    EXPECT_TRUE(animal->get_bool("bonus_tag", false, 2));
    EXPECT_STREQ(animal->keys[2].name.c_str(), "bonus_tag02");
    // Removal ignores case as look-up does. The second call finds nothing left and says so.
    EXPECT_TRUE(animal->remove("SCORE"));
    EXPECT_FALSE(animal->remove("score"));
    animal->clear();
    EXPECT_TRUE(animal->keys.empty());
    EXPECT_STREQ(animal->get_name(), "animal07");

    // Removing b takes c03 along with it, so created is not used after this point.
    EXPECT_TRUE(pool.remove_object("a.b"));
    EXPECT_EQ(pool.find("a.b.c", 3), nullptr);
    EXPECT_TRUE(pool.remove_object(animal));
    // The object was just removed by pointer, so the look-up by name fails. Only a remains of the
    // two roots.
    EXPECT_FALSE(pool.remove_object("animal", 7));
    EXPECT_EQ(pool.count(), 1);
}

TEST_F(def_pool_t_test, binary_entries_keep_every_byte)
{
    def_obj_t scores("mini_game", 3);
    // Begins with a zero byte and holds another: handled as a terminated text, the block would
    // come out empty. 0xff and 0x80 show that high bytes survive.
    const u8 record[6] = {0x00, 0xff, 0x10, 0x00, 0x7f, 0x80};
    ASSERT_TRUE(scores.set_binary("score", record, sizeof record, 0));
    ASSERT_TRUE(scores.set_binary("score", record, 0, 1));
    // A value that no block here has, so the sizes checked below must have been written by
    // get_binary.
    u32 size = 99;
    const u8* got = scores.get_binary("score", &size, 0);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(std::memcmp(got, record, 6), 0);
    // An empty block still gives a non-null pointer with size 0; null is kept for a block that
    // does not exist, as index 2 shows.
    EXPECT_NE(scores.get_binary("score", &size, 1), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(scores.get_binary("score", &size, 2), nullptr);
    EXPECT_EQ(scores.get_value("score", 0), nullptr);   // no text form

    def_pool_t pool;
    // scores lives on the stack, so the pool is given a heap object that clones it.
    def_obj_t* o = def_pool_t::new_object("mini_game", 3);
    ASSERT_TRUE(o->clone(&scores));
    ASSERT_TRUE(pool.add_object(o));
    // Two lower-case digits stand for one byte, so six bytes give twelve digits, and the empty
    // block is written as <>.
    EXPECT_EQ(text_of(pool), "mini_game03 {\n    score00 = <00ff10007f80>\n    score01 = <>\n}\n");
}

// depth objects, each opened inside the one before, on one line.
std::string nested_text(int depth)
{
    // No object is closed. At depth 40 the limit of 32 is passed first, so the error is about
    // nesting and not about a missing '}'.
    std::string s;
    for (int i = 0; i < depth; ++i) s += "o { ";
    return s;
}

struct damaged_case_t {
    const char* name;
    // A std::string rather than a pointer, because one case contains a zero byte and needs its
    // true length.
    std::string text;
    const char* message;
};

const damaged_case_t damaged_cases[] = {
    {"object_not_closed", "a {\n  x = 1\n", "[def_pool_t] t.def:3: object 'a' not closed with '}'"},
    {"key_without_value", "a {\n  x =\n}\n", "[def_pool_t] t.def:3: key 'x' has no valid value (found '}')"},
    {"line_break_in_text", "a {\n  s = \"abc\n}\n", "[def_pool_t] t.def:2: line break inside a quoted text"},
    {"unknown_escape", "a { s = \"\\q\" }", "[def_pool_t] t.def:1: unknown escape '\\q'"},
    {"point_of_two_numbers", "a {\n p = (1, 2)\n}", "[def_pool_t] t.def:2: expected ',' in a list of 3 numbers, found ')'"},
    {"key_outside_object", "\n\nx = 1\n", "[def_pool_t] t.def:3: key 'x' outside an object"},
    {"stray_brace", "}\n", "[def_pool_t] t.def:1: expected an object name, found '}'"},
    {"zero_byte_inside", std::string("a {\0 }", 6), "[def_pool_t] t.def:1: expected a key or object name in 'a', found byte 0x00"},
    {"bad_binary_digit", "a { b = <0g> }", "[def_pool_t] t.def:1: expected two hexadecimal digits in a binary block, found '0'"},
    {"number_with_two_points", "a { n = 1.2.3 }", "[def_pool_t] t.def:1: key 'n' has no valid value (found '1')"},
    {"unknown_directive", "@include \"x\"\n", "[def_pool_t] t.def:1: unknown directive '@include'"},
    {"nested_too_deep", nested_text(40), "[def_pool_t] t.def:1: objects nested deeper than 32"},
};

class def_pool_damaged_t : public host_fixture_t, public testing::WithParamInterface<damaged_case_t> {};

TEST_P(def_pool_damaged_t, is_refused_with_file_and_line_and_leaves_the_pool_as_it_was)
{
    // One good object is read first. Several damaged texts open an object before the fault
    // appears, and that half-read object must not show up beside "kept".
    const damaged_case_t& c = GetParam();
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from("kept { v = 1 }", -1, "first.def"));
    // The length is passed explicitly so that the reader meets the zero byte instead of ending
    // there.
    EXPECT_FALSE(pool.read_from(c.text.data(), static_cast<i32>(c.text.size()), "t.def"));
    EXPECT_EQ(last_error(), c.message);
    ASSERT_EQ(pool.count(), 1);
    EXPECT_EQ(pool.find("kept")->get_int("v"), 1);
}

INSTANTIATE_TEST_SUITE_P(cases, def_pool_damaged_t, testing::ValuesIn(damaged_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- round trip over random trees ----

std::string random_bytes(std::mt19937* rng, size_t max_length)
{
    // Quotes, backslashes, blanks, line breaks, control bytes, '#', braces and non-ASCII bytes.
    static const char odd_characters[] = "\"\\ \n\r\t\x01\x1f\x7f#{}=:,()[]<>@.\xc3\xa9\xff\x80";
    std::string s;
    // Gives lengths from 0 to max_length inclusive, so empty names and values turn up as well.
    const size_t n = (*rng)() % (max_length + 1);
    for (size_t i = 0; i < n; ++i) {
        const u32 pick = (*rng)() % 4;
        // One byte in four comes from the odd characters, one in four is any value from 1 to 255,
        // and the rest are letters. Zero is left out because the results are passed on through
        // c_str(), which would cut them there; the - 1 skips the array's own terminator.
        if (pick == 0) s.push_back(odd_characters[(*rng)() % (sizeof odd_characters - 1)]);
        else if (pick == 1) s.push_back(static_cast<char>(1 + (*rng)() % 255));
        else s.push_back(static_cast<char>('a' + (*rng)() % 26));
    }
    return s;
}

// Gives the object up to six keys, perhaps a class, and up to three children filled the same way.
// Callers start at depth 1 and depth 3 adds no children, so a tree has at most three levels.
void fill_random(def_obj_t* o, std::mt19937* rng, int depth)
{
    const int keys = static_cast<int>((*rng)() % 7);
    for (int i = 0; i < keys; ++i) {
        // Distinct prefixes keep the names distinct whatever random bytes follow.
        const std::string key = "k" + std::to_string(i) + "_" + random_bytes(rng, 6);
        std::uniform_real_distribution<f32> real(-1e6f, 1e6f);
        // Seven draws for six named cases and the default, so each kind of value is equally
        // likely.
        switch ((*rng)() % 7) {
        case 0: o->set_value(key.c_str(), random_bytes(rng, 20).c_str()); break;
        case 1: o->set_int(key.c_str(), static_cast<i32>((*rng)())); break;
        case 2: o->set_real(key.c_str(), real(*rng) / static_cast<f32>(1 + (*rng)() % 1000)); break;
        case 3: o->set_bool(key.c_str(), (*rng)() % 2 == 0); break;
        case 4: {
            // Negative zero and a very small number sit beside the random one to test the sign and
            // the exponent in the text form.
            const f32 p[3] = {real(*rng), -0.0f, 1e-30f};
            o->set_point(key.c_str(), p);
            break;
        }
        case 5: {
            const f32 r[4] = {real(*rng), 0.1f, 3.0f, -real(*rng)};
            o->set_rect(key.c_str(), r);
            break;
        }
        default: {
            std::string bytes = random_bytes(rng, 12);
            // random_bytes never yields a zero, so one is added here: only a binary block can
            // carry it.
            bytes.push_back('\0');
            o->set_binary(key.c_str(), bytes.data(), static_cast<u32>(bytes.size()));
            break;
        }
        }
    }
    // The class name is random and need not name an object; the round trip only has to preserve
    // it.
    if ((*rng)() % 3 == 0) o->classes.emplace_back(random_bytes(rng, 5).c_str());
    if (depth >= 3) return;
    const int children = static_cast<int>((*rng)() % 4);
    for (int i = 0; i < children; ++i) {
        def_obj_t* c = def_pool_t::new_object(random_bytes(rng, 8).c_str());
        fill_random(c, rng, depth + 1);
        EXPECT_TRUE(o->add_object(c));
    }
}

void expect_same(const def_pool_t& a, const def_pool_t& b)
{
    // The counts are compared first because the loop indexes both pools. A failed ASSERT leaves
    // only this call, so the outer levels of the recursion go on.
    ASSERT_EQ(a.count(), b.count());
    for (i32 i = 0; i < a.count(); ++i) {
        // Pairs objects by place and not by name, since random names can be empty or equal.
        const def_obj_t* x = a.get(i);
        const def_obj_t* y = b.get(i);
        ASSERT_EQ(x->name, y->name);
        ASSERT_EQ(x->classes, y->classes);
        ASSERT_EQ(x->keys.size(), y->keys.size());
        for (size_t k = 0; k < x->keys.size(); ++k) {
            EXPECT_EQ(x->keys[k].name, y->keys[k].name);
            EXPECT_EQ(x->keys[k].type, y->keys[k].type);
            // Compares the stored text rather than the number, so a lost digit or decimal point
            // shows.
            EXPECT_EQ(x->keys[k].value, y->keys[k].value);
        }
        // An object is also the pool of its children, which lets the function call itself on it.
        expect_same(*x, *y);
    }
}

TEST_F(def_pool_t_test, written_text_reads_back_as_the_same_tree)
{
    // A fixed seed gives the generator the same sequence on each run; the round number in the
    // trace then tells which tree failed.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        def_pool_t pool;
        const int objects = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < objects; ++i) {
            def_obj_t* o = def_pool_t::new_object(random_bytes(&rng, 8).c_str());
            fill_random(o, &rng, 1);
            ASSERT_TRUE(pool.add_object(o));
        }
        const std::string text = text_of(pool);
        def_pool_t back;
        ASSERT_TRUE(back.read_from(text.data(), static_cast<i32>(text.size()), "round.def")) << text;
        expect_same(pool, back);
        // Writing the tree that was read must give the same bytes, so the text form is stable
        // after one pass.
        EXPECT_EQ(text_of(back), text);
    }
}

TEST_F(def_pool_t_test, a_first_name_that_begins_with_a_byte_order_mark_reads_back)
{
    // A reader drops a byte order mark at the start of a text; the name must not lose it.
    const char text[] = "\"\xEF\xBB\xBF\"{}\t";
    def_pool_t pool;
    // Here the mark follows a quote, so it belongs to the name and is not dropped. The - 1 leaves
    // out the literal's terminator.
    ASSERT_TRUE(pool.read_from(text, static_cast<i32>(sizeof text - 1), "bom.def"));
    ASSERT_EQ(pool.count(), 1);
    // The name is just the three bytes of the mark. Written without quotes, they would open the
    // text and the next read would drop them, leaving the object without its name.
    const std::string written = text_of(pool);
    def_pool_t back;
    ASSERT_TRUE(back.read_from(written.data(), static_cast<i32>(written.size()), "bom.def")) << written;
    expect_same(pool, back);
}

TEST_F(def_pool_t_test, typed_setters_read_back_exactly)
{
    def_obj_t o("values");
    // 0.1 has no exact binary form, 1e-38 lies below the smallest normal float, 3.4028235e38 is
    // the largest float, and 16777217 does not fit a float's 24-bit precision and becomes
    // 16777216.
    const f32 reals[] = {0.1f, -3.0f, 1e-38f, 3.4028235e38f, 16777217.0f, -0.0f};
    for (size_t i = 0; i < sizeof reals / sizeof reals[0]; ++i) ASSERT_TRUE(o.set_real("r", reals[i], static_cast<i32>(i)));
    // Its magnitude, 2147483648, does not fit an i32, so a reader that negates after parsing the
    // digits would overflow.
    o.set_int("min", INT32_MIN);
    def_pool_t pool;
    def_obj_t* copy = def_pool_t::new_object("values");
    copy->clone(&o);
    ASSERT_TRUE(pool.add_object(copy));
    const std::string text = text_of(pool);
    def_pool_t back;
    ASSERT_TRUE(back.read_from(text.data(), -1, "values.def"));
    for (size_t i = 0; i < sizeof reals / sizeof reals[0]; ++i) {
        SCOPED_TRACE(i);
        // The fallback 99 is not among the values, so a key that was lost cannot pass.
        EXPECT_EQ(back.find("values")->get_real("r", 99.0f, static_cast<i32>(i)), reals[i]);
    }
    EXPECT_EQ(back.find("values")->get_int("min"), INT32_MIN);
    // The reals took places 0 to 5, so this is r04. Without the ".0" the text would read back as
    // an integer and the type below would change.
    EXPECT_EQ(back.find("values")->keys[4].value, "16777216.0");   // a whole real keeps its point
    EXPECT_EQ(back.find("values")->keys[4].type, def_real);
}

// ---- files ----

TEST_F(def_pool_t_test, write_to_a_vfs_file_limits_the_count_and_reads_back)
{
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from("a { x = 1 }\nb { y = \"two\" }\nc { }\n", -1, "src.def"));
    const i32 f = tw__vfs_open("/out.def", vfs_wronly | vfs_creat | vfs_trunc, 0666);
    ASSERT_GE(f, 0);
    // Starts at object 0 and writes at most two, so c is missing from the file.
    ASSERT_TRUE(pool.write_to(f, 0, 2));
    ASSERT_EQ(tw_vfs_close(f), 0);
    EXPECT_EQ(read_file("/out.def"), "a {\n    x = 1\n}\nb {\n    y = \"two\"\n}\n");
    EXPECT_FALSE(pool.write_to(-1, 0, -1));
    EXPECT_EQ(last_error(), "[def_pool_t] cannot write definitions to file -1");
}

TEST_F(def_pool_t_test, external_definitions_give_bases_and_are_written_back)
{
    write_file("/defs/basedefs.def", "ai_type { sight = 30 }\n");
    def_pool_t mission;
    ASSERT_TRUE(mission.add_extdefs("/defs/basedefs.def"));
    // The index -1 means the plain name, without a number added.
    def_obj_t* animals = mission.find("animals", -1, true);
    def_obj_t* deer = def_pool_t::new_object("animal", 0);
    // Only the class name is recorded here. The base is looked up when a key is asked for, by
    // which time deer hangs in the mission, whose external definitions hold ai_type.
    deer->inherit_from("/ai_type");
    ASSERT_TRUE(animals->add_object(deer));
    EXPECT_EQ(deer->get_int("sight"), 30);
    const std::string text = text_of(mission);
    // The base's keys are not written, just the reference and the @extdefs line, so reading this
    // text back needs the external file again.
    EXPECT_EQ(text, "@extdefs \"/defs/basedefs.def\"\nanimals {\n    animal00 : /ai_type {\n    }\n}\n");
    def_pool_t back;
    ASSERT_TRUE(back.read_from(text.data(), -1, "m.def"));
    EXPECT_EQ(back.find("animals.animal", 0)->get_int("sight"), 30);

    EXPECT_FALSE(mission.add_extdefs("/defs/none.def"));
    EXPECT_EQ(last_error(), "[def_pool_t] cannot read external definitions /defs/none.def");
}

// Files that name each other (or themselves) as external definitions are read once each: the
// loop is cut and reported instead of recursing until the stack runs out.
TEST_F(def_pool_t_test, external_definitions_that_loop_are_read_once)
{
    write_file("/defs/self.def", "@extdefs \"/defs/self.def\"\nself_base { sight = 1 }\n");
    write_file("/defs/a.def", "@extdefs \"/defs/b.def\"\na_base { sight = 2 }\n");
    write_file("/defs/b.def", "@extdefs \"/defs/a.def\"\nb_base { range = 3 }\n");
    struct row_t { const char* path; const char* error; const char* base; i32 sight; };
    // For a.def the loop closes inside b.def, which names a.def while that is still being read;
    // the message therefore names the file that would be entered twice.
    const row_t rows[] = {
        {"/defs/self.def", "[def_pool_t] /defs/self.def includes itself through @extdefs", "self_base", 1},
        {"/defs/a.def", "[def_pool_t] /defs/a.def includes itself through @extdefs", "a_base", 2},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.path);
        def_pool_t pool;
        // A loop that was cut is logged as an error, yet the call succeeds and the objects of the
        // file are usable.
        ASSERT_TRUE(pool.add_extdefs(r.path));
        EXPECT_EQ(last_error(), r.error);
        def_obj_t* deer = def_pool_t::new_object("deer");
        deer->inherit_from(r.base);
        ASSERT_TRUE(pool.add_object(deer));
        EXPECT_EQ(deer->get_int("sight", 0), r.sight);
    }
}

// A file that names itself under six spellings of its path. Compared as text, each spelling
// would read the file again under the five others (6! reads); by normal form every one of them
// is cut at once.
TEST_F(def_pool_t_test, a_file_that_names_itself_under_other_spellings_is_read_once)
{
    // All six come to /defs/spell.def once the single dots, the doubled slashes, the missing first
    // slash and the "x/.." are resolved.
    const char* const spellings[] = {"/defs/spell.def",  "/defs/./spell.def", "defs/spell.def",
                                     "//defs/spell.def", "/defs//spell.def",  "/x/../defs/spell.def"};
    std::string text;
    for (const char* s : spellings) text += std::string("@extdefs \"") + s + "\"\n";
    text += "spell_base { sight = 4 }\n";
    write_file("/defs/spell.def", text);
    def_pool_t pool;
    ASSERT_TRUE(pool.add_extdefs("/defs/spell.def"));
    // One error for each line of the file. Had one spelling slipped through, the file would have
    // been read again and logged more.
    EXPECT_EQ(log_count_containing(msg_error, "includes itself through @extdefs"), 6);
    for (const char* s : spellings) {
        SCOPED_TRACE(s);
        // The message repeats the path as the file spells it, not its normal form.
        EXPECT_EQ(log_count(msg_error, std::string("[def_pool_t] ") + s + " includes itself through @extdefs"), 1);
    }
    def_obj_t* deer = def_pool_t::new_object("deer");
    deer->inherit_from("spell_base");
    ASSERT_TRUE(pool.add_object(deer));
    EXPECT_EQ(deer->get_int("sight", 0), 4);
}

// Every object based on two copies of the next: a look-up that follows each base separately
// makes 2^32 steps. Each object's bases are searched once per look-up instead.
TEST_F(def_pool_t_test, a_base_chain_that_branches_and_loops_ends_quickly)
{
    std::string text;
    for (int i = 0; i < 30; ++i) {
        char line[96];
        // The remainder makes o29 name o0, which closes the ring.
        std::snprintf(line, sizeof line, "o%d : o%d, o%d { k%d = %d }\n", i, (i + 1) % 30, (i + 1) % 30, i, i);
        text += line;
    }
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from(text.data(), -1, "loop.def"));
    const def_obj_t* first = pool.find("o0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_int("k29", -1), 29);
    // A missing key is the costly case, since no hit ends the search early and the whole ring has
    // to be walked.
    EXPECT_EQ(first->get_int("missing", -1), -1);
    EXPECT_TRUE(first->based_on("o29"));
    EXPECT_FALSE(first->based_on("nothing"));
    def_pool_t listed;
    // The ring makes every object a descendant of o5, o5 included, as it comes back to itself
    // through the others.
    EXPECT_EQ(pool.list_by_class("o5", &listed), 30);
    EXPECT_EQ(listed.find("o0")->get_int("k29", -1), 29);
}

TEST_F(def_pool_t_test, cache_maps_plain_and_enciphered_files_to_pools)
{
    ASSERT_TRUE(def_loader_register());
    write_file("/defs/plain.def", "general { area = \"zambia\" }\n");
    // The upper-case extension checks that the loader's match on ".def" ignores case.
    write_file("/saves/Hunter.DEF", "hunter { name = \"Ann\" }\n");
    cipher_key_t* key = cipher_key_gen(cipher_default_key_number);
    ASSERT_TRUE(cipher_file("/saves/Hunter.DEF", key));
    // The key is not handed to the loader, which has to obtain it itself when the file is mapped.
    cipher_key_free(key);
    ASSERT_NE(read_file("/saves/Hunter.DEF").substr(1, 3), "hun");

    struct row_t { const char* path; const char* object; const char* key; const char* value; };
    const row_t rows[] = {{"/defs/plain.def", "general", "area", "zambia"},
                          {"/saves/Hunter.DEF", "hunter", "name", "Ann"}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.path);
        c_item_t* item = tw_mm_map(r.path, 0xa00);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->data, nullptr);
        // For a definition file the item's data is the parsed pool and not the bytes of the file.
        const def_pool_t* pool = static_cast<const def_pool_t*>(item->data);
        ASSERT_NE(pool->find(r.object), nullptr);
        EXPECT_STREQ(pool->find(r.object)->get_value(r.key), r.value);
        // Gives back the reference taken by the mapping; the pool belongs to the item, so it is
        // not used after this.
        tw_ci_dec_refs(item);
    }

    // Damaged and missing files give no item; other extensions are left to the cache.
    std::string damaged = read_file("/saves/Hunter.DEF");
    // Flips a single bit of the last byte, which must be enough for the whole file to be refused.
    damaged.back() ^= 0x01;
    write_file("/saves/bad.def", damaged);
    EXPECT_EQ(tw_mm_map("/saves/bad.def", 0xa00), nullptr);
    EXPECT_EQ(last_error(), "[def_pool_t] cannot decipher /saves/bad.def");
    EXPECT_EQ(tw_mm_map("/saves/none.def", 0xa00), nullptr);
    write_file("/notes.txt", "hello");
    c_item_t* other = tw_mm_map("/notes.txt", 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(other->data), 5), "hello");
    tw_ci_dec_refs(other);
    def_loader_unregister();
}

// An object of many keys, every seventh given again later in other case: each key keeps its
// first place and name and takes its last value, in the object read and in its resolved copy.
TEST_F(def_pool_t_test, an_object_of_many_keys_reads_every_key_once)
{
    // Large enough that comparing each new key with all the earlier ones would cost about 200
    // million comparisons.
    constexpr int key_count = 20000;
    std::string text = "big {\n";
    for (int i = 0; i < key_count; ++i) text += "    key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    // Repeats 2858 keys, 0 to 19999 in steps of 7, under upper-case names. They match the earlier
    // ones, so the object still ends with 20000 keys.
    for (int i = 0; i < key_count; i += 7) text += "    KEY" + std::to_string(i) + " = " + std::to_string(-i) + "\n";
    text += "}\n";
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from(text.data(), static_cast<i32>(text.size()), "big.def"));
    def_pool_t listed;
    ASSERT_EQ(pool.list_to(&listed), 1);
    for (const def_pool_t* p : {static_cast<const def_pool_t*>(&pool), static_cast<const def_pool_t*>(&listed)}) {
        const def_obj_t* big = p->find("big");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(big->keys.size(), static_cast<size_t>(key_count));
        for (int i = 0; i < key_count; ++i) {
            const def_key_t& k = big->keys[static_cast<size_t>(i)];
            ASSERT_EQ(k.name.c_str(), "key" + std::to_string(i));
            // key7 reads -7 and keeps its lower-case name, while key8 still reads 8.
            ASSERT_EQ(k.value.c_str(), std::to_string(i % 7 == 0 ? -i : i));
        }
    }
}

// The loader claims every ".def" path; when the host has no memory for its item the mapping
// fails, rather than giving a plain file item whose data is the text instead of a pool.
TEST_F(def_pool_t_test, a_loader_without_memory_for_its_item_fails_the_mapping)
{
    write_file("/defs/plain.def", "general { area = \"zambia\" }\n");
    host_memory_fail_nth(1);   // the item record the loader asks the cache for
    c_item_t* item = tw_mm_map("/defs/plain.def", 0xa00);
    // Turned off at once, so that the second mapping below cannot be hit.
    host_memory_fail_nth(0);
    EXPECT_EQ(item, nullptr);
    // EXPECT_EQ does not leave the test, so an unexpected item is still released.
    if (item) tw_ci_dec_refs(item);
    EXPECT_EQ(last_error(), "[cache] cannot map /defs/plain.def: its loader could not make the item");
    // With memory again the same path is a pool.
    item = tw_mm_map("/defs/plain.def", 0xa00);
    ASSERT_NE(item, nullptr);
    const auto* pool = static_cast<const def_pool_t*>(item->data);
    ASSERT_NE(pool, nullptr);
    EXPECT_STREQ(pool->find("general")->get_value("area"), "zambia");
    tw_ci_dec_refs(item);
}

}  // namespace
