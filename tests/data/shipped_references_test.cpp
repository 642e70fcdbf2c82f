// Every localisation key and data path the game uses ships with it: the "@@key@@" texts and the
// paths below the data folder's own folders that the product code's string literals name, that
// the data's files name (comment lines left out), and that the build writes into built files
// (the material tables of models and maps), are in "/scripts/local.def" and in the data folder
// or what the build writes into it. A key or path with a printf conversion or a template
// placeholder in it is a pattern: some key or file must match it. A weapon's "pba_main" names the
// folder of its first-person model and its showroom model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders of the data folder whose paths are checked; other paths (the home folder's profiles,
// configuration and screenshots) are the player's.
const char* const data_folders[] = {"materials", "models", "sounds", "music", "scripts", "defs", "ui", "maps",
                                    "fonts", "shaders", "textures", "missions", "challenges", "tournaments", "mdl"};
// Folders of product code.
const char* const code_folders[] = {"actors", "ai", "editor", "environment", "module", "render", "rules", "ui", "world"};

// What was found, each with the first place it was seen.
struct references_t {
    std::map<std::string, std::string> keys;
    std::map<std::string, std::string> paths;
};

bool key_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '%' || c == '-';
}

bool path_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '%' || c == '-' || c == '/';
}

// The "@@key@@" and the data paths of one text.
void scan_text(const std::string& text, const std::string& where, references_t* found)
{
    for (size_t at = text.find("@@"); at != std::string::npos;) {
        size_t end = at + 2;
        while (end < text.size() && key_char(text[end])) ++end;
        if (end > at + 2 && text.compare(end, 2, "@@") == 0) {
            found->keys.emplace(text.substr(at + 2, end - at - 2), where);
            at = text.find("@@", end + 2);
        } else {
            at = text.find("@@", at + 2);
        }
    }
    for (const char* folder : data_folders) {
        const std::string lead = std::string("/") + folder + "/";
        for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
            if (at > 0 && path_char(text[at - 1])) continue;   // inside a longer path
            size_t end = at + lead.size();
            while (end < text.size() && path_char(text[end])) ++end;
            const std::string path = text.substr(at, end - at);
            const size_t dot = path.rfind('.');
            if (dot == std::string::npos || dot < path.rfind('/') || dot + 1 == path.size()) continue;   // a folder
            found->paths.emplace(path, where);
        }
    }
}

// The string literals of C++ source (comments and character literals left out; raw strings
// whole).
std::string code_literals(const std::string& src)
{
    std::string out;
    for (size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
        } else if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (src.compare(i, 2, "R\"") == 0) {
            const size_t open = src.find('(', i);
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t end = src.find(close, open);
            if (open == std::string::npos || end == std::string::npos) break;
            out += src.substr(open + 1, end - open - 1) + "\n";
            i = end + close.size();
        } else if (src[i] == '"' || src[i] == '\'') {
            const char quote = src[i];
            size_t j = i + 1;
            while (j < src.size() && src[j] != quote) j += src[j] == '\\' ? 2 : 1;
            if (quote == '"') out += src.substr(i + 1, j - i - 1) + "\n";
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// A data file's text without its comment lines ('#' first); a built (binary) file as it is.
std::string data_text(const std::string& bytes, const fs::path& file)
{
    const std::string ext = file.extension().string();
    if (ext != ".esc" && ext != ".def" && ext != ".cfg" && ext != ".mat" && ext != ".txt") return bytes;
    std::string out, line;
    std::istringstream in(bytes);
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '#') continue;
        out += line + "\n";
    }
    return out;
}

// A weapon's "pba_main" folder: its model in the hunter's hands and in the showroom.
void scan_weapon_models(const std::string& text, const std::string& where, references_t* found)
{
    static const std::regex pba_main("pba_main\\s*=\\s*\"([^\"]+)\"");
    for (std::sregex_iterator m(text.begin(), text.end(), pba_main), end; m != end; ++m) {
        found->paths.emplace((*m)[1].str() + "/weapon.pba", where);
        found->paths.emplace((*m)[1].str() + "/showroom/_weapon.pba", where);
    }
}

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below root, as the game names it ("/defs/game.def").
void list_files(const fs::path& root, std::set<std::string>* files)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files->insert("/" + fs::relative(it->path(), root).generic_string());
}

// The keys "/scripts/local.def" defines: the names before '=' in its "translate" object.
std::set<std::string> local_keys(const std::string& text)
{
    static const std::regex entry("^\\s*([A-Za-z0-9_.\\-]+)\\s*=", std::regex::multiline);
    std::set<std::string> keys;
    for (std::sregex_iterator m(text.begin(), text.end(), entry), end; m != end; ++m) keys.insert((*m)[1].str());
    return keys;
}

// The keys a translation may name besides those of "/scripts/local.def": "__key_<impulse>", which
// the localisation fills in with the keys bound to that impulse, for each impulse of the game's
// table in the client's source ("{100, \"forward\"}").
std::set<std::string> impulse_keys(const std::string& client_source)
{
    static const std::regex entry("\\{\\s*\\d+\\s*,\\s*\"([A-Za-z0-9_]+)\"\\s*\\}");
    std::set<std::string> keys;
    const size_t begin = client_source.find("inp_impulse_def_t impulses[]");
    const size_t end = client_source.find("};", begin);
    if (begin == std::string::npos || end == std::string::npos) return keys;
    const std::string table = client_source.substr(begin, end - begin);
    for (std::sregex_iterator m(table.begin(), table.end(), entry), stop; m != stop; ++m) keys.insert("__key_" + (*m)[1].str());
    return keys;
}

