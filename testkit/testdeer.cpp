/*
 * Writes a complete test species as a set of in-memory files: the definitions, a model made of
 * boxes, particles and sounds. The game definition is assembled from fixed text and from small
 * generators for the repeated keys. The file list then supplies what that text names, and both
 * sides take the sound keys, sound paths and trail name from the same constants, so that the names
 * in the definition and the files agree. Nothing touches the disk here; a test writes the returned
 * files itself before the species is loaded.
 */
#include "testkit/testdeer.h"

#include "ai/ai.h"
#include "testkit/ai_def.h"

#include "tools/ogg_writer.h"
#include "tools/psx_animal.h"

namespace {

// Used twice: each entry becomes a key of the species and a sound file. A key added here therefore
// gets both at once.
const char* const sound_keys[] = {"s_dirt1",  "s_dirt2",  "s_grass1", "s_grass2", "s_lvs1",  "s_lvs2",    "s_snow1",
                                  "s_snow2",  "s_water1", "s_water2", "s_drop1",  "s_drop2", "s_specific"};

// The one place that forms a sound's path, shared by the definition and the file list: "s_drop1"
// gives "/sounds/animals/testdeer/s_drop1.ogg".
std::string sound_path(const std::string& key)
{
    return "/sounds/animals/testdeer/" + key + ".ogg";
}

// The particle files differ in their colour alone, which is passed as the text that goes between
// the quotes.
std::string particle_def(const char* colour)
{
    return std::string("particle {\n    max_count = 8\n    live_time = 1.0\n    flow_speed = (0, 4, 0)\n"
                       "    flow_acc = (0, 0, 0)\n    displacement = (0, 0, 0)\n    pal_key_color0 = \"") +
           colour + "\"\n}\n";
}

// The brain's keys of every gender: how fast each perception level rises and fades, how much of
// what is sensed counts, and the needs it starts with.
std::string animal_ai_keys()
{
    std::string keys;
    // "hunter" gives fade_hunter = 1.0 and fact_hunter = 5.0 here, and fact_hunter_perception =
    // 0.5 in the next loop.
    for (const char* channel : {"hunter", "enemy", "prey", "mate", "partner", "rival", "pain"})
        keys += std::string("            fade_") + channel + " = 1.0\n            fact_" + channel + " = 5.0\n";
    // "call" is in this list only: it has a perception factor but no fade or plain factor.
    for (const char* channel : {"hunter", "enemy", "prey", "mate", "partner", "rival", "pain", "call"})
        keys += std::string("            fact_") + channel + "_perception = 0.5\n";
    // These are starting values for six needs. The species' rates below also cover fatigue, which
    // gets no starting value here.
    keys += "            val_hunger = 0.4\n            val_thirst = 0.2\n            val_tiredness = 0.3\n"
            "            val_aggression = 0.1\n            val_sex = 0.1\n            val_stress = 0.0\n";
    return keys;
}

// The brain's keys of the species: the needs' rates (units of 720 s over the whole range), the
// attack probability and the call counting.
std::string species_ai_keys()
{
    std::string keys;
    // Each need gets a rising and a fading rate, so "hunger" gives fact_hunger = 2.0 and
    // fade_hunger = 1.0. The shallower indent matches the species block, one level above the
    // genders.
    for (const char* need : {"hunger", "thirst", "tiredness", "aggression", "sex", "stress", "fatigue"})
        keys += std::string("        fact_") + need + " = 2.0\n        fade_" + need + " = 1.0\n";
    return keys + "        val_attack_probability = 0.3\n        calls_w_time = 30.0\n        calls_w_call = 20.0\n"
                  "        call_back = 0.5\n        calls_w_length = 10.0\n        calls_ideal = 2\n"
                  "        calls_maximal = 5\n";
}

// The testdeer's body: a box for each hit part, in the order the animal looks them up, then the
// boxes that show the rest of it. Their faces lie on whole units (the body x -10..10, y 40..68,
// z -32..32), so that a test works out by hand where a shot enters and leaves each part.
constexpr const char* coat = "/materials/animals/deer_body.mat";
// Not for the head alone: the neck, the visible legs and the ears use it too.
constexpr const char* face = "/materials/animals/deer_face.mat";
constexpr const char* belly = "/materials/animals/deer_belly.mat";
constexpr const char* hooves = "/materials/animals/deer_hooves.mat";
// Each row is name, material, bone, low corner, high corner. A shot along +x at y 50, z -24 enters
// "body" at x -10, "c_lungs" at -8 and "c_heart" at -3, then leaves them at 3, 8 and 10 in reverse
// order. Rows may share a name, as the four "legs" do, each on its own bone. The visible legs lie
// half a unit inside their hit boxes and start at y 5, where the hooves end, while a leg's hit box
// runs from the ground to y 42, two units into the body.
const std::vector<psx_animal_box_t> body_boxes = {
    {"body", coat, "pelvis", {-10, 40, -32}, {10, 68, 32}},     {"head", face, "head", {-5, 62, -56}, {5, 82, -34}},
    {"lod", coat, "pelvis", {-10, 40, -56}, {10, 82, 32}},      {"c_lungs", coat, "pelvis", {-8, 46, -28}, {8, 64, -12}},
    {"c_bowls", coat, "pelvis", {-8, 44, -10}, {8, 62, 20}},    {"c_lf_leg", hooves, "lf_leg", {-9, 0, -30}, {-3, 42, -24}},
    {"c_rf_leg", hooves, "rf_leg", {3, 0, -30}, {9, 42, -24}},  {"c_lr_leg", hooves, "lr_leg", {-9, 0, 22}, {-3, 42, 28}},
    {"c_rr_leg", hooves, "rr_leg", {3, 0, 22}, {9, 42, 28}},    {"c_butt", coat, "pelvis", {-9, 46, 22}, {9, 66, 32}},
    {"c_head", face, "head", {-4, 64, -54}, {4, 80, -36}},      {"c_heart", coat, "pelvis", {-3, 48, -26}, {3, 54, -20}},
    {"c_spine", coat, "pelvis", {-2, 62, -30}, {2, 67, 30}},    {"c_brain", face, "head", {-2, 72, -44}, {2, 78, -38}},
    {"neck", face, "neck", {-4, 58, -40}, {4, 74, -28}},
    {"legs", face, "lf_leg", {-8.5f, 5, -29.5f}, {-3.5f, 42, -24.5f}}, {"legs", face, "rf_leg", {3.5f, 5, -29.5f}, {8.5f, 42, -24.5f}},
    {"legs", face, "lr_leg", {-8.5f, 5, 22.5f}, {-3.5f, 42, 27.5f}},   {"legs", face, "rr_leg", {3.5f, 5, 22.5f}, {8.5f, 42, 27.5f}},
    {"hooves", hooves, "lf_leg", {-9, 0, -30}, {-3, 5, -24}},   {"hooves", hooves, "rf_leg", {3, 0, -30}, {9, 5, -24}},
    {"hooves", hooves, "lr_leg", {-9, 0, 22}, {-3, 5, 28}},     {"hooves", hooves, "rr_leg", {3, 0, 22}, {9, 5, 28}},
    {"belly", belly, "pelvis", {-9.5f, 39.5f, -28}, {9.5f, 41, 28}}, {"belly", belly, "pelvis", {-2.5f, 56, 32}, {2.5f, 67, 35}},
    {"ears", face, "head", {-10, 78, -40}, {-4, 83, -38}},      {"ears", face, "head", {4, 78, -40}, {10, 83, -38}},
};

}  // namespace

