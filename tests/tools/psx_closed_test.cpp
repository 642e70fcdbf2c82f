// Every model the build writes into the data folder is a set of closed surfaces seen from
// outside: each edge of a part is met by a triangle running the other way, every triangle runs
// clockwise seen from outside as the map's and the collision boxes' do (so the device's back-face
// culling keeps the outside and drops the inside), each part encloses a positive volume (a flat
// card of foliage is a sheet of two sides and encloses none), and the vertex normals point out of
// the side they light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/psm/psx_format.h"
#include "tools/psx_builder.h"

namespace {

struct mesh_part_t {
    std::string name;
    std::vector<psx::vertex_t> vertices;
    std::vector<uint16_t> indices;
};

// The parts of a model file, read by the format's layout; false when it is not one.
bool read_parts(const std::vector<uint8_t>& bytes, std::vector<mesh_part_t>* out)
{
    psx::model_header_t h{};
    if (bytes.size() < sizeof h) return false;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, psx::model_magic, 4) != 0) return false;
    size_t at = sizeof h + h.variant_count * sizeof(psx::variant_t) + h.bone_count * sizeof(psx::bone_t) +
                h.material_count * sizeof(psx::material_t);
    std::vector<psx::part_t> parts(h.part_count);
    if (at + parts.size() * sizeof(psx::part_t) > bytes.size()) return false;
    std::memcpy(parts.data(), bytes.data() + at, parts.size() * sizeof(psx::part_t));
    at += parts.size() * sizeof(psx::part_t);
    for (const psx::part_t& p : parts) {
        mesh_part_t m;
        m.name = std::string(p.name, strnlen(p.name, sizeof p.name));
        m.vertices.resize(p.vertex_count);
        m.indices.resize(p.index_count);
        const size_t vsize = m.vertices.size() * sizeof(psx::vertex_t), isize = m.indices.size() * sizeof(uint16_t);
        if (at + vsize + isize > bytes.size()) return false;
        std::memcpy(m.vertices.data(), bytes.data() + at, vsize);
        std::memcpy(m.indices.data(), bytes.data() + at + vsize, isize);
        at += vsize + isize;
        out->push_back(std::move(m));
    }
    return at == bytes.size();
}

struct v3 {
    double x, y, z;
};
v3 sub(const v3& a, const v3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 cross(const v3& a, const v3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const v3& a, const v3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
v3 at(const psx::vertex_t& v) { return {v.position[0], v.position[1], v.position[2]}; }

// What is wrong with one part's surface, or empty.
std::string part_fault(const mesh_part_t& p)
{
    // Corners are welded by position: a box's faces carry their own vertices.
    std::map<std::tuple<float, float, float>, int> ids;
    std::vector<int> id(p.vertices.size());
    for (size_t i = 0; i < p.vertices.size(); ++i) {
        const float* q = p.vertices[i].position;
        id[i] = ids.emplace(std::make_tuple(q[0], q[1], q[2]), static_cast<int>(ids.size())).first->second;
    }
    std::map<std::pair<int, int>, int> edges;
    double volume = 0.0, area = 0.0;
    int wrong_normals = 0;
    std::map<std::tuple<int, int, int>, int> faces;   // a triangle by its sorted corners: +1 or -1 per winding
    for (size_t k = 0; k + 2 < p.indices.size(); k += 3) {
        const uint16_t i0 = p.indices[k], i1 = p.indices[k + 1], i2 = p.indices[k + 2];
        const int a = id[i0], b = id[i1], c = id[i2];
        if (a == b || b == c || a == c) return "a triangle with two corners in one place";
        ++edges[{a, b}];
        ++edges[{b, c}];
        ++edges[{c, a}];
        const v3 pa = at(p.vertices[i0]), pb = at(p.vertices[i1]), pc = at(p.vertices[i2]);
        // Clockwise seen from outside: (c - a) x (b - a) points out.
        const v3 out = cross(sub(pc, pa), sub(pb, pa));
        volume += dot(pa, cross(pc, pb)) / 6.0;
        area += std::sqrt(dot(out, out)) * 0.5;
        v3 normal{0, 0, 0};
        for (uint16_t i : {i0, i1, i2})
            normal = {normal.x + p.vertices[i].normal[0], normal.y + p.vertices[i].normal[1], normal.z + p.vertices[i].normal[2]};
        if (dot(normal, out) <= 0.0) ++wrong_normals;
        int s[3] = {a, b, c};
        std::sort(s, s + 3);
        faces[{s[0], s[1], s[2]}] += 1;
    }
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        if (back == edges.end() || back->second != n)
            return "an open edge or one run the same way by two triangles (corners " + std::to_string(e.first) + ", " +
                   std::to_string(e.second) + ")";
    }
    if (wrong_normals > 0) return std::to_string(wrong_normals) + " triangles whose vertex normals point inward";
    // A closed surface encloses a volume; only a sheet of two sides (every triangle with its
    // twin) encloses none.
    const double scale = std::pow(area, 1.5);
    if (volume > 1e-4 * scale) return "";
    if (volume < -1e-4 * scale) return "wound inside out (volume " + std::to_string(volume) + ")";
    for (const auto& [f, n] : faces)
        if (n != 2) return "flat but not a sheet of two sides";
    return "";
}

std::vector<std::filesystem::path> built_models()
{
    std::vector<std::filesystem::path> out;
    const std::filesystem::path data = std::filesystem::path(TW_BIN_DIR) / "data";
    for (const auto& e : std::filesystem::recursive_directory_iterator(data))
        if (e.is_regular_file() && e.path().extension() == ".psx") out.push_back(e.path());
    return out;
}

TEST(psx_closed, every_model_the_build_writes_is_closed_and_seen_from_outside)
{
    const std::vector<std::filesystem::path> models = built_models();
    // The scenery, plants, grass, animals, antlers, targets, vehicles, tools, hunter and weapons.
    EXPECT_GE(models.size(), 40u);
    for (const std::filesystem::path& path : models) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<mesh_part_t> parts;
        ASSERT_TRUE(read_parts(bytes, &parts)) << path;
        for (const mesh_part_t& p : parts) {
            const std::string fault = part_fault(p);
            EXPECT_EQ(fault, "") << path.string() << ", part \"" << p.name << "\"";
        }
    }
}

// The check itself: a box of the builder passes, the same box turned inside out, with one face
// missing, or with its normals turned in does not.
TEST(psx_closed, the_check_finds_an_inverted_an_open_and_a_wrongly_lit_box)
{
    const float lo[3] = {-1, 0, -2}, hi[3] = {1, 3, 2};
    mesh_part_t box{"box", {}, {}};
    psx_box_faces(lo, hi, -1, 1.0f, &box.vertices, &box.indices);
    EXPECT_EQ(part_fault(box), "");

    mesh_part_t inverted = box;
    for (size_t k = 0; k + 2 < inverted.indices.size(); k += 3) std::swap(inverted.indices[k + 1], inverted.indices[k + 2]);
    for (psx::vertex_t& v : inverted.vertices)
        for (float& n : v.normal) n = -n;
    EXPECT_NE(part_fault(inverted).find("inside out"), std::string::npos) << part_fault(inverted);

    mesh_part_t open = box;
    open.indices.resize(open.indices.size() - 6);
    EXPECT_NE(part_fault(open).find("open edge"), std::string::npos) << part_fault(open);

    mesh_part_t dark = box;
    for (psx::vertex_t& v : dark.vertices)
        for (float& n : v.normal) n = -n;
    EXPECT_NE(part_fault(dark).find("normals point inward"), std::string::npos) << part_fault(dark);
}

}  // namespace
