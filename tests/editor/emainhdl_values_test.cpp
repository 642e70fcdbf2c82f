// The editor opening a damaged mission on the demo valley, booted with "-edit" on a copy of the
// shipped data: every number the level load holds in range is held when the mission opens, each
// with one warning naming the file, the key and the value as written; the world is built from
// the held numbers (the hour, the wind, the camera over the objects placed on the valley, the far stag with its
// label), and the mission saved by a click on the save button and read again by the resource
// cache holds only finite numbers, the held ones.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "editor/edit_node.h"
#include "editor/emainhdl.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"

namespace {

constexpr const char* damaged_path = "/missions/damaged.def";

// The demo valley's stag and doe, a start, a checkpoint, a trail, a script point and a crow, with
// numbers no reader can use. (The valley spans x and z 0 to 5120; its ground lies near y 60.)
constexpr const char* damaged_mission =
    "general { area = \"demo_hunt\" name = \"Damaged\" time = 1e309 wind_dir = (inf, -inf, nan) }\n"
    "goals { slot0 = \"deer\" warn_distance = -1e309 }\n"
    "start_positions { start { position = (nan, inf, -inf) orientation = (nan, nan, nan) } }\n"
    "checkpoints { gate { position = (2350, nan, 2350) diameter = inf } }\n"
    "trails { wounded { bond = \"-\" position = (1850, 60, inf) } }\n"
    "script_points { pond { position = (1500, 60, 1500) radius = nan } }\n"
    "animals {\n"
    "  stag { species = \"deer\" type = \"buck\" position = (1e309, 60, -1e309) orientation = (0, 0, -1)\n"
    "         scale = (nan, 1.1, 1e309) left_antler { seed = 1e309 main_beam_index = 0 } }\n"
    "  doe { species = \"deer\" type = \"doe\" position = (2000, 60, 1800) orientation = (0, 0, -1) mate = \"stag\" }\n"
    "}\n"
    "ambient_animals { crow { position = (2000, -inf, 2000) } }\n";

// One damaged key: where it lies, its value as the file writes it, the value the level load would
// use (its warning's words), and that value's numbers.
struct damaged_key_t {
    const char* object;   // dotted path of the key's object
    const char* key;
    const char* written;  // as the warning names it: a point's numbers apart by blanks
    const char* used;
    f32 kept[3];          // a single number in [0]
    bool point;
};
const damaged_key_t damaged_keys[] = {
    {"general", "time", "1e309", "16", {16.0f}, false},
    {"general", "wind_dir", "(inf -inf nan)", "(1e+06, -1e+06, 0)", {1.0e6f, -1.0e6f, 0.0f}, true},
    {"goals", "warn_distance", "-1e309", "0", {0.0f}, false},
    {"start_positions.start", "position", "(nan inf -inf)", "(0, 1e+06, -1e+06)", {0.0f, 1.0e6f, -1.0e6f}, true},
    {"start_positions.start", "orientation", "(nan nan nan)", "(0, 0, -1)", {0.0f, 0.0f, -1.0f}, true},
    {"checkpoints.gate", "position", "(2350 nan 2350)", "(2350, 0, 2350)", {2350.0f, 0.0f, 2350.0f}, true},
    {"checkpoints.gate", "diameter", "inf", "1e+06", {1.0e6f}, false},
    {"trails.wounded", "position", "(1850 60 inf)", "(1850, 60, 1e+06)", {1850.0f, 60.0f, 1.0e6f}, true},
    {"script_points.pond", "radius", "nan", "1000", {1000.0f}, false},
    {"animals.stag", "position", "(1e309 60 -1e309)", "(1e+06, 60, -1e+06)", {1.0e6f, 60.0f, -1.0e6f}, true},
    {"animals.stag", "scale", "(nan 1.1 1e309)", "(1, 1.1, 100)", {1.0f, 1.1f, 100.0f}, true},
    {"animals.stag.left_antler", "seed", "1e309", "59999", {59999.0f}, false},
    {"ambient_animals.crow", "position", "(2000 -inf 2000)", "(2000, -1e+06, 2000)", {2000.0f, -1.0e6f, 2000.0f}, true},
};

bool finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(const ui_rect_t& r)
{
    return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom);
}

// Every key of the object and its children, by dotted path, whose number (each of a point's or
// rectangle's) is not finite.
void collect_not_finite(const def_obj_t* object, const std::string& path, std::vector<std::string>* out)
{
    for (const def_key_t& k : object->keys) {
        if (k.type != def_int && k.type != def_real && k.type != def_point && k.type != def_rect) continue;
        const char* at = k.value.c_str();
        for (;;) {
            char* end = nullptr;
            const double v = std::strtod(at, &end);
            if (end == at) break;
            if (!std::isfinite(v)) out->push_back(path + "." + k.name.c_str() + " = " + k.value.c_str());
            at = end;
            while (*at == ' ' || *at == ',') ++at;
        }
    }
    for (i32 i = 0; i < object->count(); ++i)
        collect_not_finite(object->get(i), path + "." + object->get(i)->get_name(), out);
}

