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

// A program whose text holds "END" after its own closing END, in a comment: it compiles as it
// is, padded before its own END, and draws its colour (red) where the fixed function would draw
// the vertex colour white.
TEST_F(gl_programs_test, a_comment_after_the_closing_end_leaves_the_program_as_it_is)
{
    struct comment_case_t {
        const char* name;
        const char* tail;   // after "MOV result.color, {1, 0, 0, 1};\n"
    };
    const comment_case_t cases[] = {
        {"a_comment_line_that_says_end", "END\n# END\n"},
        {"a_comment_on_the_end_line", "END # END\n"},
        {"a_comment_word_ending_in_end", "END\n# BLEND\n"},
        {"a_comment_before_the_end_that_says_end", "# the END comes next\nEND\n"},
    };
    open_frame(8, 8);
    for (const comment_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        const std::string path = std::string("/shaders/arb/") + c.name + ".fgl";
        write_file(path, std::string("!!ARBfp1.0\nMOV result.color, {1, 0, 0, 1};\n") + c.tail);
        c_item_t* shader = tw_mm_map(path.c_str(), 0xa00);
        ASSERT_NE(shader, nullptr);
        items.push_back(shader);
        const float black[3] = {0, 0, 0};
        frame(black, [&] {
            tw_gfx_begin_statechange(fb);
            tw_gfx_texture_shader(fb, shader);
            tw_gfx_end_statechange(fb);
            draw_quads({{{{-5, -5, -2}, {-5, 5, -2}, {5, 5, -2}, {5, -5, -2}}, {0, 0, 1}}});
        });
        read_back();
        const rgb_t middle = at(4, 4);
        EXPECT_TRUE(middle.r > 240 && middle.g < 15 && middle.b < 15)
            << "drawn " << middle.r << " " << middle.g << " " << middle.b;
        for (const log_line_t& line : log_lines())
            EXPECT_EQ(std::strstr(line.text.c_str(), "does not compile"), nullptr) << line.text;
    }
}

}  // namespace
