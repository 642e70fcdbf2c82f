// The reader's messages that a plain text cannot reach on its own: files that cannot be
// stat'ed, allocated or read, and the record buffer filling at each of its places.
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "tests/render/pba_fixture.h"

namespace {

const std::string posture = "features { \"posture\" { \"stand\" \"lie\" } }";

class pba_parse_errors_t : public pba_fixture_t {};

// A folder where the file should be opens as a folder stream, which has no size.
TEST_F(pba_parse_errors_t, a_folder_cannot_be_stated)
{
    write_file("/models/dir.pba/inside", "x");
    EXPECT_EQ(host->mm_map("/models/dir.pba", 0), nullptr);
    EXPECT_EQ(log_count(msg_error, "\\m[pba parse] cannot stat file /models/dir.pba [Is a directory]"), 1);
}

// The host table of the module with a vfs_read that fails (EIO) on its n-th call.
const host_api_t* real_host = nullptr;
int reads_left = 0;

i32 failing_read(i32 file, void* buffer, i32 size)
{
    if (reads_left-- == 0) {
        host_set_errno(EIO);
        return -1;
    }
    return real_host->vfs_read(file, buffer, size);
}

// The top-level file is the module's first read, an included file its second: a failed read
// refuses the file in the first case and leaves the include out (the parse goes on) in the second.
TEST_F(pba_parse_errors_t, a_failed_read_is_reported)
{
    write_file("/models/a.inc", "\"inside\" { }");
    const std::string text = pba_text(posture, "behaviors { @include \"a.inc\" \"after\" { } }");
    struct row_t { const char* name; int reads_before; const char* message; bool refused; };
    const row_t rows[] = {
        {"top_level", 0, "\\m[pba parse] error reading from file /models/t.pba [Input/output error]", true},
        {"include", 1, "\\r[pba scan] /models/t.pba:4 can't load : /models/a.inc (Input/output error)", false},
    };
    real_host = host;
    host_api_t table = *host;
    table.vfs_read = &failing_read;
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        host_messages_reset();
        reads_left = r.reads_before;
        module_set_host(&table);
        const pba_info_t* info = parse(text);
        module_set_host(real_host);
        EXPECT_EQ(info == nullptr, r.refused);
        EXPECT_EQ(log_count(msg_error, r.message), 1);
        if (info) {
            EXPECT_EQ(info->behavior_count, 1u);   // "after" only
        }
        drop();
    }
}

// Every host allocation of a load with an include failed in turn: among the refusals are the
// text buffer of the file, the scanner buffers of both texts and the included text's buffer.
TEST_F(pba_parse_errors_t, failed_allocations_of_the_reader_are_reported)
{
    write_file("/models/a.inc", "\"inside\" { }");
    const std::string text = pba_text(posture, "behaviors { @include \"a.inc\" \"after\" { } }");
    write_file("/models/t.pba", text);
    const std::string size = std::to_string(text.size());
    const std::vector<std::string> wanted = {
        "\\m[pba parse] cannot allocate buffer for stat file /models/t.pba [" + size + " bytes]",
        "\\r[pba scan] /models/t.pba:1 cannot allocate a scanner buffer (",
        "\\r[pba scan] /models/t.pba:4 cannot allocate a scanner buffer (",
        "\\r[pba scan] /models/t.pba:4 can't load : /models/a.inc (",
    };
    std::set<std::string> seen;
    auto run = [&] {
        c_item_t* got = host->mm_map("/models/t.pba", 0);
        for (const std::string& w : wanted)
            if (log_count_containing(msg_error, w) > 0) seen.insert(w);
        if (got) host->ci_dec_refs(got);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0);
        return got != nullptr;
    };
    ASSERT_TRUE(run());   // fills the pools that keep their blocks
    seen.clear();
    EXPECT_GT(fail_each_allocation({}, run), 0);
    for (const std::string& w : wanted) EXPECT_EQ(seen.count(w), 1u) << w;
}

