/*
 * Makes antler test data in two forms that meet in antler_part_path: binary models built from one
 * table of bone positions, and definition text that names those models by path. antler_part_files
 * turns the table into files, while the two ready kits are plain data that antler_parts_object
 * renders and antler_game_def wraps in species and gender objects. Part names in a kit are not
 * checked against the table, so a new part needs its row there as well.
 */
#include "testkit/antler_parts.h"

#include "tools/psx_builder.h"

namespace {

struct bone_at_t {
    const char* name;
    float x, y, z;
};

struct part_model_t {
    const char* name;
    std::vector<bone_at_t> bones;
};

// The rows leave out the root, which part_model_bytes adds itself. An empty bone list, as in
// simple_a, therefore still gives a model with "base" and the box.
const part_model_t part_models[] = {
    {"beam_long",
     {{"trunk0", 0, 0, 0},
      {"trunk1", 0, 10, 0},
      {"trunk2", 0, 20, 0},
      {"pr0", 0, 4, 0},
      {"pr1", 0, 8, 0},
      {"nr0", 0, 12, 0},
      {"nr1", 0, 15, 0},
      {"nr2", 0, 18, 0},
      {"ab0", 2, 6, 0},
      {"ab1", 2, 16, 0},
      {"inner", -3, 2, 0}}},
    {"beam_short", {{"trunk0", 0, 0, 0}, {"trunk1", 0, 12, 0}, {"pr0", 0, 6, 0}, {"ab0", 1, 3, 0}}},
    {"beam_bare", {{"trunk0", 0, 0, 0}, {"trunk1", 0, 0, -9}}},
    {"tine_a", {{"trunk0", 0, 0, 0}, {"trunk1", 0, 0, -5}, {"ab0", 0, 0, -2}}},
    {"tine_b", {{"trunk0", 0, 0, 0}, {"trunk1", 0, 0, -7}}},
    {"abnormal_a", {{"trunk0", 0, 0, 0}, {"trunk1", 3, 0, 0}}},
    {"abnormal_b", {{"trunk0", 0, 0, 0}, {"trunk1", 0, 0, 4}}},
    {"simple_a", {}},
};

// The same box, one unit on each side, goes into every model, so only the bones tell the parts
// apart.
std::vector<uint8_t> part_model_bytes(const part_model_t& model)
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0}, upright[4] = {0, 0, 0, 1};
    // Added first because its index is the parent of the other bones and the bone the box is tied
    // to.
    const int base = b.add_bone("base", -1, origin, upright);
    for (const bone_at_t& bone : model.bones) {
        const float at[3] = {bone.x, bone.y, bone.z};
        b.add_bone(bone.name, base, at, upright);
    }
    const int material = b.add_material("/materials/antler", 5);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    const float lo[3] = {-0.5f, 0, -0.5f}, hi[3] = {0.5f, 1, 0.5f};
    psx_box_vertices(lo, hi, base, &v, &idx);
    b.add_part("antler", psx::part_visible, material, 5, base, v, idx);
    b.add_variant("default", 0, 1);
    return b.bytes();
}

// One child object per part, named after its place, with the part's model.
std::string part_list(const char* key, const std::vector<std::string>& parts, const std::vector<std::string>* ranges)
{
    // An empty list leaves the whole key out of the definition instead of writing an empty object.
    if (parts.empty()) return "";
    std::string text = std::string("        ") + key + " {\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        text += "            part" + std::to_string(i) + " { model = \"" + antler_part_path(parts[i].c_str()) + "\"";
        // The ranges run parallel to the parts: a null list, a shorter one or an empty entry
        // leaves the key out. The simple kit gives part0 with score_range = "10:160".
        if (ranges && i < ranges->size() && !(*ranges)[i].empty()) text += " score_range = \"" + (*ranges)[i] + "\"";
        text += " }\n";
    }
    return text + "        }\n";
}

std::string material_list(const char* side, const std::vector<std::string>& materials)
{
    if (materials.empty()) return "";
    std::string text = std::string("            ") + side + " {";
    for (size_t i = 0; i < materials.size(); ++i) {
        // Indices below ten are padded to two digits: 0 gives material00, 10 gives material10.
        const std::string index = (i < 10 ? "0" : "") + std::to_string(i);
        text += " material" + index + " = \"" + materials[i] + "\"";
    }
    return text + " }\n";
}

}  // namespace

std::string antler_part_path(const char* part)
{
    return std::string(antler_parts_dir) + part + ".psx";
}

std::vector<testkit_file_t> antler_part_files()
{
    std::vector<testkit_file_t> files;
    for (const part_model_t& model : part_models) {
        const std::vector<uint8_t> bytes = part_model_bytes(model);
        // Built from the iterator range because model bytes may hold zeros, at which a C string
        // would end.
        files.push_back({antler_part_path(model.name), std::string(bytes.begin(), bytes.end())});
    }
    return files;
}

antler_parts_set_t antler_measured_set()
{
    antler_parts_set_t kit;
    kit.beams = {"beam_long", "beam_short"};
    kit.normal_tynes = {"tine_a", "tine_b", "tine_b"};
    kit.abnormal_tynes = {"abnormal_a", "abnormal_b", "abnormal_b"};
    kit.left_materials = {"/materials/antler_l0.mat", "/materials/antler_l1.mat", "/materials/antler_l2.mat"};
    kit.right_materials = {"/materials/antler_r0.mat", "/materials/antler_r1.mat", "/materials/antler_r2.mat"};
    return kit;
}

antler_parts_set_t antler_simple_set()
{
    antler_parts_set_t kit;
    // Replaces the "measured" that a new kit starts with.
    kit.score_type = "simple";
    kit.simple_beams = {"simple_a"};
    kit.score_ranges = {"10:160"};
    kit.left_materials = {"/materials/antler_simple_l.mat"};
    kit.right_materials = {"/materials/antler_simple_r.mat"};
    return kit;
}

std::string antler_parts_object(const antler_parts_set_t& kit)
{
    std::string text = "    antler_parts {\n";
    if (!kit.score_type.empty()) text += "        score_type = \"" + kit.score_type + "\"\n";
    text += part_list("beams", kit.beams, nullptr);
    text += part_list("simple_beams", kit.simple_beams, &kit.score_ranges);
    text += part_list("normal_tynes", kit.normal_tynes, nullptr);
    text += part_list("abnormal_tynes", kit.abnormal_tynes, nullptr);
    // One filled side is enough for the object; material_list then writes nothing for the empty
    // side.
    if (!kit.left_materials.empty() || !kit.right_materials.empty()) {
        text += "        materials {\n" + material_list("left", kit.left_materials) +
                material_list("right", kit.right_materials) + "        }\n";
    }
    return text + "    }\n";
}

// Species come in the order of their first entry, and later entries of the same species are pulled
// forward into its object. Entries A male, B male, A female give A with male and female, then B
// with male. A gender given twice for one species is written twice.
std::string antler_game_def(const std::vector<antler_species_t>& entries)
{
    std::string text = "species {\n";
    // Marks entries already placed, so that the outer loop does not open a second object for their
    // species.
    std::vector<bool> written(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (written[i]) continue;
        text += "  " + entries[i].species + " {\n";
        for (size_t j = i; j < entries.size(); ++j) {
            if (written[j] || entries[j].species != entries[i].species) continue;
            written[j] = true;
            text += "   " + entries[j].gender + " {\n" + antler_parts_object(entries[j].parts) + "   }\n";
        }
        text += "  }\n";
    }
    return text + "}\n";
}
