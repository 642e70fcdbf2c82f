// The keys the help pages and the HUD's weapon hint name, on the data the build ships with the
// default controls bound: every key a text names is one bound to the action it names (the text
// names it through "@@__key_<action>@@", which shows the keys bound to that action), and no text
// names a key in words of its own, which the bindings would not follow. The help screen shows
// the keys so filled in, and the README's "How to play" gives the controls in the help pages'
// own words.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"
#include "ui/menus/menus.h"
#include "ui/menus/mhelphdl.h"
#include "ui/menus/mmainhdl.h"
#include "ui/toolkit/toolkit.h"

namespace {

// Words that name a key outside a key reference: a single capital letter (but "A", which is the
// article as often as the key), a function key, or a word of the keys' own names.
bool names_a_key(const std::string& word)
{
    if (word.size() == 1 && word[0] >= 'B' && word[0] <= 'Z') return true;
    if (word.size() >= 2 && word.size() <= 3 && word[0] == 'F' && std::isdigit(static_cast<unsigned char>(word[1]))) return true;
    for (const char* key : {"Shift", "Ctrl", "Alt", "Caps", "Enter", "Space", "Escape", "Tab", "Keypad", "arrow", "wheel", "button"})
        if (word == key) return true;
    return false;
}

// The words of a text outside its "[...]" key texts, their punctuation trimmed.
std::vector<std::string> words_outside_keys(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (c == '[') ++depth;
        if (depth == 0 && (std::isalnum(static_cast<unsigned char>(c)))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
        if (c == ']' && depth > 0) --depth;
    }
    return words;
}

class mhelp_keys_t : public game_client_test_t {
protected:
    // The texts that name keys: every paragraph of every help page, and the HUD's weapon hint.
    std::vector<std::string> key_texts() const
    {
        std::vector<std::string> keys;
        for (int page = 0; page < 10; ++page) {
            for (int paragraph = 0; paragraph < 20; ++paragraph) {
                char key[mhelp_key_size];
                std::snprintf(key, sizeof key, "df_hlp%02d_txt%02d", page, paragraph);
                const char* raw = translate()->get_value(key, -1);
                if (!raw || raw[0] == '^') break;
                keys.push_back(key);
            }
        }
        keys.push_back("g_hd_weapusetip");
        return keys;
    }
    static const def_obj_t* translate() { return local_text_pool ? local_text_pool->find("translate", -1) : nullptr; }
};

TEST_F(mhelp_keys_t, every_key_a_help_page_names_is_bound_to_the_action_it_names)
{
    boot_shipped_front_end();
    ASSERT_NE(translate(), nullptr);
    const std::vector<std::string> keys = key_texts();
    ASSERT_GT(keys.size(), 8u);
    int references = 0;
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const std::string raw = translate()->get_value(key.c_str(), -1);
        char shown[4096];
        (void)lcl_translate(("@@" + key + "@@").c_str(), shown, sizeof shown);
        const std::string text = shown;
        // Each reference shows the keys bound to its action, where it stands.
        for (size_t at = raw.find("@@__key_"); at != std::string::npos; at = raw.find("@@__key_", at + 1)) {
            const size_t end = raw.find("@@", at + 8);
            ASSERT_NE(end, std::string::npos);
            const std::string action = raw.substr(at + 8, end - at - 8);
            const std::string keys_of = screen_bound_keys(action.c_str());
            EXPECT_NE(keys_of, "") << action << " has no key bound";
            EXPECT_NE(text.find(keys_of), std::string::npos) << action << ": \"" << text << "\" lacks " << keys_of;
            ++references;
        }
        for (const std::string& word : words_outside_keys(text)) EXPECT_FALSE(names_a_key(word)) << "\"" << word << "\" in \"" << text << "\"";
    }
    EXPECT_GT(references, 10);
}

// The help screen's first page, as the main menu opens it, shows the crouching and lying keys of
// the bindings.
TEST_F(mhelp_keys_t, the_help_screen_shows_the_bound_keys)
{
    boot_shipped_front_end();
    click_view("menu", "main", mmain_help_button);
    ui_window_t* window = ui_window_of(ui_wget("menu", "help"));
    ASSERT_TRUE(window && window->visible);
    run_frames(2);
    auto* portal = dynamic_cast<ui_portal_t*>(window->root->find_component(mhelp_portal_view, false));
    ASSERT_NE(portal, nullptr);
    ASSERT_NE(portal->get_child(), nullptr);
    const std::string page = screen_value(portal->get_child(), mhelp_text_view, "text");
    char shown[mhelp_page_size];
    (void)lcl_translate(page.c_str(), shown, sizeof shown);
    for (const char* action : {"cam_crouch", "cam_prone"}) {
        const std::string keys = screen_bound_keys(action);
        ASSERT_NE(keys, "") << action;
        EXPECT_NE(std::string(shown).find(keys), std::string::npos) << action << ": " << shown;
    }
}

// A text with its mark-up tags dropped and every run of blanks made one blank, as a reader
// compares words.
std::string plain_words(const std::string& text)
{
    std::string out;
    bool in_tag = false;
    for (char c : text) {
        if (c == '<') in_tag = true;
        else if (c == '>' && in_tag) in_tag = false;
        else if (in_tag) continue;
        else if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The README's "How to play" section tells the controls of the default bindings in the words of
// the help pages "Moving" and "Hunting": every paragraph of both, its keys filled in, stands in
// it word for word. The README names the sights as the help page does.
TEST_F(mhelp_keys_t, the_readme_tells_the_controls_in_the_help_pages_words)
{
    boot_shipped_front_end();
    ASSERT_NE(translate(), nullptr);
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/README.md", std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream read;
    read << in.rdbuf();
    const std::string readme = read.str();
    const size_t start = readme.find("\n## How to play\n");
    ASSERT_NE(start, std::string::npos) << "the README has no \"How to play\" section";
    const size_t end = readme.find("\n## ", start + 1);
    const std::string section = plain_words(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
    int paragraphs = 0;
    for (int page : {0, 1}) {
        for (int paragraph = 0; paragraph < 20; ++paragraph) {
            char key[mhelp_key_size];
            std::snprintf(key, sizeof key, "df_hlp%02d_txt%02d", page, paragraph);
            const char* raw = translate()->get_value(key, -1);
            if (!raw || raw[0] == '^') break;
            char shown[4096];
            (void)lcl_translate((std::string("@@") + key + "@@").c_str(), shown, sizeof shown);
            const std::string words = plain_words(shown);
            EXPECT_NE(section.find(words), std::string::npos) << key << ": the README lacks \"" << words << "\"";
            ++paragraphs;
        }
    }
    EXPECT_GE(paragraphs, 6);
    EXPECT_EQ(readme.find("takes its scope"), std::string::npos);
}

}  // namespace
