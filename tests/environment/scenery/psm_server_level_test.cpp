// The static model server as a level's map script places it: a damaged "psm.server" entity of a
// map's "world.esc" is refused with one message that names the script, the line of the value at
// fault and what is wrong with it. The maps lie beside the shipped ones and draw the demo valley's
// folder; each is entered with the console's "map", one after the other in one program start.
#include <string>

#include "tests/module/entry/client_fixture.h"

namespace {

// A map script: the demo valley's folder, a start, and the server's lines as given. Line 1 is
// "entity "world.map" {", the server's "entity" word is on line 11 and its values from line 13.
std::string map_script(const std::string& server_values)
{
    return "entity \"world.map\" {\n"                     // 1
           "    evalues {\n"                              // 2
           "        \"path\" : \"/maps/demo_hunt\"\n"     // 3
           "    }\n"                                      // 4
           "}\n"                                          // 5
           "entity \"player_start\" {\n"                  // 6
           "    evalues {\n"                              // 7
           "        \"position\" : \"2560 58 2560\"\n"    // 8
           "    }\n"                                      // 9
           "}\n"                                          // 10
           "entity \"psm.server\" {\n"                    // 11
           "    evalues {\n" +                            // 12
           server_values +                                // 13 on
           "    }\n"
           "}\n";
}

struct damaged_server_case_t {
    const char* name;        // the map's folder below "/maps/"
    const char* values;      // the server's value lines, from line 13
    const char* message;     // the one error, after "psm_server: /maps/<name>/world.esc:"
};
const damaged_server_case_t damaged_server_cases[] = {
    {"odd_look",
     "        \"model_defs\" : \"/defs/scenery/hide.def\"\n"   // 13
     "        \"inst_look\" : \"0\"\n"                         // 14
     "        \"inst_look\" : \"99999\"\n"                     // 15
     "        \"inst_pos\" : \"1777 75 2331\"\n"
     "        \"inst_pos\" : \"1800 75 2331\"\n"
     "        \"inst_rot\" : \"0 0 0\"\n"
     "        \"inst_rot\" : \"0 0 0\"\n"
     "        \"inst_scale\" : \"1 1 1\"\n"
     "        \"inst_scale\" : \"1 1 1\"\n",
     "15: instance 1 names model definition 99999 of 1"},
    {"odd_arrays",
     "        \"model_defs\" : \"/defs/scenery/hide.def\"\n"
     "        \"inst_look\" : \"0\"\n"
     "        \"inst_pos\" : \"1777 75 2331\"\n"
     "        \"inst_pos\" : \"1800 75 2331\"\n"
     "        \"inst_rot\" : \"0 0 0\"\n"
     "        \"inst_scale\" : \"1 1 1\"\n",
     "11: instance arrays of unequal length (inst_scale 1, inst_rot 1, inst_pos 2, inst_look 1)"},
    {"odd_definition",
     "        \"model_defs\" : \"/defs/scenery/hide.def\"\n"   // 13
     "        \"model_defs\" : \"/defs/scenery/tower.def\"\n"  // 14
     "        \"inst_look\" : \"1\"\n"
     "        \"inst_pos\" : \"1777 75 2331\"\n"
     "        \"inst_rot\" : \"0 0 0\"\n"
     "        \"inst_scale\" : \"1 1 1\"\n",
     "14: error loading def /defs/scenery/tower.def (No such file or directory)"},
};

class psm_server_level_t : public game_client_test_t {};

TEST_F(psm_server_level_t, a_damaged_server_of_a_map_script_is_named_with_the_script_and_the_line)
{
    for (const damaged_server_case_t& c : damaged_server_cases)
        write_file(std::string("/maps/") + c.name + "/world.esc", map_script(c.values));
    bool booted = false;
    for (const damaged_server_case_t& c : damaged_server_cases) {
        SCOPED_TRACE(c.name);
        const std::string command = std::string("map ") + c.name;
        if (!booted) {
            ASSERT_NE(enter_shipped_demo(command.c_str()), nullptr);
            booted = true;
        } else {
            host_messages_reset();
            ASSERT_NE(enter_level(command.c_str()), nullptr);
        }
        const std::string message = std::string("psm_server: /maps/") + c.name + "/world.esc:" + c.message;
        EXPECT_EQ(log_count(msg_error, message), 1) << message;
        EXPECT_EQ(log_count_containing(msg_error, "psm_server: "), 1);
    }
}

}  // namespace