// Several lines occur once per gender, such as the carcass or the weight_range key, and the male's
// block comes first. A test that replaces only the first match of such a line changes the male and
// leaves the others as they were.
std::string testdeer_game_def()
{
    // What a dead testdeer of any gender leaves for the other animals.
    const std::string carcass = "            carcass { fadeout_time = 600.0 attract_type = \"smell\" "
                                "effect_range = 200.0 repell00 = \"all:1.0:food\" }\n";
    std::string sounds;
    // The species gets an s_specific from this loop, and the male's block names another one,
    // "male_call", so both sound files are needed.
    for (const char* key : sound_keys) sounds += std::string("        ") + key + " = \"" + sound_path(key) + "\"\n";
    // The std::string around the first piece is needed: two plain C strings cannot be joined with
    // +, and testdeer_trail is one.
    return std::string("map_areas {\n}\n"
                       "places_categories {\n"
                       "    woodland { index = 0 }\n"
                       "    open_field { index = 1 }\n"
                       "}\n"
                       "species {\n"
                       "    testdeer {\n"
                       "        name = \"Test deer\"\n"
                       "        index = 1\n"
                       "        african = true\n"
                       "        score_max = 150.0\n"
                       "        species_interaction = \"0,10,2,3,4,5,6,7,8,9,10,11,12\"\n"
                       "        spoor_dist = 2.0\n"
                       "        trail_type = \"") + testdeer_trail + "\"\n"
           "        root_bone = \"root\"\n"
           "        places_category = \"open_field\"\n"
           "        navigation_category = \"normal\"\n"
           "        steam_bone = \"steam\"\n"
           "        c_heart_e_hit_mult = 1.5\n"
           "        c_lungs_vital = false\n" +
           sounds + species_ai_keys() +
           "        male {\n"
           "            name = \"Test buck\"\n"
           "            gender = 1\n" + animal_ai_keys() +
           "            model = \"" + testdeer_model + "\"\n"
           "            look = 0\n"
           "            dangerous = 1\n"
           "            scale = (1, 1, 1)\n"
           "            scoring_type = \"size\"\n"
           "            score_range = \"100:200\"\n"
           "            weight_range = \"60:120\"\n"
           "            s_specific = \"" + sound_path("male_call") + "\"\n"
           + carcass +
           "        }\n"
           "        female {\n"
           "            name = \"Test doe\"\n"
           "            gender = 2\n" + animal_ai_keys() +
           "            model = \"" + testdeer_model + "\"\n"
           "            dangerous = 0\n"
           "            scale = (0.9, 0.9, 0.9)\n"
           "            scoring_type = \"size\"\n"
           "            score_range = \"40:80\"\n"
           "            weight_range = \"40:80\"\n"
           + carcass +
           "        }\n"
           "        young {\n"
           "            name = \"Test fawn\"\n"
           "            gender = 3\n" + animal_ai_keys() +
           "            model = \"" + testdeer_model + "\"\n"
           "            look = 1\n"
           "            dangerous = 0\n"
           "            scale = (0.5, 0.5, 0.5)\n"
           "            scoring_type = \"none\"\n"
           "            weight_range = \"10:30\"\n"
           + carcass +
           "        }\n"
           "    }\n"
           "}\n";
}

