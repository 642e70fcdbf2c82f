// The player start: the editor's drop onto the ground, and its registration with the bridge.
#include "actors/hunter/player_start.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/entity_proc.h"

namespace {

bool ground_below = true;
int traces = 0;
std::vector<vec3> moves;

bool fake_trace(const vec3* from, const vec3* to, vec3* hit)
{
    ++traces;
    EXPECT_EQ(from->y - to->y, 100000.0f);
    if (ground_below) *hit = vec3(from->x, 7.0f, from->z);
    return ground_below;
}
void fake_move(const vec3* point)
{
    moves.push_back(*point);
}

// Every change of the flag drops the marker once, on or off; over empty space it stays, and
// the value still counts as handled. Other values are not the marker's business.
TEST(player_start_t, drop_to_ground_drops_once_per_change_and_not_over_empty_space)
{
    player_start_t start;
    start.position = vec3(10, 500, -4);
    EXPECT_STREQ(start.get_default_name(), "player_start");
    EXPECT_FALSE(start.drop_to_ground);
    EXPECT_EQ(start.flags & entity_on_draw_list, 0);
    moves.clear();
    traces = 0;
    ground_below = true;
    EXPECT_TRUE(start.edit_val_changed("drop_to_ground", -1, "false", "true", &fake_trace, &fake_move));
    EXPECT_TRUE(start.edit_val_changed("drop_to_ground", -1, "true", "false", &fake_trace, &fake_move));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].y, 7.0f);
    EXPECT_EQ(moves[0].x, 10.0f);
    ground_below = false;
    EXPECT_TRUE(start.edit_val_changed("drop_to_ground", -1, "false", "true", &fake_trace, &fake_move));
    EXPECT_EQ(moves.size(), 2u);
    EXPECT_FALSE(start.edit_val_changed("position", -1, "0 0 0", "1 1 1", &fake_trace, &fake_move));
    EXPECT_EQ(traces, 3);
}

class player_start_world_t : public game_client_test_t {};

// Markers register with the bridge in init order and sleep from then on.
TEST_F(player_start_world_t, markers_register_with_the_bridge_in_order_and_sleep)
{
    write_file("/scripts/starts.esc", "entity \"player_start\" { evalues { \"position\" : \"1 2 3\" } }\n"
                                      "entity \"player_start\" { evalues { \"position\" : \"4 5 6\" \"rotation\" : \"0 45 0\" } }\n");
    boot();
    run_frames(2);
    ASSERT_NE(world(), nullptr);
    const u32 before = world()->bridge->player_starts.get_count();
    ASSERT_NE(spawn_initialised("/scripts/starts.esc"), nullptr);
    ASSERT_EQ(world()->bridge->player_starts.get_count(), before + 2);
    const vptrlist_node_t* n = world()->bridge->player_starts.first();
    for (u32 i = 0; i < before; ++i) n = n->next;
    const f32 want_x[2] = {1.0f, 4.0f};
    for (int i = 0; i < 2; ++i, n = n->next) {
        auto* item = static_cast<c_item_t*>(n->data);
        auto* marker = dynamic_cast<player_start_t*>(static_cast<entity_base_t*>(item->data));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->position.x, want_x[i]);
        EXPECT_NE(marker->proc_state & es_asleep, 0);
    }
}

namespace fs = std::filesystem;

// A copy of the built data folder in a folder of its own, every entry a link to the built one's
// but the demo valley's level script, which is written anew with its first start's position
// replaced by the damaged text. Removed when the copy ends.
struct damaged_valley_t {
    fs::path root;
    bool ready = false;

    explicit damaged_valley_t(const char* damaged_position)
    {
        char pattern[] = "/tmp/tarnwold-valley-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root = pattern;
        const fs::path built = fs::path(TW_BIN_DIR) / "data", data = root / "data";
        std::error_code ec;
        fs::create_directories(data / "maps" / "demo_hunt", ec);
        for (const fs::directory_entry& e : fs::directory_iterator(built, ec))
            if (e.path().filename() != "maps") fs::create_symlink(e.path(), data / e.path().filename(), ec);
        for (const fs::directory_entry& e : fs::directory_iterator(built / "maps", ec))
            if (e.path().filename() != "demo_hunt") fs::create_symlink(e.path(), data / "maps" / e.path().filename(), ec);
        for (const fs::directory_entry& e : fs::directory_iterator(built / "maps" / "demo_hunt", ec))
            if (e.path().filename() != "world.esc")
                fs::create_symlink(e.path(), data / "maps" / "demo_hunt" / e.path().filename(), ec);
        std::ifstream in(built / "maps" / "demo_hunt" / "world.esc");
        std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string first = "\"position\" : \"2560 58 2560\"";
        const size_t at = script.find(first);
        if (at == std::string::npos) return;
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        script.replace(at, first.size(), std::string("\"position\" : \"") + damaged_position + "\"");
        TW_GCC_BOUNDS_WARNINGS_ON
        std::ofstream(data / "maps" / "demo_hunt" / "world.esc") << script;
        ready = !ec;
    }
    ~damaged_valley_t()
    {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

// The output of the program run on the damaged valley from a fresh home, stdout and stderr.
std::string play_damaged_valley(const damaged_valley_t& valley, int frames)
{
    const std::string command = "HOME=" + valley.root.string() + " XDG_DOCUMENTS_DIR=" + valley.root.string() + " " +
                                TW_BIN_DIR + "/tarnwold -project " + (valley.root / "data").string() + " --frames " +
                                std::to_string(frames) + " -map demo_hunt 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    out += pclose(p) == 0 ? "\n(exit 0)" : "\n(exit other than 0)";
    return out;
}

// The demo valley whose first start stands at "nan inf -inf", played with -map demo_hunt: the
// start is held within the world's limits and named once by the script's file and line, the
// entity and the value; the hunter's first looks from there end, and so do the frames.
TEST(player_start_program, a_damaged_start_in_the_valleys_script_is_held_and_the_hunt_runs)
{
    const damaged_valley_t valley("nan inf -inf");
    ASSERT_TRUE(valley.ready);
    const std::string out = play_damaged_valley(valley, 4);
    const std::string warning = "[warning] [entity_proc_t] /maps/demo_hunt/world.esc:18: player_start 'player_start' "
                                "position = \"nan inf -inf\" is out of range; \"0 1e+06 -1e+06\" is used";
    size_t count = 0;
    for (size_t at = out.find(warning); at != std::string::npos; at = out.find(warning, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << out;
    EXPECT_NE(out.find("[message] [host] frame limit of 4 reached, terminating"), std::string::npos) << out;
    EXPECT_NE(out.find("(exit 0)"), std::string::npos) << out;
}

}  // namespace
