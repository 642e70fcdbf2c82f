// The compass words of the data the build ships and of the comments that describe its places,
// checked against the compass: every briefing of a mission, challenge or tournament that places
// its animals by the compass ("north-west of you") or ahead of the hunter names the way the HUD's
// compass shows from the hunter's start to them, and every comment that names a way or a side (in
// the data, the benchmarks, the test kit and the scripts) agrees with the places the data gives,
// the map windows of the areas and the light of a scene without weather. The compass is the
// HUD's: facing a way, it shows ghud_heading of the view's yaw, 0 for north (-z) and 90 for east
// (+x).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "environment/environment.h"
#include "testkit/testkit.h"
#include "tests/data/shipped_data.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/esc_block.h"
#include "tolv/vmath.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr const char* compass_folders[] = {"defs", "maps", "missions", "challenges", "tournaments"};
constexpr const char* hunt_folders[] = {"/missions", "/challenges", "/tournaments"};

// The source folders whose comments are read, and the comment mark of each kind of file: the
// data the build ships, the benchmarks and the test kit (which place hunters and herds in it) and
// the scripts (which play it).
constexpr const char* comment_folders[] = {"data", "bench", "testkit", "scripts"};
struct comment_mark_t {
    const char* extension;
    const char* mark;
};
constexpr comment_mark_t comment_marks[] = {
    {".esc", "#"}, {".def", "#"}, {".mat", "#"}, {".cfg", "#"}, {".txt", "#"},
    {".cmake", "#"}, {".sh", "#"}, {".cpp", "//"}, {".h", "//"},
};

// A compass word and the bearing it names (degrees clockwise from north) within half either way;
// the longer words first, so that "north-north-east" is not read as "north-east".
struct wind_t {
    const char* word;
    f32 bearing;
    f32 half;
};
constexpr wind_t winds[] = {
    {"north-north-east", 22.5f, 11.25f}, {"east-north-east", 67.5f, 11.25f}, {"east-south-east", 112.5f, 11.25f},
    {"south-south-east", 157.5f, 11.25f}, {"south-south-west", 202.5f, 11.25f}, {"west-south-west", 247.5f, 11.25f},
    {"west-north-west", 292.5f, 11.25f}, {"north-north-west", 337.5f, 11.25f}, {"north-east", 45.0f, 22.5f},
    {"south-east", 135.0f, 22.5f},       {"south-west", 225.0f, 22.5f},       {"north-west", 315.0f, 22.5f},
    {"north", 0.0f, 22.5f},              {"east", 90.0f, 22.5f},              {"south", 180.0f, 22.5f},
    {"west", 270.0f, 22.5f},
};
constexpr f32 ahead_half = 45.0f;   // "ahead of you": within this either way of the start's facing

// What the compass shows facing along the direction over the ground.
f32 compass_of(const vec3& direction)
{
    return static_cast<f32>(ghud_heading(cartes_2_ypr(vec3(direction.x, 0.0f, direction.z)).y));
}
// What it shows facing the yaw of a level script's rotation (degrees, left positive).
f32 compass_of_yaw(f32 yaw)
{
    return static_cast<f32>(ghud_heading(yaw));
}
// The difference of two bearings, 0 to 180.
f32 bearing_gap(f32 a, f32 b)
{
    f32 d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}
// Lower case.
std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// The compass words of a text in order, each at the place it stands; a word inside a longer one
// ("westwards", "southern") counts as that word.
std::vector<const wind_t*> words_of(const std::string& text)
{
    const std::string s = lower(text);
    std::vector<const wind_t*> found;
    for (size_t at = 0; at < s.size();) {
        const wind_t* hit = nullptr;
        if (at == 0 || !std::isalpha(static_cast<unsigned char>(s[at - 1])))
            for (const wind_t& w : winds)
                if (s.compare(at, std::strlen(w.word), w.word) == 0) {
                    hit = &w;
                    break;
                }
        if (hit) {
            found.push_back(hit);
            at += std::strlen(hit->word);
        } else {
            ++at;
        }
    }
    return found;
}

