// ARB fragment programs of the GL device (gl_programs.h).
#include "platform/host/gl_programs.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>

#include "platform/host/gl_context.h"
#include "platform/host/host.h"
#include "tolv/file_bytes.h"

namespace {

constexpr u32 program_file_max = 64u << 10;   // bytes of the largest program file read
constexpr const char* header = "!!ARBfp1.0";
constexpr const char* fog_options[gl_fog_modes] = {"", "OPTION ARB_fog_exp;\n", "OPTION ARB_fog_exp2;\n",
                                                   "OPTION ARB_fog_linear;\n"};

// Mesa 22's state tracker, binding the textures of a program that samples any, reads the GLSL
// version through a pointer that for an ARB program is its instruction array, 0x120 bytes in:
// past the end of a program of fewer than 8 instructions (40 bytes each), which faults where the
// array ends a mapped page (under AddressSanitizer, glass's five instructions did). Moves into a
// temporary of the device's own, put before the closing END, make every program at least that
// long; the compiler drops them as dead code.
constexpr i32 program_instructions_min = 8;

bool word_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Where the program's own closing END stands: the first word "END" outside a comment (from '#'
// to the line's end). The keyword cannot name anything else, and whatever follows it, comments
// holding an "END" of their own among it, is no statement. npos for a text without one.
size_t closing_end(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '#') {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (!word_char(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && word_char(text[j])) ++j;
        if (text.compare(i, j - i, "END") == 0) return i;
        i = j;
    }
    return std::string::npos;
}

void pad_instructions(std::string* text)
{
    const size_t end = closing_end(*text);
    if (end == std::string::npos) return;
    std::string pad = "TEMP gl_device_pad;\n";
    for (i32 i = 0; i < program_instructions_min; ++i) pad += "MOV gl_device_pad, {0, 0, 0, 0};\n";
    text->insert(end, pad);
}

}  // namespace

void gl_programs_t::close_variants(variants_t* v) const
{
    for (u32& id : v->ids) {
        if (id && arb && arb->delete_programs) arb->delete_programs(1, &id);
        id = 0;
    }
}

void gl_programs_t::close()
{
    for (auto& [key, v] : by_path) close_variants(&v);
    by_path.clear();
    arb = nullptr;
}

u32 gl_programs_t::program(const char* path, i32 fog_mode)
{
    if (!path || !arb || !arb->gen_programs || !arb->program_string || fog_mode < 0 || fog_mode >= gl_fog_modes)
        return 0;
    const size_t key = std::hash<std::string_view>{}(path);
    auto it = by_path.find(key);
    if (it != by_path.end() && it->second.path != path) {
        // Two paths of one hash: the newer takes the slot.
        close_variants(&it->second);
        by_path.erase(it);
        it = by_path.end();
    }
    if (it == by_path.end()) {
        variants_t v;
        v.path = path;
        file_bytes_t bytes;
        if (file_bytes_read(path, program_file_max, &bytes) == file_read_t::ok &&
            std::strncmp(reinterpret_cast<const char*>(bytes.data), header, std::strlen(header)) == 0)
            v.text.assign(reinterpret_cast<const char*>(bytes.data), bytes.size);
        file_bytes_free(&bytes);
        it = by_path.emplace(key, std::move(v)).first;
    }
    variants_t& v = it->second;
    if (v.text.empty() || v.failed[fog_mode]) return 0;
    if (v.ids[fog_mode]) return v.ids[fog_mode];
    // The fog option goes right after the header line, before any statement.
    const size_t line_end = v.text.find('\n');
    std::string text = line_end == std::string::npos ? v.text : v.text.substr(0, line_end + 1);
    text += fog_options[fog_mode];
    if (line_end != std::string::npos) text += v.text.substr(line_end + 1);
    pad_instructions(&text);
    u32 id = 0;
    arb->gen_programs(1, &id);
    arb->bind_program(GL_FRAGMENT_PROGRAM_ARB, id);
    while (glGetError() != GL_NO_ERROR) {
    }
    arb->program_string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<i32>(text.size()),
                        text.data());
    if (glGetError() != GL_NO_ERROR) {
        GLint at = -1;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &at);
        const auto* why = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        tw_error("[gl] fragment program %s does not compile at %d (%s)", path, at, why ? why : "?");
        arb->delete_programs(1, &id);
        v.failed[fog_mode] = true;
        return 0;
    }
    v.ids[fog_mode] = id;
    return id;
}
