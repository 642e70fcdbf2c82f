/*
 * Converts plant lines into a binary file grouped by definition path. Each line is split into
 * fields, checked, and its nine numbers are added to the kind with the same path. Only when the
 * whole text has passed are the totals and then the kinds written, in order of first appearance,
 * with all numbers in little-endian form.
 */
#include "tools/plant_data.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t max_path = 63;      // characters of a definition path the server keeps
constexpr size_t max_kinds = 256;    // kinds a data file may hold
constexpr int record_floats = 9;     // position, rotation, scale

struct kind_t {
    std::string path;
    std::vector<float> records;   // record_floats a plant
};

// Shifting makes the byte order independent of the machine: 258 is written as 02 01 00 00.
void put_u32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_f32(std::vector<uint8_t>* out, float f)
{
    // Copies the float's bit pattern rather than converting its value: 1.0 becomes 0x3F800000,
    // written as 00 00 80 3F.
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    put_u32(out, bits);
}

// Splits a line at blanks and tabs.
std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        // Trailing separators leave nothing between start and at, so no empty field is added. The
        // carriage return counts as a separator, which lets lines ending in CR LF parse like the
        // others.
        if (at > start) fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

bool parse_float(const std::string& text, float* out)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole field must be a number, so "1.5x" is refused. The 1e30 limit lies well inside
    // float's range, so the narrowing below stays finite.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e30) return false;
    *out = static_cast<float>(v);
    return true;
}

}  // namespace

bool plant_pos_convert(const std::string& text, std::vector<uint8_t>* out, std::string* why)
{
    std::vector<kind_t> kinds;
    uint64_t total = 0;
    size_t line_no = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++line_no;
        const std::vector<std::string> fields = fields_of(line);
        // Skipped lines have already been counted, so the line numbers in messages match the text.
        if (fields.empty() || fields[0][0] == '#') continue;
        if (fields.size() != 1 + record_floats) {
            *why = "line " + std::to_string(line_no) + ": " + std::to_string(fields.size()) + " fields, not 10";
            return false;
        }
        const std::string& path = fields[0];
        // The path is written with a zero byte at its end, so one inside it would cut it short for
        // a reader.
        if (path.size() > max_path || path.find('\0') != std::string::npos) {
            *why = "line " + std::to_string(line_no) + ": a definition path of more than 63 characters";
            return false;
        }
        float values[record_floats];
        for (int i = 0; i < record_floats; ++i)
            if (!parse_float(fields[1 + i], &values[i])) {
                *why = "line " + std::to_string(line_no) + ": \"" + fields[1 + i] + "\" is not a usable number";
                return false;
            }
        // Looked up afresh for each line, because adding a kind can move the vector's elements and
        // leave an older pointer dangling.
        kind_t* kind = nullptr;
        for (kind_t& k : kinds)
            if (k.path == path) kind = &k;
        if (!kind) {
            if (kinds.size() == max_kinds) {
                *why = "line " + std::to_string(line_no) + ": more than 256 plant kinds";
                return false;
            }
            kinds.push_back(kind_t{path, {}});
            kind = &kinds.back();
        }
        kind->records.insert(kind->records.end(), values, values + record_floats);
        if (++total > UINT32_MAX) {
            *why = "too many plants";
            return false;
        }
    }
    // The output is untouched until here, so a refused text leaves it as it was. Text with no
    // plants yields just the two zero counts, 8 bytes.
    out->clear();
    put_u32(out, static_cast<uint32_t>(total));
    put_u32(out, static_cast<uint32_t>(kinds.size()));
    for (const kind_t& k : kinds) {
        out->insert(out->end(), k.path.begin(), k.path.end());
        out->push_back(0);
        // The list holds floats, not plants: 18 floats are 2 plants. A single plant with a
        // 5-character path makes a file of 8 + 6 + 4 + 36 = 54 bytes.
        put_u32(out, static_cast<uint32_t>(k.records.size() / record_floats));
        for (float f : k.records) put_f32(out, f);
    }
    return true;
}