class compass_words_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        copy_shipped_folders(data_dir, compass_folders);
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // A definition file of the data folder; asserts that it reads.
    void read_def(const std::string& path, def_pool_t* pool)
    {
        const std::string text = read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        ASSERT_TRUE(pool->read_from(text.data(), static_cast<i32>(text.size()), path.c_str())) << path;
    }
    // The first entity of the class in a level script, its "position" and the yaw of its
    // "rotation" (0 without one); false when the script has none.
    bool entity_of(const std::string& script, const char* class_name, vec3* at, f32* yaw = nullptr)
    {
        const std::string text = read_file(script);
        esc_block_t* block = esc_block_t::parse(text.data(), text.size(), script.c_str());
        if (!block) return false;
        bool found = false;
        for (const esc_node_t& n : block->entities) {
            if (found || std::string(n.class_name.c_str()) != class_name) continue;
            found = true;
            vec3 rotation(0.0f, 0.0f, 0.0f);
            for (const esc_value_t& v : n.values) {
                const std::string key = v.key.c_str();
                if (key == "position") found = std::sscanf(v.value.c_str(), "%f %f %f", &at->x, &at->y, &at->z) == 3;
                if (key == "rotation") (void)std::sscanf(v.value.c_str(), "%f %f %f", &rotation.x, &rotation.y, &rotation.z);
            }
            if (yaw) *yaw = rotation.y;
        }
        delete block;
        return found;
    }
    // The hunter's start in a hunt file and the way he faces there as the compass shows it: the
    // file's first start position, else the area's own (the first player start of its script).
    bool start_of(const def_pool_t& hunt, vec3* at, f32* facing)
    {
        const def_obj_t* starts = hunt.find("start_positions");
        if (const def_obj_t* first = starts && starts->count() > 0 ? starts->get(0) : nullptr) {
            f32 p[3], o[3];
            if (!first->get_point("position", p) || !first->get_point("orientation", o)) return false;
            *at = vec3(p[0], p[1], p[2]);
            *facing = compass_of(vec3(o[0], o[1], o[2]));
            return true;
        }
        def_pool_t game;
        read_def("/defs/game.def", &game);
        const def_obj_t* general = hunt.find("general");
        const std::string area = general ? general->get_dvalue("area", "") : "";
        const def_obj_t* entry = game.find(("map_areas." + area).c_str());
        f32 yaw = 0.0f;
        if (!entry || !entity_of(std::string(entry->get_dvalue("path", "")) + "/world.esc", "player_start", at, &yaw))
            return false;
        *facing = compass_of_yaw(yaw);
        return true;
    }
    // The middle of the hunt's animals; false when it has none.
    static bool animals_of(const def_pool_t& hunt, vec3* middle)
    {
        const def_obj_t* animals = hunt.find("animals");
        vec3 sum(0.0f, 0.0f, 0.0f);
        i32 n = 0;
        for (i32 i = 0; animals && i < animals->count(); ++i) {
            f32 p[3];
            if (!animals->get(i)->get_point("position", p)) continue;
            sum = sum + vec3(p[0], p[1], p[2]);
            ++n;
        }
        if (n == 0) return false;
        *middle = sum * (1.0f / static_cast<f32>(n));
        return true;
    }
    // A place a claim names (see claim_t::from) and the yaw of its rotation; false when the data
    // does not give it.
    bool place(const std::string& spec, vec3* at, f32* yaw)
    {
        if (yaw) *yaw = 0.0f;
        f32 x = 0.0f, z = 0.0f;
        if (spec.rfind("yaw:", 0) == 0) {
            *at = vec3(0.0f, 0.0f, 0.0f);
            return yaw && std::sscanf(spec.c_str() + 4, "%f", yaw) == 1;
        }
        if (spec.rfind("point:", 0) == 0 || spec.rfind("dir:", 0) == 0) {
            if (std::sscanf(spec.c_str() + spec.find(':') + 1, "%f,%f", &x, &z) != 2) return false;
            *at = vec3(x, 0.0f, z);
            return true;
        }
        const size_t sign = spec.find('@');
        if (sign == std::string::npos) return false;
        const std::string what = spec.substr(0, sign), file = spec.substr(sign + 1);
        if (what != "animals" && what != "last_trail") return entity_of(file, what.c_str(), at, yaw);
        def_pool_t hunt;
        read_def(file, &hunt);
        if (what == "animals") return animals_of(hunt, at);
        const def_obj_t* trails = hunt.find("trails");
        f32 p[3];
        if (!trails || trails->count() == 0 || !trails->get(trails->count() - 1)->get_point("position", p)) return false;
        *at = vec3(p[0], p[1], p[2]);
        return true;
    }
    // The world window of an area's map ("map_lim" of /defs/game.def: x at its left and right
    // edges, z at its bottom and top edges); false when the area has none.
    bool map_window(const std::string& area, f32 window[4])
    {
        def_pool_t game;
        read_def("/defs/game.def", &game);
        const def_obj_t* entry = game.find(("map_areas." + area).c_str());
        return entry && entry->get_rect("map_lim", window);
    }
    // The way towards the still light of a scene without weather (an environment whose
    // parameters were never loaded).
    static vec3 still_light()
    {
        env_processor_t env;
        env.set_time_of_day(7.0f);
        f32 words[31];
        static_assert(sizeof env.sun_light >= sizeof words, "the light's words");
        std::memcpy(words, &env.sun_light, sizeof words);
        return vec3(words[14], words[15], words[16]);   // its vector
    }
    // The comment lines of the source folders read (the comment alone, from its mark on), each
    // with the file (relative to the source tree) and the line's number.
    struct comment_line_t {
        std::string file;
        i32 number;
        std::string comment;
    };
    static std::vector<comment_line_t> comment_lines()
    {
        namespace fs = std::filesystem;
        std::vector<comment_line_t> out;
        const fs::path root(TW_SOURCE_DIR);
        for (const char* folder : comment_folders)
            for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
                const std::string extension = e.path().extension().string();
                const comment_mark_t* mark = nullptr;
                for (const comment_mark_t& m : comment_marks)
                    if (extension == m.extension) mark = &m;
                if (!mark || !e.is_regular_file()) continue;
                std::ifstream in(e.path());
                std::string line;
                for (i32 number = 1; std::getline(in, line); ++number) {
                    const size_t at = line.find(mark->mark);
                    if (at != std::string::npos)
                        out.push_back({fs::relative(e.path(), root).string(), number, line.substr(at)});
                }
            }
        return out;
    }
    // A file of the source tree.
    static std::string source_file(const std::string& path)
    {
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        std::ifstream in(std::string(TW_SOURCE_DIR) + "/" + path, std::ios::binary);
        TW_GCC_BOUNDS_WARNINGS_ON
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The hunts the build ships, by virtual path.
    std::vector<std::string> hunts() const
    {
        std::vector<std::string> out;
        for (const char* folder : hunt_folders)
            for (const auto& e : std::filesystem::directory_iterator(data_dir + folder))
                if (e.path().extension() == ".def") out.push_back(std::string(folder) + "/" + e.path().filename().string());
        return out;
    }

    host_api_t table{};
};

