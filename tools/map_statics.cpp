// What a level places, read for the map builder: the placements from the level script's static
// model server or from a plant list, the models from the built data folder, and the footprints
// the navigation closes under them. Only what the map needs is read: a definition's "psx" and
// "lod00" keys, and a model's variants, material matters, part records and vertex positions
// (docs/formats/psx.md).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/psm/psx_format.h"
#include "tools/map_placements.h"
#include "tools/map_writer.h"

namespace {

// Reads the file as raw bytes, so that a binary model arrives unchanged. An empty file still
// succeeds and gives an empty text; only a file that cannot be opened fails here.
bool read_file(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

// The quoted value of the first line "key = "value"" of a definition text; empty without one.
std::string def_value(const std::string& text, const char* key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, equals;
        // The key, the equals sign and the value must be parted by blanks, since the line is split
        // into words: psx = "a" is found, psx="a" is passed over. A matching line without a quoted
        // value does not end the search.
        if (!(words >> name >> equals) || name != key || equals != "=") continue;
        const size_t open = line.find('"'), close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos) return line.substr(open + 1, close - open - 1);
    }
    return {};
}

// The parts of the variant named (else the first) of a model file's bytes; false for bytes that
// are not a model file.
bool model_parts(const std::string& bytes, const std::string& variant, std::vector<map_model_part_t>* out)
{
    psx::model_header_t h;
    // The header is copied out only once the bytes are known to hold it, and its counts are
    // checked against their limits before they size the tables below.
    if (bytes.size() < sizeof h) return false;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, psx::model_magic, 4) != 0 || h.variant_count < 1 || h.variant_count > psx::max_variants ||
        h.bone_count > psx::max_bones || h.material_count > psx::max_materials || h.part_count < 1 ||
        h.part_count > psx::max_parts)
        return false;
    size_t at = sizeof h;
    std::vector<psx::variant_t> variants(h.variant_count);
    std::vector<psx::material_t> materials(h.material_count);
    std::vector<psx::part_t> parts(h.part_count);
    // The record tables follow the header in the order variants, bones, materials, parts. The
    // bones count toward this size although they are never read, because the parts stand behind
    // them.
    const size_t records = sizeof(psx::variant_t) * h.variant_count + sizeof(psx::bone_t) * h.bone_count +
                           sizeof(psx::material_t) * h.material_count + sizeof(psx::part_t) * h.part_count;
    if (bytes.size() - at < records) return false;
    std::memcpy(variants.data(), bytes.data() + at, sizeof(psx::variant_t) * h.variant_count);
    at += sizeof(psx::variant_t) * h.variant_count + sizeof(psx::bone_t) * h.bone_count;
    if (h.material_count) std::memcpy(materials.data(), bytes.data() + at, sizeof(psx::material_t) * h.material_count);
    at += sizeof(psx::material_t) * h.material_count;
    std::memcpy(parts.data(), bytes.data() + at, sizeof(psx::part_t) * h.part_count);
    at += sizeof(psx::part_t) * h.part_count;
    // The first variant stands until a name matches. An empty name therefore leaves the first one
    // chosen, unless a variant's own name is empty. The loop does not stop at a match, so of two
    // variants with the same name the later one is taken.
    const psx::variant_t* chosen = &variants[0];
    for (const psx::variant_t& v : variants)
        if (std::strncmp(v.name, variant.c_str(), psx::name_size) == 0) chosen = &v;
    // Each part's vertices and then its two-byte indices follow the one before, with no table of
    // offsets. The parts of other variants must therefore be stepped over by their sizes, or the
    // next part would be read from the wrong place.
    for (uint32_t p = 0; p < h.part_count; ++p) {
        const size_t data = sizeof(psx::vertex_t) * parts[p].vertex_count;
        if (bytes.size() - at < data + 2u * parts[p].index_count) return false;
        // The first test keeps the subtraction from wrapping below zero. With first_part 2 and
        // part_count 3, parts 2, 3 and 4 are kept.
        if (p >= chosen->first_part && p - chosen->first_part < chosen->part_count) {
            map_model_part_t part;
            part.flags = parts[p].flags;
            part.matter = parts[p].material < h.material_count ? materials[parts[p].material].matter : parts[p].matter;
            part.positions.resize(parts[p].vertex_count);
            for (uint32_t v = 0; v < parts[p].vertex_count; ++v) {
                psx::vertex_t vertex;
                // Copied rather than read through a pointer, as nothing aligns the vertex within
                // the bytes.
                std::memcpy(&vertex, bytes.data() + at + sizeof vertex * v, sizeof vertex);
                part.positions[v] = {vertex.position[0], vertex.position[1], vertex.position[2]};
            }
            out->push_back(std::move(part));
        }
        at += data + 2u * parts[p].index_count;
    }
    return true;
}