class emainhdl_values_t : public game_client_test_t {
protected:
    // Boots the editor on the damaged mission in a copy of the shipped data (the save writes
    // beside it); the main window's handler once its world is built, else null.
    emainhdl_t* open_editor()
    {
        if (!copy_built_data().empty()) return nullptr;
        write_file(damaged_path, damaged_mission);
        boot({"-project", data_dir.c_str(), "-edit", damaged_path});
        run_frames(5);
        const ui_window_t* window = ui_window_of(ui_wget("edit", "menu"));
        auto* hdl = window ? dynamic_cast<emainhdl_t*>(window->get_handler()) : nullptr;
        return hdl && hdl->world_built ? hdl : nullptr;
    }
    static edit_node_t* node_of(const emainhdl_t* hdl, const char* record)
    {
        for (auto* n = static_cast<edit_node_t*>(hdl->objects.first()); n;
             n = static_cast<edit_node_t*>(hdl->objects.next(n)))
            if (n->record && std::string(n->record->get_name()) == record) return n;
        return nullptr;
    }
};

TEST_F(emainhdl_values_t, a_damaged_mission_is_held_in_range_once_built_from_the_held_numbers_and_saved_with_them)
{
    emainhdl_t* hdl = open_editor();
    ASSERT_NE(hdl, nullptr);

    // One warning for each damaged key, naming the file, the key and the value as written.
    for (const damaged_key_t& d : damaged_keys) {
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        const std::string warning = std::string(damaged_path) + ": " + d.object + "." + d.key + " = " + d.written +
                                    " is out of range; " + d.used + " is used";
        TW_GCC_BOUNDS_WARNINGS_ON
        EXPECT_EQ(log_count_containing(msg_warning, warning), 1) << warning;
    }
    EXPECT_EQ(log_count_containing(msg_warning, "is out of range"), static_cast<int>(std::size(damaged_keys)));

    // The sky at the last row's hour, 21:00, not the 05:00 of an hour that is no number.
    const c_item_t* env_item = game_get_bridge()->get(slot_environment);
    ASSERT_NE(env_item, nullptr);
    const auto* env = dynamic_cast<const env_processor_t*>(static_cast<entity_base_t*>(env_item->data));
    ASSERT_NE(env, nullptr);
    EXPECT_FLOAT_EQ(env->time_of_day, 21.0f * 3600.0f);
    // The wind (1e6, -1e6, 0) as the editor keeps it, level and unit: towards the east.
    EXPECT_EQ(hdl->wind.x, 1.0f);
    EXPECT_EQ(hdl->wind.y, 0.0f);
    EXPECT_EQ(hdl->wind.z, 0.0f);
    EXPECT_TRUE(finite(hdl->wind_marker));

    // The camera over the middle of the box of the checkpoint and the crow, x and z from 2000 to
    // 2350: the start and the trail, held a thousand kilometres off the valley, are left out of
    // it, else the camera would open at the valley's rim, away from every object.
    const edit_starter_t* cam = emainhdl_t::camera();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(finite(cam->position));
    EXPECT_FLOAT_EQ(cam->position.x, 2175.0f);
    EXPECT_FLOAT_EQ(cam->position.z, 2175.0f);

    // The stag stands 20 km out, as the hunt would place him, with his label.
    const edit_node_t* stag = node_of(hdl, "stag");
    ASSERT_NE(stag, nullptr);
    ASSERT_NE(stag->entity, nullptr);
    const auto* animal = dynamic_cast<const ai_editor_animal_t*>(static_cast<entity_base_t*>(stag->entity->data));
    ASSERT_NE(animal, nullptr);
    EXPECT_EQ(animal->loaded, 1);
    EXPECT_EQ(animal->position.x, 1.0e6f);
    EXPECT_EQ(animal->position.y, 60.0f);
    EXPECT_EQ(animal->position.z, -1.0e6f);
    EXPECT_TRUE(finite(animal->scale));
    EXPECT_TRUE(std::isfinite(animal->sphere_radius));
    EXPECT_TRUE(finite(stag->label));
    EXPECT_TRUE(finite(stag->handle));

    // Saved by a click on the save button, let go and read anew by the cache.
    click_view("edit", "menu", emain_save_view);
    EXPECT_EQ(log_count_containing(msg_warning, "is out of range"), static_cast<int>(std::size(damaged_keys)));
    hdl->close_mission();
    res_lock_t file(damaged_path, 0xa00);
    ASSERT_NE(file.data, nullptr);
    const def_pool_t* saved = file.get<def_pool_t>();
    for (const damaged_key_t& d : damaged_keys) {
        SCOPED_TRACE(std::string(d.object) + "." + d.key);
        const def_obj_t* object = saved->find(d.object);
        ASSERT_NE(object, nullptr);
        if (d.point) {
            f32 p[3] = {-7.0f, -7.0f, -7.0f};
            ASSERT_TRUE(object->get_point(d.key, p));
            for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], d.kept[i]) << i;
        } else {
            EXPECT_EQ(object->get_real(d.key, -7.0f), d.kept[0]);
        }
    }
    std::vector<std::string> not_finite;
    for (i32 i = 0; i < saved->count(); ++i) collect_not_finite(saved->get(i), saved->get(i)->get_name(), &not_finite);
    EXPECT_TRUE(not_finite.empty()) << not_finite.front();
}

}  // namespace