// Each briefing's compass word names the way the compass shows from the hunter's start to the
// middle of the hunt's animals, and "ahead of you" lies within 45 degrees of the way he faces.
TEST_F(compass_words_t, every_briefing_names_the_way_the_compass_shows_from_the_start_to_the_animals)
{
    i32 placed = 0;
    for (const std::string& path : hunts()) {
        SCOPED_TRACE(path);
        def_pool_t hunt;
        read_def(path, &hunt);
        const def_obj_t* general = hunt.find("general");
        const std::string briefing = general ? general->get_dvalue("briefing", "") : "";
        const std::vector<const wind_t*> said = words_of(briefing);
        const bool ahead = lower(briefing).find("ahead of you") != std::string::npos;
        if (said.empty() && !ahead) continue;
        vec3 start, animals;
        f32 facing = 0.0f;
        ASSERT_TRUE(start_of(hunt, &start, &facing)) << "no start";
        ASSERT_TRUE(animals_of(hunt, &animals)) << "\"" << briefing << "\" places animals it does not have";
        const f32 shown = compass_of(animals - start);
        for (const wind_t* w : said) {
            EXPECT_LE(bearing_gap(shown, w->bearing), w->half) << "\"" << w->word << "\": the compass shows " << shown;
            ++placed;
        }
        if (ahead) {
            EXPECT_LE(bearing_gap(shown, facing), ahead_half) << "ahead: facing " << facing << ", the animals at " << shown;
            ++placed;
        }
    }
    EXPECT_GE(placed, 3) << "the shipped briefings place their animals";
}

