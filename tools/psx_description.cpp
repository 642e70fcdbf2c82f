/*
 * Reads a model's text description line by line and turns it into model bytes, animation bytes and
 * behaviour text. parse() makes a single pass: a line may name what stands above it, which is
 * stored as an index, while shapes, rings and keys go to the newest part, sweep or anim. A bad
 * line is reported with its number and empties the description. The const methods that write the
 * output lean on the checks made there and follow the stored indices directly. The descriptions
 * folder is one setting shared by the whole program.
 */
#include "tools/psx_description.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/psx_builder.h"

namespace {

constexpr float pi = 3.14159265f;
// Keeps a bone's index within the byte a vertex stores it in.
constexpr size_t max_bones = 128;
constexpr size_t max_parts = 256;

// The words of a line, comments (from '#') left out.
std::vector<std::string> words_of(const std::string& line)
{
    std::vector<std::string> words;
    // Without a '#' find gives npos and substr takes the whole line. A '#' inside a word cuts it
    // too: "a#b" leaves "a".
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A name the written files can carry as it is: names go into the behaviour files' quoted strings
// and an animation's name is its file's name, so a name is made of letters, digits, '_' and '-'.
bool plain_name(const std::string& word)
{
    // The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
    for (const char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return !word.empty();
}

bool number(const std::string& word, float* out)
{
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    // The whole word must be used up, so "1.5x" fails, and so do "nan", "inf" and a number too
    // large for a float. *out is left alone on failure.
    if (word.empty() || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Hamilton product a * b of (x, y, z, w) quaternions.
void quat_mul(const float a[4], const float b[4], float out[4])
{
    // The product turns by b first and then by a.
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// The rotation of degrees about x, then y, then z.
void quat_of_angles(const float deg[3], float out[4])
{
    float q[4] = {0, 0, 0, 1};
    for (int axis = 0; axis < 3; ++axis) {
        // Degrees to half an angle in radians: 90 * pi / 360 is pi / 4.
        const float half = deg[axis] * pi / 360.0f;
        float turn[4] = {0, 0, 0, std::cos(half)};
        turn[axis] = std::sin(half);
        float next[4];
        // The new turn goes on the left, so x is applied first and each later turn is about the
        // fixed axis, not the already turned one. Swapping the arguments would reverse the order.
        quat_mul(turn, q, next);
        for (int i = 0; i < 4; ++i) q[i] = next[i];
    }
    for (int i = 0; i < 4; ++i) out[i] = q[i];
}

// A bone's key at time t: its keys' offsets and angles eased from one key to the next (slow out of
// one pose, slow into the next), held before the first and after the last.
psx_description_t::key_t key_at(const std::vector<psx_description_t::key_t>& keys, float t)
{
    // A bone without keys gets the default key, and the calls to front() and back() below need at
    // least one.
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front();
    for (size_t i = 1; i < keys.size(); ++i) {
        // Stops at the first key not before t, so keys[i - 1] and keys[i] enclose it. This relies
        // on the rising times parse() insists on.
        if (t > keys[i].time) continue;
        const auto& a = keys[i - 1];
        const auto& b = keys[i];
        const float span = b.time - a.time;
        const float s = span > 0.0f ? (t - a.time) / span : 1.0f;
        // Flat at both ends: a quarter of the way gives 0.0625 * 2.5 = 0.156 and half way gives
        // 0.5. An offset going from 0 to 10 has therefore reached about 1.6 after a quarter of the
        // time.
        const float e = s * s * (3.0f - 2.0f * s);
        psx_description_t::key_t k;
        k.time = t;
        for (int c = 0; c < 3; ++c) {
            k.offset[c] = a.offset[c] + (b.offset[c] - a.offset[c]) * e;
            // The angles are blended as numbers, not as rotations, so a key from 0 to 270 degrees
            // really turns through 270 instead of taking the shorter way round.
            k.angles[c] = a.angles[c] + (b.angles[c] - a.angles[c]) * e;
        }
        return k;
    }
    return keys.back();
}

// A sweep whose vertices follow the bone of their nearest ring (a string between a limb's tip and
// the nock moves with both).
void sweep_on_bones(const psx_description_t::shape_t& s, int part_bone, float tile, std::vector<psx::vertex_t>* v,
                    std::vector<uint16_t>* idx)
{
    // v may already hold earlier shapes of the same part; their bones must stay as they are.
    const size_t first = v->size();
    psx_sweep(s.rings, s.sides, s.squareness, s.side, part_bone, tile, v, idx);
    for (size_t i = first; i < v->size(); ++i) {
        float best = 1e30f;
        int bone = part_bone;
        // Squared distances are enough to compare. At equal distance the earlier ring wins, as the
        // test is strictly less.
        for (size_t r = 0; r < s.rings.size(); ++r) {
            float d = 0.0f;
            for (int c = 0; c < 3; ++c) d += ((*v)[i].position[c] - s.rings[r].centre[c]) * ((*v)[i].position[c] - s.rings[r].centre[c]);
            if (d < best) {
                best = d;
                // A ring without a bone of its own falls back to the part's. ring_bones has an
                // entry for each ring, in the same order.
                bone = s.ring_bones[r] < 0 ? part_bone : s.ring_bones[r];
            }
        }
        (*v)[i].bones[0] = static_cast<uint8_t>(bone);
        (*v)[i].weights[0] = 1.0f;
    }
}

// The folder psx_description_path reads from.
std::string& descriptions_folder()
{
    // Held inside the function, so it is set up on first use whatever order the program's globals
    // start in. The reference lets psx_set_descriptions_folder replace it.
    static std::string folder = PSX_DESCRIPTIONS_DIR;
    return folder;
}

}  // namespace

std::string psx_description_path(const char* name)
{
    return descriptions_folder() + "/" + name;
}

void psx_set_descriptions_folder(const std::string& folder)
{
    // Affects paths made from now on; a path already returned keeps the old folder.
    descriptions_folder() = folder;
}

bool psx_description_t::read(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "psm_build: cannot read the model description %s\n", file.c_str());
        *this = psx_description_t();
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The file's path serves as the name in parse()'s messages, and is kept in path for those of
    // model().
    return parse(text.str(), file);
}

bool psx_description_t::parse(const std::string& text, const std::string& name)
{
    *this = psx_description_t();
    path = name;
    std::istringstream in(text);
    int line_number = 0;
    std::string current_group;
    // Reports, empties the description and returns false, so that callers can write "return
    // fail(...)" and no half-read model is left to build from.
    const auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "psm_build: %s:%d: %s\n", name.c_str(), line_number, why.c_str());
        // The reset wipes path as well, so it is carried across.
        const std::string kept = path;
        *this = psx_description_t();
        path = kept;
        return false;
    };
    // Refuses a name that is not plain (what names it: "bone", "part", ...).
    const auto unplain = [&](const char* what, const std::string& word) {
        return fail(std::string(what) + " name '" + word + "' is not made of letters, digits, '_' and '-'");
    };
    // Reads count numbers from words[first...] into out.
    const auto numbers = [](const std::vector<std::string>& w, size_t first, size_t count, float* out) {
        // Checks that enough words are there before indexing them. Words beyond the count are the
        // caller's to refuse, which it does by testing the line's size.
        if (w.size() < first + count) return false;
        for (size_t i = 0; i < count; ++i)
            if (!number(w[first + i], &out[i])) return false;
        return true;
    };
    // The number is raised before blank and comment lines are skipped, so it matches what an
    // editor shows.
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        const std::vector<std::string> w = words_of(line);
        if (w.empty()) continue;
        const std::string& what = w[0];
        if (what == "bone") {
            bone_t b;
            if (w.size() != 6 || !numbers(w, 3, 3, b.position)) return fail("bone wants: bone <name> <parent or -> <x> <y> <z>");
            if (!plain_name(w[1])) return unplain("bone", w[1]);
            // Refused instead of being cut by the builder, where two long names could end up the
            // same.
            if (w[1].size() >= 32) return fail("bone name '" + w[1] + "' is longer than 31 characters");
            if (find_bone(w[1]) >= 0) return fail("bone '" + w[1] + "' is named twice");
            if (bones.size() >= max_bones) return fail("more than 128 bones");
            b.name = w[1];
            if (w[2] != "-") {
                // Looked up before this bone is added, so a parent's index is always lower than
                // its child's and a bone cannot be its own parent.
                b.parent = find_bone(w[2]);
                if (b.parent < 0) return fail("parent '" + w[2] + "' is not an earlier bone");
            } else if (!bones.empty()) {
                // Bone 0 is therefore the one root.
                return fail("only the first bone is a root");
            }
            bones.push_back(b);
        } else if (what == "material") {
            material_t m;
            float matter = 0.0f;
            if (w.size() < 3 || w.size() > 4) return fail("material wants: material <name> <path> [matter]");
            if (!plain_name(w[1])) return unplain("material", w[1]);
            for (const material_t& other : materials)
                if (other.key == w[1]) return fail("material '" + w[1] + "' is named twice");
            if (w[2].size() >= 64) return fail("material path '" + w[2] + "' is longer than 63 characters");
            // A missing matter counts as 0. The whole-number test makes the cast to uint32_t below
            // exact. Two material names may share a path; model() then writes one entry for both.
            if (w.size() == 4 && (!number(w[3], &matter) || matter < 0.0f || matter > 255.0f || matter != std::floor(matter)))
                return fail("matter '" + w[3] + "' is not a whole number in [0, 255]");
            m.key = w[1];
            m.path = w[2];
            m.matter = static_cast<uint32_t>(matter);
            materials.push_back(m);
        } else if (what == "part") {
            part_t p;
            if (w.size() < 4) return fail("part wants: part <name> <material> <bone> [hidden] [tile <units>]");
            if (w[1].size() >= 32) return fail("part name '" + w[1] + "' is longer than 31 characters");
            if (!plain_name(w[1])) return unplain("part", w[1]);
            for (const part_t& other : parts)
                if (other.name == w[1]) return fail("part '" + w[1] + "' is named twice");
            if (parts.size() >= max_parts) return fail("more than 256 parts");
            p.name = w[1];
            // Part lines use the material's short name, and the index found is kept. Names are
            // unique, so going on after a match cannot change it.
            for (size_t i = 0; i < materials.size(); ++i)
                if (materials[i].key == w[2]) p.material = static_cast<int>(i);
            if (p.material < 0) return fail("material '" + w[2] + "' is not described above");
            p.bone = find_bone(w[3]);
            if (p.bone < 0) return fail("bone '" + w[3] + "' is not described above");
            // The options may come in either order, for example "hidden tile 32".
            for (size_t i = 4; i < w.size(); ++i) {
                if (w[i] == "hidden") {
                    p.visible = false;
                } else if (w[i] == "tile" && i + 1 < w.size() && number(w[i + 1], &p.tile) && p.tile > 0.0f) {
                    // Steps over the number that belongs to "tile", which would otherwise be read
                    // as an option.
                    ++i;
                } else {
                    return fail("part option '" + w[i] + "' is not 'hidden' or 'tile <units above 0>'");
                }
            }
            parts.push_back(p);
        } else if (what == "sweep" || what == "box") {
            // Shapes have no name of their own: they join the part described last.
            if (parts.empty()) return fail(what + " before any part");
            shape_t s;
            if (what == "box") {
                s.box = true;
                if (w.size() != 7 || !numbers(w, 1, 3, s.lo) || !numbers(w, 4, 3, s.hi))
                    return fail("box wants: box <lo x y z> <hi x y z>");
                // Strictly below, so the box has a size on every axis. For a picture this also
                // keeps psx_box_fitted from dividing by zero.
                for (int c = 0; c < 3; ++c)
                    if (s.lo[c] >= s.hi[c]) return fail("box's lo is not below its hi on every axis");
            } else {
                float sides = 0.0f;
                if (w.size() != 6 || !number(w[1], &sides) || !number(w[2], &s.squareness) || !numbers(w, 3, 3, s.side))
                    return fail("sweep wants: sweep <sides> <squareness> <side x y z>");
                if (sides < 3.0f || sides > 64.0f || sides != std::floor(sides)) return fail("sweep's sides '" + w[1] + "' is not a whole number in [3, 64]");
                if (s.squareness < 1.0f || s.squareness > 16.0f) return fail("sweep's squareness '" + w[2] + "' is not in [1, 16]");
                // Zero has no direction to give the sweep's rings.
                if (s.side[0] == 0.0f && s.side[1] == 0.0f && s.side[2] == 0.0f) return fail("sweep's side is 0 0 0");
                s.sides = static_cast<int>(sides);
            }
            parts.back().shapes.push_back(s);
        } else if (what == "picture") {
            // A box whose every face shows the part's texture once, fitted to it the right way
            // round (a map's sheet, a sign): psx_box_fitted.
            if (parts.empty()) return fail("picture before any part");
            shape_t s;
            s.box = true;
            s.fitted = true;
            if (w.size() != 7 || !numbers(w, 1, 3, s.lo) || !numbers(w, 4, 3, s.hi))
                return fail("picture wants: picture <lo x y z> <hi x y z>");
            for (int c = 0; c < 3; ++c)
                if (s.lo[c] >= s.hi[c]) return fail("picture's lo is not below its hi on every axis");
            parts.back().shapes.push_back(s);
        } else if (what == "ring") {
            psx_ring_t r{};
            // A picture sets box as well, so this also refuses rings after one.
            if (parts.empty() || parts.back().shapes.empty() || parts.back().shapes.back().box) return fail("ring outside a sweep");
            if (w.size() < 6 || w.size() > 7 || !numbers(w, 1, 3, r.centre) || !number(w[4], &r.ru) || !number(w[5], &r.rv))
                return fail("ring wants: ring <x> <y> <z> <half width> <half height> [bone]");
            int ring_bone = -1;
            // The lookup happens inside the test: with no seventh word ring_bone stays -1, which
            // means the part's own bone.
            if (w.size() == 7 && (ring_bone = find_bone(w[6])) < 0) return fail("ring's bone '" + w[6] + "' is not described above");
            // Both half widths 0 make a tip, a ring drawn together to a point. One alone would
            // make a flat line and is refused.
            if (r.ru < 0.0f || r.rv < 0.0f || (r.ru == 0.0f) != (r.rv == 0.0f))
                return fail("ring's half widths are negative, or only one of them is 0");
            std::vector<psx_ring_t>& rings = parts.back().shapes.back().rings;
            // Two points would have no surface between them.
            if (r.ru == 0.0f && !rings.empty() && rings.back().ru == 0.0f) return fail("two tips in a row");
            rings.push_back(r);
            // Pushed with the ring, so both lists stay equally long.
            parts.back().shapes.back().ring_bones.push_back(ring_bone);
        } else if (what == "set") {
            set_t s;
            if (w.size() < 3) return fail("set wants: set <name> <part> ...");
            if (!plain_name(w[1])) return unplain("set", w[1]);
            if (find_set(w[1]) >= 0) return fail("set '" + w[1] + "' is named twice");
            s.name = w[1];
            // The order of the words is kept and becomes the order of the parts in the built
            // model.
            for (size_t i = 2; i < w.size(); ++i) {
                int found = -1;
                for (size_t p = 0; p < parts.size(); ++p)
                    if (parts[p].name == w[i]) found = static_cast<int>(p);
                if (found < 0) return fail("part '" + w[i] + "' of set '" + w[1] + "' is not described above");
                s.parts.push_back(found);
            }
            sets.push_back(s);
        } else if (what == "anim") {
            anim_t a;
            if (w.size() != 3 || !number(w[2], &a.seconds) || a.seconds <= 0.0f || a.seconds > 60.0f)
                return fail("anim wants: anim <name> <seconds in (0, 60]>");
            if (!plain_name(w[1])) return unplain("anim", w[1]);
            for (const anim_t& other : anims)
                if (other.name == w[1]) return fail("anim '" + w[1] + "' is named twice");
            a.name = w[1];
            // One list of keys for each bone known so far. A bone described after the anim has no
            // list, so keys for it are refused and anim() gives it its rest pose.
            a.keys.resize(bones.size());
            anims.push_back(a);
        } else if (what == "key") {
            key_t k;
            if (anims.empty()) return fail("key before any anim");
            anim_t& a = anims.back();
            if (w.size() != 9 || !number(w[1], &k.time) || !numbers(w, 3, 3, k.offset) || !numbers(w, 6, 3, k.angles))
                return fail("key wants: key <time> <bone> <dx dy dz> <rx ry rz>");
            if (k.time < 0.0f || k.time > a.seconds) return fail("key time '" + w[1] + "' is outside its anim");
            const int bone = find_bone(w[2]);
            if (bone < 0 || static_cast<size_t>(bone) >= a.keys.size()) return fail("key's bone '" + w[2] + "' is not described above its anim");
            std::vector<key_t>& keys = a.keys[static_cast<size_t>(bone)];
            // Strictly rising for each bone, as key_at needs. Keys of different bones may be mixed
            // freely: the arm at 0.5 may be followed by the leg at 0.2.
            if (!keys.empty() && keys.back().time >= k.time) return fail("keys of bone '" + w[2] + "' are not in time order");
            keys.push_back(k);
        } else if (what == "behaviours") {
            if (w.size() != 2) return fail("behaviours wants: behaviours <group>");
            if (!plain_name(w[1])) return unplain("group", w[1]);
            // Holds for the behaviour lines below until another group is named; a group may be
            // taken up again later.
            current_group = w[1];
        } else if (what == "behaviour") {
            behaviour_t b;
            if (current_group.empty()) return fail("behaviour before any 'behaviours' group");
            if (w.size() < 3) return fail("behaviour wants: behaviour <name> <anim> [info|sound <time> <text>] ...");
            if (!plain_name(w[1])) return unplain("behaviour", w[1]);
            // Unique within the group, so two groups can both have an "idle".
            for (const behaviour_t& other : behaviours)
                if (other.group == current_group && other.name == w[1])
                    return fail("behaviour '" + w[1] + "' is named twice in group '" + current_group + "'");
            b.group = current_group;
            b.name = w[1];
            b.anim = -1;
            for (size_t i = 0; i < anims.size(); ++i)
                if (anims[i].name == w[2]) b.anim = static_cast<int>(i);
            if (b.anim < 0) return fail("anim '" + w[2] + "' is not described above");
            // Events come three words at a time, as in "sound 0.4 click", and a leftover word
            // fails. The text is a single word, because the line was split at spaces.
            for (size_t i = 3; i < w.size(); i += 3) {
                event_t e;
                if (i + 2 >= w.size() || (w[i] != "info" && w[i] != "sound") || !number(w[i + 1], &e.time) || e.time < 0.0f ||
                    e.time > anims[static_cast<size_t>(b.anim)].seconds)
                    return fail("behaviour's event wants: info|sound <time inside its anim> <text>");
                // A quote would end the quoted string that behaviour_lines() puts the text in.
                if (w[i + 2].find('"') != std::string::npos) return fail("event text '" + w[i + 2] + "' holds a '\"'");
                e.sound = w[i] == "sound";
                e.text = w[i + 2];
                b.events.push_back(e);
            }
            behaviours.push_back(b);
        } else {
            return fail("unknown line '" + what + "'");
        }
    }
    if (bones.empty()) return fail("no bone");
    // Can be tested only at the end, since a sweep's rings come on the lines after it.
    for (const part_t& p : parts)
        for (const shape_t& s : p.shapes)
            if (!s.box && s.rings.size() < 2) {
                // The fault belongs to no single line, which the report shows as 0.
                line_number = 0;
                return fail("a sweep of part '" + p.name + "' has fewer than two rings");
            }
    return true;
}

int psx_description_t::find_bone(const std::string& name) const
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int psx_description_t::find_set(const std::string& name) const
{
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<uint8_t> psx_description_t::model(const std::string& set) const
{
    std::vector<int> chosen;
    // An empty set name takes all the parts, in the order described.
    if (set.empty()) {
        for (size_t i = 0; i < parts.size(); ++i) chosen.push_back(static_cast<int>(i));
    } else {
        const int s = find_set(set);
        if (s < 0) {
            std::fprintf(stderr, "psm_build: %s: no set '%s'\n", path.c_str(), set.c_str());
            return {};
        }
        chosen = sets[static_cast<size_t>(s)].parts;
    }
    // No bytes means no model; this is also what the failures here return, so callers can test for
    // an empty result.
    if (chosen.empty() || bones.empty()) return {};
    psx_builder_t b;
    const float upright[4] = {0, 0, 0, 1};
    // Added in the description's order, so the bone indices in parts and rings hold for the
    // builder too.
    for (const bone_t& x : bones) (void)b.add_bone(x.name.c_str(), x.parent, x.position, upright);
    // The rest frames compose down the tree: a part's shapes are given in the model's frame.
    for (int index : chosen) {
        const part_t& p = parts[static_cast<size_t>(index)];
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        for (const shape_t& s : p.shapes) {
            // Tested before box, because a picture has both flags set.
            if (s.fitted)
                psx_box_fitted(s.lo, s.hi, p.bone, &v, &idx);
            else if (s.box)
                psx_box_faces(s.lo, s.hi, p.bone, p.tile, &v, &idx);
            else
                sweep_on_bones(s, p.bone, p.tile, &v, &idx);
        }
        // The indices are 16 bits wide. A part described without any shape also ends here, with 0
        // vertices, and then the whole model is given up.
        if (v.size() < 3 || v.size() > 65535) {
            std::fprintf(stderr, "psm_build: %s: part '%s' has %zu vertices, not 3 to 65535\n", path.c_str(), p.name.c_str(), v.size());
            return {};
        }
        const material_t& m = materials[static_cast<size_t>(p.material)];
        // Materials enter the table as parts ask for them, so one that no chosen part uses is not
        // written, and parts with the same path share an entry.
        b.add_part(p.name.c_str(), p.visible ? psx::part_visible : 0u, b.use_material(m.path.c_str(), m.matter), 0, p.bone, v, idx);
    }
    // Counted by the parts just added, not by their numbers in the description: a set of parts 2
    // and 5 is written as parts 0 and 1.
    b.add_variant("default", 0, static_cast<uint32_t>(chosen.size()));
    return b.bytes();
}

std::vector<uint8_t> psx_description_t::anim(const std::string& name, float frame_rate) const
{
    const anim_t* a = nullptr;
    for (const anim_t& x : anims)
        if (x.name == name) a = &x;
    // Unlike an unknown set, an unknown anim is not reported here; the caller sees the empty
    // result.
    if (!a) return {};
    psa_builder_t out;
    out.frame_rate = frame_rate;
    for (const bone_t& x : bones) out.tracks.push_back(x.name);
    // Both ends are included: 0.5 s at 30 gives 15 steps and 16 frames.
    const int frames = static_cast<int>(std::lround(a->seconds * frame_rate)) + 1;
    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / frame_rate;
        for (size_t i = 0; i < bones.size(); ++i) {
            // The key list may be shorter than the bones when some were described after the anim.
            const key_t k = i < a->keys.size() ? key_at(a->keys[i], t) : key_t{};
            psx::key_t out_key{};
            // Described offsets are relative to the rest pose, while the file holds whole
            // translations: a bone resting at y 10 with an offset of 2 is written at 12.
            for (int c = 0; c < 3; ++c) out_key.position[c] = bones[i].position[c] + k.offset[c];
            quat_of_angles(k.angles, out_key.rotation);
            out.keys.push_back(out_key);
        }
    }
    return out.bytes();
}

std::string psx_description_t::behaviour_lines(const std::string& group) const
{
    std::string text;
    for (const behaviour_t& b : behaviours) {
        if (b.group != group) continue;
        const anim_t& a = anims[static_cast<size_t>(b.anim)];
        // Each behaviour is one line, such as "idle" { channels { "c" { 0 anim { anim : "idle" } }
        // } }. Three braces stay open for the events, which follow in the order they were
        // described, and are closed after them. A group without behaviours gives an empty text.
        text += "  \"" + b.name + "\" { channels { \"c\" { 0 anim { anim : \"" + a.name + "\" }";
        for (const event_t& e : b.events) {
            if (e.sound)
                text += " " + psx_pba_time(e.time) + " sound { sound : \"" + e.text + "\" }";
            else
                text += " " + psx_pba_time(e.time) + " info { info : \"" + e.text + "\" }";
        }
        text += " } } }\n";
    }
    return text;
}

std::string psx_description_t::animation_lines(const std::string& group) const
{
    std::string text;
    // Marked by anim, because several behaviours of a group may play the same one and its entry
    // should appear once. Entries follow the order of first use, and anims the group does not use
    // are left out.
    std::vector<bool> listed(anims.size(), false);
    for (const behaviour_t& b : behaviours) {
        if (b.group != group || listed[static_cast<size_t>(b.anim)]) continue;
        listed[static_cast<size_t>(b.anim)] = true;
        text += psx_pba_animation(anims[static_cast<size_t>(b.anim)].name.c_str());
    }
    return text;
}