// The given text is stored as it stands and is not searched for paths. A test that makes it name
// another model, sound or trail has to add the matching file or entry itself.
std::vector<testkit_file_t> testdeer_files(const std::string& game_def)
{
    // The spoor entry in the bits file takes its name from testdeer_trail, the same constant that
    // trail_type holds in the game definition; a literal in either place could drift from the
    // other.
    std::vector<testkit_file_t> files = {
        {"/defs/game.def", game_def},
        {"/defs/bits_server.def",
         "bullet_hole { type = \"decal\" size = 1.2 limit = 8 }\n"
         "blood_hole { type = \"decal\" size = 1.5 limit = 8 }\n"
         "blood_trail { type = \"blood\" limits = \"8:4\" pattern = \"1:4\" size = 2.0 }\n"
         "nogore_blood_trail { type = \"blood\" limits = \"8:4\" pattern = \"1:4\" size = 2.0 }\n" +
             std::string(testdeer_trail) + " { type = \"trail\" limits = \"16\" pattern = \"1\" size = 2.5 }\n"},
        {"/defs/ai.def", testkit_ai_def({{"testdeer", true}})},
        {"/defs/particles/breath.def", particle_def("15790320")},
        {"/defs/particles/animal_smoke_sand.def", particle_def("13675925")},
        {"/defs/particles/animal_smoke_dirt.def", particle_def("7893569")},
    };
    // The generator returns bare file names with their bytes. The folder put in front has to match
    // the one in testdeer_model, or the genders' model key would point at nothing.
    for (psx_animal_file_t& f : psx_animal_files("testdeer", &body_boxes))
        files.push_back({"/models/animals/testdeer/" + f.name, std::string(f.bytes.begin(), f.bytes.end())});
    // One sound is encoded once and its bytes are copied under every sound path: thirteen keys,
    // the male's call and the contact sound make fifteen files.
    const std::string silence = ogg_of_tone(ogg_rate / 4, 0.0f, 0.0f);
    for (const char* key : sound_keys) files.push_back({sound_path(key), silence});
    files.push_back({sound_path("male_call"), silence});
    files.push_back({animal_contact_sound, silence});   // the deer's contact with the hunter
    return files;
}
