// The model builder as the build runs it: its exit status is 0 only when it wrote its whole set,
// 2 for a wrong command line, and 1 with a message when a description is refused or missing, the
// set comes out empty, or a file cannot be written; a refused set writes nothing. Each row runs
// the built program on descriptions of its own ("--descriptions") and an output folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct run_t {
    int status = -1;      // exit status, -1 when it did not exit normally
    std::string said;     // stdout and stderr together
};

run_t run(const std::string& arguments)
{
    run_t r;
    FILE* p = popen((std::string(TW_BIN_DIR "/psm_build ") + arguments + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) r.said.append(buffer, n);
    const int status = pclose(p);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

std::string text_of(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The regular files below a folder, with their sizes: "name size" each.
std::vector<std::string> files_below(const fs::path& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) found.push_back(fs::relative(it->path(), folder).string() + " " + std::to_string(it->file_size()));
    return found;
}

class psm_build_t : public testing::Test {
protected:
    fs::path root;         // removed at the end
    fs::path models;       // the descriptions a row reads
    fs::path out;          // where it writes

    void SetUp() override
    {
        char pattern[] = "/tmp/tarnwold-psm-build-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        models = root / "models";
        out = root / "out";
        fs::create_directories(models);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void describe(const char* name, const std::string& text) const { std::ofstream(models / name, std::ios::binary) << text; }
};

// The shipped horse, its bones alone, and the horse with a line of its own appended.
std::string shipped_horse() { return text_of(TW_SOURCE_DIR "/tools/models/horse.desc"); }
std::string horse_bones()
{
    std::istringstream in(shipped_horse());
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("bone ", 0) == 0) text += line + "\n";
    return text;
}

TEST_F(psm_build_t, exits_0_only_with_its_whole_set_written_and_1_with_a_message_writing_nothing)
{
    struct case_t {
        const char* name;
        const char* horse;        // "shipped", "bones", "tips", "nothing", "none": horse.desc of the row
        std::string arguments;    // after "--descriptions <models>"
        int status;
        const char* says;         // part of what it says
        const char* wrote;        // a file written ("name size" starts with it), null: nothing written
    };
    const std::string horse = "--horse " + out.string();
    std::ofstream(root / "a_file") << "x";
    const case_t cases[] = {
        {"writes_the_horse", "shipped", horse, 0, "", "horse.psx "},
        {"writes_the_grass", "none", "--grass " + out.string(), 0, "", "tuft.psx "},
        {"description_refused", "tips", horse, 1, "horse.desc:151: two tips in a row", nullptr},
        {"description_missing", "none", horse, 1, "cannot read the model description", nullptr},
        {"description_without_the_horse_bones", "nothing", horse, 1, "lacks a bone the horse needs", nullptr},
        {"description_without_parts", "bones", horse, 1, "--horse built no file; nothing written in", nullptr},
        {"folder_under_a_file", "shipped", "--horse " + (root / "a_file" / "horse").string(), 1, "cannot write", nullptr},
        {"unknown_set", "shipped", "--boats " + out.string(), 2, "usage: psm_build", nullptr},
        {"no_folder", "shipped", "--horse", 2, "usage: psm_build", nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(out, ec);
        fs::remove(models / "horse.desc", ec);
        const std::string kind = c.horse;
        if (kind == "shipped") describe("horse.desc", shipped_horse());
        if (kind == "bones") describe("horse.desc", horse_bones());
        if (kind == "tips") describe("horse.desc", shipped_horse() + "ring 0 0 0 0 0\nring 0 0 1 0 0\n");
        if (kind == "nothing") describe("horse.desc", "bone root - 0 0 0\n");
        const run_t r = run("--descriptions " + models.string() + " " + c.arguments);
        EXPECT_EQ(r.status, c.status) << r.said;
        EXPECT_NE(r.said.find(c.says), std::string::npos) << r.said;
        const std::vector<std::string> written = files_below(out);
        if (!c.wrote) {
            EXPECT_TRUE(written.empty()) << written.size() << " files written, the first " << written.front();
            continue;
        }
        bool found = false;
        for (const std::string& w : written) {
            found = found || w.rfind(c.wrote, 0) == 0;
            EXPECT_NE(w.substr(w.rfind(' ')), " 0") << w << " is empty";
        }
        EXPECT_TRUE(found) << c.wrote << " not among " << written.size() << " files";
    }
}

}  // namespace
