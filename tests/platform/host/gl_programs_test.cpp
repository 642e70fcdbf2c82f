// The ARB fragment programs of the data folder, as the GL device compiles them: every file of
// "/shaders/arb/" that is a program compiles in each fog mode and draws, and reaches the driver
// at least 8 instructions long (Mesa reads 0x120 bytes into the instruction array of one that
// samples a texture).
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/gl_renderer.h"
#include "tests/platform/host/gl_frame.h"

namespace {

class gl_programs_test : public gl_frame_test_t {};

TEST_F(gl_programs_test, every_program_of_the_data_compiles_in_every_fog_mode)
{
    open_frame(8, 8);
    std::vector<c_item_t*> shaders;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TW_SOURCE_DIR) + "/data/shaders/arb")) {
        std::ifstream in(entry.path());
        std::string first;
        std::getline(in, first);
        if (first == "!!ARBfp1.0") shaders.push_back(program("/shaders/arb/" + entry.path().filename().string()));
    }
    EXPECT_GE(shaders.size(), 15u);
    // One frame a fog mode, each program drawing a quad in it.
    for (u32 mode = 0; mode <= 3; ++mode) {
        u32 record[9] = {1, mode};
        const float start = 10.0f, end = 100.0f, density = 0.01f;
        std::memcpy(&record[2], &start, 4);
        std::memcpy(&record[3], &end, 4);
        std::memcpy(&record[4], &density, 4);
        const float clear[3] = {0, 0, 0};
        frame(clear, [&] {
            tw_gfx_fog(fb, mode ? record : nullptr);
            for (c_item_t* shader : shaders) {
                tw_gfx_begin_statechange(fb);
                tw_gfx_texture_shader(fb, shader);
                tw_gfx_end_statechange(fb);
                draw_quads({{{{-5, -5, -10}, {-5, 5, -10}, {5, 5, -10}, {5, -5, -10}}, {0, 0, 1}}});
            }
            tw_gfx_fog(fb, nullptr);
        });
    }
    const auto program_iv = reinterpret_cast<PFNGLGETPROGRAMIVARBPROC>(eglGetProcAddress("glGetProgramivARB"));
    ASSERT_NE(program_iv, nullptr);
    size_t compiled = 0;
    for (const auto& [hash, variants] : gl_renderer().programs.by_path) {
        for (u32 id : variants.ids) {
            if (!id) continue;
            ++compiled;
            gl_renderer().context.arb.bind_program(GL_FRAGMENT_PROGRAM_ARB, id);
            GLint instructions = 0;
            program_iv(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_INSTRUCTIONS_ARB, &instructions);
            EXPECT_GE(instructions, 8) << variants.path;
        }
    }
    gl_renderer().context.arb.bind_program(GL_FRAGMENT_PROGRAM_ARB, 0);
    EXPECT_EQ(compiled, shaders.size() * 4);
    for (const log_line_t& line : log_lines())
        EXPECT_EQ(std::strstr(line.text.c_str(), "does not compile"), nullptr) << line.text;
}

}  // namespace