// A comment's claim about a way or a side, with the places it names read from the data.
enum class claim_kind_t {
    facing,        // the place faces the bearing (its rotation's yaw)
    towards,       // the second place lies the bearing from the first
    direction,     // the direction ("dir:x,z") is the bearing
    right_hand,    // facing the direction ("dir:x,z"), the bearing lies on the right hand
    out_of_view,   // the second place lies more than half off the way the first faces
    side,          // the place lies in a side of its field: x or z beyond a fraction of it
    map_window,    // the area's map window ("map_lim@<area>") puts the smaller z at the top
                   //   (axis 'z': north up) or the larger x at the right (axis 'x': east right)
    still_light,   // the still light of a scene without weather comes from the bearing
};
struct claim_t {
    const char* file;       // the source file whose comment says it, relative to the source tree
    const char* words;      // the words as the comment has them (one line, lower case)
    claim_kind_t kind;
    const char* from;       // "<class>@<script>" (its first such entity), "animals@<hunt>" (their
                            //   middle), "last_trail@<hunt>", "point:x,z", "dir:x,z", "yaw:y"
                            //   (facing that yaw) or "map_lim@<area>"
    const char* to;         // towards, out_of_view: the second place
    f32 bearing, half;      // the compass's bearing and the leeway either way (out_of_view: the
                            //   least angle off the facing)
    char axis;              // side: 'x' or 'z'; map_window: the axis whose way it names
    f32 beyond;             // side: the place's coordinate over the field's extent is above this,
                            //   or below its negative when negative
    f32 field;              // side: the field's extent along the axis, world units
};
// The benchmark's hunter stands at the demo valley's start; its resting herd's first row lies
// at x 400 to 960 and z 200, and in flight its columns 3 and 4 stand at x 2480 and 2640 either
// side of him (bench/hunt_frame_bench.cpp, mission_text).
const claim_t claims[] = {
    {"data/maps/demo_hunt/world.esc", "facing north-west", claim_kind_t::facing, "player_start@/maps/demo_hunt/world.esc",
     nullptr, 315.0f, 22.5f, 0, 0, 0},
    {"data/missions/demo_stag.def", "north-west of the valley's centre, where he faces", claim_kind_t::towards,
     "player_start@/maps/demo_hunt/world.esc", "animals@/missions/demo_stag.def", 315.0f, 22.5f, 0, 0, 0},
    {"data/missions/demo_stag.def", "towards the valley's west side", claim_kind_t::side,
     "last_trail@/missions/demo_stag.def", nullptr, 0, 0, 'x', -0.34f, 5120.0f},
    {"data/maps/menu/world.esc", "some 40 m north-north-east of the bank", claim_kind_t::towards,
     "player_start@/maps/menu/world.esc", "psm.container@/maps/menu/world.esc", 22.5f, 11.25f, 0, 0, 0},
    {"data/maps/menu/world.esc", "from the south bank", claim_kind_t::side, "player_start@/maps/menu/world.esc", nullptr, 0,
     0, 'z', 0.67f, 7680.0f},
    {"data/maps/menu/world.esc", "north (yaw 0: along -z)", claim_kind_t::facing, "player_start@/maps/menu/world.esc",
     nullptr, 0.0f, 5.0f, 0, 0, 0},
    {"data/maps/demo/world.esc", "from beyond the map's south edge", claim_kind_t::side,
     "player_start@/maps/demo/world.esc", nullptr, 0, 0, 'z', 1.0f, 128.0f},
    {"data/maps/demo/world.esc", "turned 60 degrees right of north", claim_kind_t::facing,
     "player_start@/maps/demo/world.esc", nullptr, 60.0f, 5.0f, 0, 0, 0},
    {"data/maps/demo/world.esc", "(north is -z)", claim_kind_t::direction, "dir:0,-1", nullptr, 0.0f, 1.0f, 0, 0, 0},
    {"data/maps/demo/world.esc", "over the map's eastern half", claim_kind_t::facing, "player_start@/maps/demo/world.esc",
     nullptr, 90.0f, 89.0f, 0, 0, 0},
    {"data/maps/demo/world.esc", "the map's north-west", claim_kind_t::out_of_view, "player_start@/maps/demo/world.esc",
     "point:0,0", 0, 45.0f, 0, 0, 0},
    {"data/maps/demo_show/world.esc", "looks north over the valley", claim_kind_t::facing,
     "actors.demo_starter@/maps/demo_show/world.esc", nullptr, 0.0f, 5.0f, 0, 0, 0},
    {"data/maps/demo_show/world.esc", "from above its southern meadows", claim_kind_t::side,
     "actors.demo_starter@/maps/demo_show/world.esc", nullptr, 0, 0, 'z', 0.5f, 5120.0f},
    {"data/defs/game.def", "a still, grey light from high in the south-east", claim_kind_t::still_light, "", nullptr,
     135.0f, 22.5f, 0, 0, 0},
    {"data/defs/game.def", "north (the smaller", claim_kind_t::map_window, "map_lim@demo_hunt", nullptr, 0, 0, 'z', 0, 0},
    {"data/defs/game.def", "east (the larger x) right", claim_kind_t::map_window, "map_lim@demo_hunt", nullptr, 0, 0, 'x',
     0, 0},
    {"data/defs/game.def", "north up as the demo valley's", claim_kind_t::map_window, "map_lim@wide_hunt", nullptr, 0, 0,
     'z', 0, 0},
    {"data/maps/wide_hunt/world.esc", "north of the middle (about 5600, 2600)", claim_kind_t::towards, "point:5120,5120", "point:5600,2600", 0.0f, 22.5f, 0,
     0, 0},
    {"data/maps/wide_hunt/world.esc", "south-west of it (2600, 6400)", claim_kind_t::towards, "point:5120,5120", "point:2600,6400", 225.0f, 22.5f, 0,
     0, 0},
    {"data/maps/wide_hunt/world.esc", "east of it (7800, 5000)", claim_kind_t::towards, "point:5120,5120", "point:7800,5000", 90.0f, 22.5f, 0,
     0, 0},
    {"data/maps/wide_hunt/world.esc", "south of it (4400, 7700)", claim_kind_t::towards, "point:5120,5120", "point:4400,7700", 180.0f, 22.5f, 0,
     0, 0},
    {"data/defs/game.def", "its window puts north up", claim_kind_t::map_window, "map_lim@tr", nullptr, 0, 0, 'z', 0, 0},
    {"data/materials/maps/demo_hunt.mat", "north at the top", claim_kind_t::map_window, "map_lim@demo_hunt", nullptr, 0, 0,
     'z', 0, 0},
    {"data/materials/maps/wide_hunt.mat", "north at the top", claim_kind_t::map_window, "map_lim@wide_hunt", nullptr, 0, 0,
     'z', 0, 0},
    {"data/materials/ui/hud/compass.mat", "needle points north", claim_kind_t::facing, "yaw:0", nullptr, 0.0f, 1.0f, 0, 0,
     0},
    {"data/ui/ghud.esc", "facing north its red half points up", claim_kind_t::direction, "dir:0,-1", nullptr, 0.0f, 1.0f,
     0, 0, 0},
    {"data/ui/ghud.esc", "facing west (heading 270)", claim_kind_t::direction, "dir:-1,0", nullptr, 270.0f, 1.0f, 0, 0, 0},
    {"data/ui/ghud.esc", "to the right, where north lies", claim_kind_t::right_hand, "dir:-1,0", nullptr, 0.0f, 1.0f, 0, 0,
     0},
    {"bench/hunt_frame_bench.cpp", "facing north-west (along -x and -z)", claim_kind_t::facing,
     "player_start@/maps/demo_hunt/world.esc", nullptr, 315.0f, 22.5f, 0, 0, 0},
    {"bench/hunt_frame_bench.cpp", "the way he faces there (north-west)", claim_kind_t::facing,
     "player_start@/maps/demo_hunt/world.esc", nullptr, 315.0f, 22.5f, 0, 0, 0},
    {"bench/hunt_frame_bench.cpp", "(north-west of him)", claim_kind_t::towards, "player_start@/maps/demo_hunt/world.esc",
     "point:680,200", 315.0f, 22.5f, 0, 0, 0},
    {"bench/hunt_frame_bench.cpp", "0 west of him", claim_kind_t::towards, "player_start@/maps/demo_hunt/world.esc",
     "point:2480,2560", 270.0f, 22.5f, 0, 0, 0},
    {"bench/hunt_frame_bench.cpp", "4 to 7 east", claim_kind_t::towards, "player_start@/maps/demo_hunt/world.esc",
     "point:2640,2560", 90.0f, 22.5f, 0, 0, 0},
};