// Three numbers of a placement value ("x y z").
bool three(const std::string& text, float out[3])
{
    std::istringstream words(text);
    return static_cast<bool>(words >> out[0] >> out[1] >> out[2]);
}

// The static model server's instances of a level script: its values in their order.
bool script_placements(const std::string& text, std::vector<map_placement_t>* out, std::string* why)
{
    std::vector<std::string> defs, looks, positions, rotations, scales;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A missing quote is handed on as npos through the chain, so the single test of v1 covers
        // all four. Searching on from npos + 1 would start again at the head of the line.
        const size_t k0 = line.find('"');
        const size_t k1 = k0 == std::string::npos ? k0 : line.find('"', k0 + 1);
        const size_t v0 = k1 == std::string::npos ? k1 : line.find('"', k1 + 1);
        const size_t v1 = v0 == std::string::npos ? v0 : line.find('"', v0 + 1);
        if (v1 == std::string::npos) continue;
        const std::string key = line.substr(k0 + 1, k1 - k0 - 1), value = line.substr(v0 + 1, v1 - v0 - 1);
        if (key == "model_defs") defs.push_back(value);
        else if (key == "inst_look") looks.push_back(value);
        else if (key == "inst_pos") positions.push_back(value);
        else if (key == "inst_rot") rotations.push_back(value);
        else if (key == "inst_scale") scales.push_back(value);
    }
    // The lists are matched by index, so each instance needs one look and one position. Scales and
    // rotations may be missing altogether, but not for some instances only.
    if (looks.size() != positions.size() || (!scales.empty() && scales.size() != positions.size()) ||
        (!rotations.empty() && rotations.size() != positions.size())) {
        *why = "instance values of unequal length";
        return false;
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        map_placement_t p;
        // The look is an index into defs. It is resolved after the whole text is read, so the
        // definitions may stand below the instances that use them.
        const int look = std::atoi(looks[i].c_str());
        float rotation[3] = {0.0f, 0.0f, 0.0f};
        // Without scales or rotations the defaults hold: scale 1 on each axis and yaw 0. Instances
        // before a bad one have already been appended to out.
        if (look < 0 || static_cast<size_t>(look) >= defs.size() || !three(positions[i], p.position) ||
            (!scales.empty() && !three(scales[i], p.scale)) || (!rotations.empty() && !three(rotations[i], rotation))) {
            *why = "bad instance " + std::to_string(i);
            return false;
        }
        p.def = defs[static_cast<size_t>(look)];
        // Of the three angles only the middle one, the yaw, is kept.
        p.yaw = rotation[1];
        out->push_back(p);
    }
    return true;
}

// The plants of a plant list: definition, position, rotation, scale on each line; "#" comments.
bool plant_placements(const std::string& text, std::vector<map_placement_t>* out, std::string* why)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        map_placement_t p;
        float rotation[3];
        // All ten values are required, the scale too, unlike in a level script. Words after the
        // tenth are ignored.
        if (!(words >> p.def >> p.position[0] >> p.position[1] >> p.position[2] >> rotation[0] >> rotation[1] >>
              rotation[2] >> p.scale[0] >> p.scale[1] >> p.scale[2])) {
            *why = "bad plant line: " + line;
            return false;
        }
        p.yaw = rotation[1];
        out->push_back(p);
    }
    return true;
}

