// The footprints of the static models a level places, for the navigation: the placements are
// read from the level script's static model server or from a plant list, the models from the
// built data folder. Only what the footprint needs is read: a definition's "psx" and "lod00"
// keys, and a model's variants, part records and vertex positions (docs/formats/psx.md).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/psm/psx_format.h"
#include "tools/map_writer.h"

namespace {

struct placement_t {
    std::string def;        // the definition's path in the data folder
    float position[3] = {};
    float scale = 1.0f;     // the larger of the horizontal scales
};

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
        if (!(words >> name >> equals) || name != key || equals != "=") continue;
        const size_t open = line.find('"'), close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos) return line.substr(open + 1, close - open - 1);
    }
    return {};
}

// The largest horizontal distance from the model's origin of its colliding vertices that lie
// no higher than height over its base, in the variant named (else the first). False for bytes
// that are not a model file.
bool model_reach(const std::string& bytes, const std::string& variant, float height, float* reach)
{
    psx::model_header_t h;
    if (bytes.size() < sizeof h) return false;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, psx::model_magic, 4) != 0 || h.variant_count < 1 || h.variant_count > psx::max_variants ||
        h.bone_count > psx::max_bones || h.material_count > psx::max_materials || h.part_count < 1 ||
        h.part_count > psx::max_parts)
        return false;
    size_t at = sizeof h;
    std::vector<psx::variant_t> variants(h.variant_count);
    std::vector<psx::part_t> parts(h.part_count);
    const size_t records = sizeof(psx::variant_t) * h.variant_count + sizeof(psx::bone_t) * h.bone_count +
                           sizeof(psx::material_t) * h.material_count + sizeof(psx::part_t) * h.part_count;
    if (bytes.size() - at < records) return false;
    std::memcpy(variants.data(), bytes.data() + at, sizeof(psx::variant_t) * h.variant_count);
    at += sizeof(psx::variant_t) * h.variant_count + sizeof(psx::bone_t) * h.bone_count +
          sizeof(psx::material_t) * h.material_count;
    std::memcpy(parts.data(), bytes.data() + at, sizeof(psx::part_t) * h.part_count);
    at += sizeof(psx::part_t) * h.part_count;
    const psx::variant_t* chosen = &variants[0];
    for (const psx::variant_t& v : variants)
        if (std::strncmp(v.name, variant.c_str(), psx::name_size) == 0) chosen = &v;
    *reach = 0.0f;
    for (uint32_t p = 0; p < h.part_count; ++p) {
        const size_t data = sizeof(psx::vertex_t) * parts[p].vertex_count;
        if (bytes.size() - at < data + 2u * parts[p].index_count) return false;
        const bool in_variant = p >= chosen->first_part && p - chosen->first_part < chosen->part_count;
        if (in_variant && (parts[p].flags & psx::part_collide)) {
            for (uint32_t v = 0; v < parts[p].vertex_count; ++v) {
                psx::vertex_t vertex;
                std::memcpy(&vertex, bytes.data() + at + sizeof vertex * v, sizeof vertex);
                if (vertex.position[1] > height) continue;
                *reach = std::max(*reach, std::hypot(vertex.position[0], vertex.position[2]));
            }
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
bool script_placements(const std::string& text, std::vector<placement_t>* out, std::string* why)
{
    std::vector<std::string> defs, looks, positions, scales;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t k0 = line.find('"');
        const size_t k1 = k0 == std::string::npos ? k0 : line.find('"', k0 + 1);
        const size_t v0 = k1 == std::string::npos ? k1 : line.find('"', k1 + 1);
        const size_t v1 = v0 == std::string::npos ? v0 : line.find('"', v0 + 1);
        if (v1 == std::string::npos) continue;
        const std::string key = line.substr(k0 + 1, k1 - k0 - 1), value = line.substr(v0 + 1, v1 - v0 - 1);
        if (key == "model_defs") defs.push_back(value);
        else if (key == "inst_look") looks.push_back(value);
        else if (key == "inst_pos") positions.push_back(value);
        else if (key == "inst_scale") scales.push_back(value);
    }
    if (looks.size() != positions.size() || (!scales.empty() && scales.size() != positions.size())) {
        *why = "instance values of unequal length";
        return false;
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        placement_t p;
        const int look = std::atoi(looks[i].c_str());
        float scale[3] = {1.0f, 1.0f, 1.0f};
        if (look < 0 || static_cast<size_t>(look) >= defs.size() || !three(positions[i], p.position) ||
            (!scales.empty() && !three(scales[i], scale))) {
            *why = "bad instance " + std::to_string(i);
            return false;
        }
        p.def = defs[static_cast<size_t>(look)];
        p.scale = std::max(std::fabs(scale[0]), std::fabs(scale[2]));
        out->push_back(p);
    }
    return true;
}

// The plants of a plant list: definition, position, rotation, scale on each line; "#" comments.
bool plant_placements(const std::string& text, std::vector<placement_t>* out, std::string* why)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        placement_t p;
        float rotation[3], scale[3];
        if (!(words >> p.def >> p.position[0] >> p.position[1] >> p.position[2] >> rotation[0] >> rotation[1] >>
              rotation[2] >> scale[0] >> scale[1] >> scale[2])) {
            *why = "bad plant line: " + line;
            return false;
        }
        p.scale = std::max(std::fabs(scale[0]), std::fabs(scale[2]));
        out->push_back(p);
    }
    return true;
}

}  // namespace

bool map_add_static_footprints(map_source_t* source, const std::string& data_dir, const std::string& placements,
                               std::string* why)
{
    std::string text;
    if (!read_file(placements, &text)) {
        *why = placements + ": cannot read";
        return false;
    }
    std::vector<placement_t> list;
    const bool plants = placements.size() >= 4 && placements.compare(placements.size() - 4, 4, ".pos") == 0;
    if (!(plants ? plant_placements(text, &list, why) : script_placements(text, &list, why))) {
        *why = placements + ": " + *why;
        return false;
    }
    std::map<std::string, float> reaches;   // by definition path
    for (const placement_t& p : list) {
        auto known = reaches.find(p.def);
        if (known == reaches.end()) {
            std::string def, model;
            const std::string psx = read_file(data_dir + p.def, &def) ? def_value(def, "psx") : std::string();
            float reach = 0.0f;
            if (psx.empty() || !read_file(data_dir + psx, &model) ||
                !model_reach(model, def_value(def, "lod00"), map_footprint_height, &reach)) {
                *why = p.def + ": no model to read" + (psx.empty() ? std::string() : " (" + psx + ")");
                return false;
            }
            known = reaches.emplace(p.def, reach).first;
        }
        const float r = known->second * p.scale;
        if (r <= 0.0f) continue;   // nothing that collides near the ground
        source->footprints.push_back({{p.position[0] - r, p.position[2] - r}, {p.position[0] + r, p.position[2] + r}});
    }
    return true;
}