// Every compass word of a comment in the scanned folders is one a claim checks, and each claim
// holds for the places the data gives: the ways by the compass, the sides by the field, the map
// windows by their edges.
TEST_F(compass_words_t, every_compass_word_of_a_comment_agrees_with_the_places_it_names)
{
    // Each comment line with a compass word is one a claim quotes.
    i32 lines = 0;
    for (const comment_line_t& line : comment_lines()) {
        if (words_of(line.comment).empty()) continue;
        ++lines;
        const std::string comment = lower(line.comment);
        size_t covered = 0;
        for (const claim_t& c : claims)
            if (line.file == c.file && comment.find(c.words) != std::string::npos) covered += words_of(c.words).size();
        EXPECT_GE(covered, words_of(comment).size())
            << line.file << ":" << line.number << " names a way no claim checks: " << line.comment;
    }
    EXPECT_GE(lines, 20);

    for (const claim_t& c : claims) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.words);
        ASSERT_NE(lower(source_file(c.file)).find(c.words), std::string::npos) << "the comment no longer says it";
        if (c.kind == claim_kind_t::map_window) {
            const std::string spec = c.from;
            f32 window[4];
            ASSERT_TRUE(map_window(spec.substr(spec.find('@') + 1), window)) << c.from;
            if (c.axis == 'z') EXPECT_LT(window[3], window[2]) << "the top edge's z is not the smaller";
            else EXPECT_LT(window[0], window[1]) << "the right edge's x is not the larger";
            continue;
        }
        if (c.kind == claim_kind_t::still_light) {
            const vec3 towards = still_light();
            EXPECT_LE(bearing_gap(compass_of(towards), c.bearing), c.half) << "lit from " << compass_of(towards);
            continue;
        }
        vec3 from, to;
        f32 yaw = 0.0f;
        ASSERT_TRUE(place(c.from, &from, &yaw)) << c.from;
        if (c.to) { ASSERT_TRUE(place(c.to, &to, nullptr)) << c.to; }
        switch (c.kind) {
        case claim_kind_t::facing:
            EXPECT_LE(bearing_gap(compass_of_yaw(yaw), c.bearing), c.half) << "faces " << compass_of_yaw(yaw);
            break;
        case claim_kind_t::towards:
            EXPECT_LE(bearing_gap(compass_of(to - from), c.bearing), c.half) << "lies at " << compass_of(to - from);
            break;
        case claim_kind_t::direction:
            EXPECT_LE(bearing_gap(compass_of(from), c.bearing), c.half) << "shows " << compass_of(from);
            break;
        case claim_kind_t::right_hand:
            EXPECT_LE(bearing_gap(compass_of(from) + 90.0f, c.bearing), c.half) << "facing " << compass_of(from);
            break;
        case claim_kind_t::out_of_view:
            EXPECT_GT(bearing_gap(compass_of(to - from), compass_of_yaw(yaw)), c.half)
                << "lies at " << compass_of(to - from) << ", facing " << compass_of_yaw(yaw);
            break;
        case claim_kind_t::side: {
            const f32 along = (c.axis == 'x' ? from.x : from.z) / c.field;
            if (c.beyond >= 0.0f) EXPECT_GT(along, c.beyond);
            else EXPECT_LT(along, -c.beyond);
            break;
        }
        case claim_kind_t::map_window:
        case claim_kind_t::still_light:
            break;
        }
    }
}

}  // namespace