// A key or path with conversions ("%s", "%02d") or template placeholders ("%0", "%1") as a
// regular expression; false when it holds none.
bool pattern_of(const std::string& text, std::regex* out)
{
    if (text.find('%') == std::string::npos) return false;
    std::string re = "^";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            size_t j = i + 1;
            while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
            if (j < text.size() && std::strchr("sdiuxX", text[j])) i = j;
            else i = j - 1;   // a placeholder: "%" and its digits
            re += ".+";
        } else {
            if (std::strchr(".^$|()[]{}*+?\\", text[i])) re += '\\';
            re += text[i];
        }
    }
    *out = std::regex(re + "$");
    return true;
}

// What is missing, one line each: "key <key> (<where>)" or "path <path> (<where>)".
std::vector<std::string> missing(const references_t& found, const std::set<std::string>& keys,
                                 const std::set<std::string>& files)
{
    std::vector<std::string> out;
    const auto check = [&out](const char* kind, const std::map<std::string, std::string>& refs,
                              const std::set<std::string>& have) {
        for (const auto& [ref, where] : refs) {
            std::regex pattern;
            const bool ok = pattern_of(ref, &pattern)
                                ? std::any_of(have.begin(), have.end(), [&](const std::string& h) { return std::regex_match(h, pattern); })
                                : have.count(ref) > 0;
            if (!ok) out.push_back(std::string(kind) + " " + ref + " (" + where + ")");
        }
    };
    check("key", found.keys, keys);
    check("path", found.paths, files);
    return out;
}

TEST(shipped_references_t, every_key_and_path_the_code_and_the_data_use_is_shipped)
{
    const fs::path source = TW_SOURCE_DIR, built = fs::path(TW_BIN_DIR) / "data";
    references_t found;
    for (const char* folder : code_folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(source / folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            scan_text(code_literals(read_file(it->path())), fs::relative(it->path(), source).generic_string(), &found);
        }
    }
    std::set<std::string> files;
    for (const fs::path& root : {source / "data", built}) {
        list_files(root, &files);
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string where = fs::relative(it->path(), root.parent_path()).generic_string();
            const std::string text = data_text(read_file(it->path()), it->path());
            scan_text(text, where, &found);
            if (it->path().filename() == "equipment.def") scan_weapon_models(text, where, &found);
        }
    }
    ASSERT_GT(found.keys.size(), 300u);    // the scan reached the code and the layouts
    ASSERT_GT(found.paths.size(), 300u);
    std::set<std::string> keys = local_keys(read_file(source / "data/scripts/local.def"));
    const std::set<std::string> impulses = impulse_keys(read_file(source / "module/entry/game_client.cpp"));
    ASSERT_GT(impulses.size(), 30u);   // the impulse table was found
    keys.insert(impulses.begin(), impulses.end());
    const std::vector<std::string> lacking = missing(found, keys, files);
    std::string list;
    for (const std::string& line : lacking) list += "\n  " + line;
    EXPECT_TRUE(lacking.empty()) << lacking.size() << " missing:" << list;
}

// The check itself, on a planted key and path of the code, a comment's key of the data that
// does not count, patterns with and without a match, a weapon's models, and the keys bound to an
// impulse.
TEST(shipped_references_t, a_planted_key_or_path_is_reported_with_where_it_is_used)
{
    references_t found;
    scan_text(code_literals("// \"@@in_a_comment@@\"\n"
                            "const char* a = \"@@t_known@@ @@t_planted@@\";\n"
                            "const char* b = \"<img src=/materials/ui/planted.mat>\"; char c = '@';\n"
                            "const char* d = \"/music/%s/theme.ogg\", *e = \"@@t_row_%02d@@\", *f = \"/sounds/x.ogg\";\n"
                            "const char* g = \"data/ui/not_a_game_path.esc\";\n"),
              "t.cpp", &found);
    scan_text(data_text("# \"@@t_commented@@\"\nvalue = \"@@t_known@@\"\nicon = \"/materials/ui/shipped.mat\"\n",
                        "t.def"),
              "t.def", &found);
    scan_weapon_models("pba_main = \"/models/weapons/bow\"\n", "e.def", &found);
    const std::set<std::string> keys = {"t_known", "t_row_01"};
    const std::set<std::string> files = {"/materials/ui/shipped.mat", "/sounds/x.ogg", "/models/weapons/bow/weapon.pba"};
    const std::vector<std::string> expected = {
        "key t_planted (t.cpp)",
        "path /materials/ui/planted.mat (t.cpp)",
        "path /models/weapons/bow/showroom/_weapon.pba (e.def)",
        "path /music/%s/theme.ogg (t.cpp)",
    };
    EXPECT_EQ(missing(found, keys, files), expected);
    // A "__key_" key is shipped when it names one of the game's impulses.
    references_t keyed;
    scan_text("@@__key_forward@@ @@__key_nosuch@@ @@__other@@", "h.def", &keyed);
    const std::set<std::string> impulses = impulse_keys("const inp_impulse_def_t impulses[] = {\n    {100, \"forward\"}, {101, \"backward\"},\n};\n");
    EXPECT_EQ(missing(keyed, impulses, {}), (std::vector<std::string>{"key __key_nosuch (h.def)", "key __other (h.def)"}));
}

}  // namespace