// The record buffer (32 KB) filled at each place a part of the file is added to it. A filler of
// features grows in steps of 4 bytes (one feature name 4 characters longer each step); the part
// under test follows on line 3. From the first step where the record overflows, each further
// step makes it overflow one place earlier in that part: the places met, in that order, are
// the part's places backwards.
//
// Not reachable and so not here: "input:1a" and "input:1b" (the header comes first and always
// fits), the alignment check after a channel's name (the record's size is a multiple of 4), and
// "parser stack overflow": every list of the grammar is left-recursive, so the parser's stack
// stays as deep as the nesting of sections, far below its 10,000 entries.
constexpr int filler_features = 60;
constexpr int filler_steps = 15 * filler_features;

std::string filler_text(int step)
{
    std::string states;
    for (int j = 0; j < 7; ++j) states += " \"" + std::string(63, char('a' + j)) + "\"";
    std::string text = "\"deer\" : \"demo.psx\" {\nfeatures { \"t\" { \"s\" }";
    for (int i = 0; i < filler_features; ++i) {
        const int grow = step / filler_features + (i < step % filler_features ? 1 : 0);
        char name[8];
        std::snprintf(name, sizeof name, "f%02d", i);
        text += " \"" + std::string(name) + std::string(4 * static_cast<size_t>(grow), 'x') + "\" {" + states + " }";
    }
    return text + "\n";
}

// The place of the record overflow the last parse reported, "" when none.
std::string overflow_place()
{
    const std::string mark = "tbuf overflow [";
    for (const log_line_t& l : log_lines()) {
        const size_t at = l.text.find(mark);
        if (at == std::string::npos) continue;
        const size_t from = at + mark.size();
        return l.text.substr(from, l.text.find(']', from) - from);
    }
    return "";
}

struct place_case_t {
    const char* name;
    const char* part;                          // line 3, after the filler's features
    std::vector<std::string> places;           // the part's places, last first
};

class pba_record_places_t : public pba_parse_errors_t, public testing::WithParamInterface<place_case_t> {
protected:
    std::string place_at(int step)
    {
        host_messages_reset();
        const pba_info_t* info = parse(filler_text(step) + GetParam().part + "\n");
        const std::string place = overflow_place();
        EXPECT_EQ(info == nullptr, !place.empty()) << step;
        return place;
    }
};

const place_case_t place_cases[] = {
    {"feature", "\"u\" { \"s\" \"v\" } } animations { } behaviors { } }",
     {"meta_features:1b", "meta_features:1d", "meta_features:1c", "meta_features:1a", "meta_feature:1b", "meta_feature:1a"}},
    {"attribute", "} attributes { \"a\" : \"string\" { init : \"xyz\" } } animations { } behaviors { } }",
     {"meta_attributes:1b", "meta_attributes:1a", "meta_attribute:1b", "meta_attribute:1a"}},
    {"animation", "} animations { \"a\" : \"wave.psa\" } behaviors { } }",
     {"animations:1a", "animation_header:1b", "animation_header:1a"}},
    {"behaviour", "} attributes { \"label\" : \"string\" { } } animations { } behaviors { \"b\" { attributes { \"label\" : \"x\" } "
                  "channels { \"c\" { 0 warp { warp : \"1\" } } } } } }",
     {"behavior_header:1a", "channels:1a", "channel_header:1a", "attribute_map:1a", "behavior_header:1d", "behavior_header:1c",
      "behavior_header:1b", "behavior_header:1a"}},
    {"transitions", "} animations { \"a\" : \"wave.psa\" } behaviors { } transitions { simple { \"t\" : \"s\" { anim : \"a\" } } "
                    "complex { \"c\" { } } } }",
     {"complex_transitions:1a", "behavior_header:1c", "behavior_header:1b", "behavior_header:1a", "simple_transitions:1a"}},
};

TEST_P(pba_record_places_t, each_place_reports_its_overflow)
{
    const place_case_t& c = GetParam();
    ASSERT_EQ(place_at(0), "") << "the filler is too large for the part";
    ASSERT_NE(place_at(filler_steps), "") << "the filler is too small for the part";
    int low = 0, high = filler_steps;   // no overflow at low, one at high
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (place_at(mid).empty() ? low : high) = mid;
    }
    std::vector<std::string> met;
    for (int step = high; met.size() < c.places.size() && step <= filler_steps; ++step) {
        const std::string place = place_at(step);
        if (met.empty() || met.back() != place) met.push_back(place);
    }
    EXPECT_EQ(met, c.places);
}

INSTANTIATE_TEST_SUITE_P(cases, pba_record_places_t, testing::ValuesIn(place_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