// The largest horizontal distance from the model's origin of its colliding vertices that lie
// no higher than height over its base.
float collide_reach(const std::vector<map_model_part_t>& parts, float height)
{
    // Measured from the origin, not from the middle of the shape, because the origin is what a
    // placement puts at its position and turns about. The result is 0 when no colliding vertex
    // lies low enough, which the caller takes as no footprint.
    float reach = 0.0f;
    for (const map_model_part_t& part : parts) {
        if (!(part.flags & psx::part_collide)) continue;
        for (const auto& p : part.positions)
            if (p[1] <= height) reach = std::max(reach, std::hypot(p[0], p[2]));
    }
    return reach;
}

}  // namespace

bool map_read_placements(const std::string& path, std::vector<map_placement_t>* out, std::string* why)
{
    std::string text;
    if (!read_file(path, &text)) {
        *why = path + ": cannot read";
        return false;
    }
    // The length test comes first, as size() - 4 would wrap on a shorter path. Any other ending is
    // read as a level script.
    const bool plants = path.size() >= 4 && path.compare(path.size() - 4, 4, ".pos") == 0;
    if (!(plants ? plant_placements(text, out, why) : script_placements(text, out, why))) {
        *why = path + ": " + *why;
        return false;
    }
    return true;
}

bool map_read_model(const std::string& data_dir, const std::string& def, std::vector<map_model_part_t>* parts,
                    std::string* why)
{
    std::string text, model;
    // The paths are joined without a separator, so data_dir or the path after it must bring the
    // slash. An unreadable definition gives an empty psx and fails below like one without the key.
    const std::string psx = read_file(data_dir + def, &text) ? def_value(text, "psx") : std::string();
    parts->clear();
    if (psx.empty() || !read_file(data_dir + psx, &model) || !model_parts(model, def_value(text, "lod00"), parts)) {
        // model_parts may have added some parts before it met a cut-off one; the caller gets none
        // of them.
        parts->clear();
        *why = def + ": no model to read" + (psx.empty() ? std::string() : " (" + psx + ")");
        return false;
    }
    return true;
}

bool map_read_models(const std::string& data_dir, const std::vector<map_placement_t>& placements,
                     std::map<std::string, std::vector<map_model_part_t>>* models, std::string* why)
{
    for (const map_placement_t& p : placements) {
        // A definition already in the map is not read again, so a hundred placements of one tree
        // cost one read.
        if (models->count(p.def)) continue;
        std::vector<map_model_part_t> parts;
        if (!map_read_model(data_dir, p.def, &parts, why)) return false;
        models->emplace(p.def, std::move(parts));
    }
    return true;
}

bool map_add_static_footprints(map_source_t* source, const std::string& data_dir, const std::string& placements,
                               std::string* why)
{
    std::vector<map_placement_t> list;
    std::map<std::string, std::vector<map_model_part_t>> models;   // by definition path
    // Both reads finish before the first footprint is added, so a failure leaves the source
    // unchanged. The placements path is used as given, not below data_dir.
    if (!map_read_placements(placements, &list, why) || !map_read_models(data_dir, list, &models, why)) return false;
    for (const map_placement_t& p : list) {
        // The larger horizontal scale, without its sign, covers both axes: a reach of 5 with
        // scales 2 and -3 gives r = 15. The yaw is not needed, since turning the model keeps its
        // vertices within the same circle.
        const float r = collide_reach(models[p.def], map_footprint_height) * std::max(std::fabs(p.scale[0]), std::fabs(p.scale[2]));
        if (r <= 0.0f) continue;   // nothing that collides near the ground
        // The square round that circle, along the axes: position x 100, z 200 with r 15 closes x
        // 85 to 115 and z 185 to 215.
        source->footprints.push_back({{p.position[0] - r, p.position[2] - r}, {p.position[0] + r, p.position[2] + r}});
    }
    return true;
}
