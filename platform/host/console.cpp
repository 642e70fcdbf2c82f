// The host's console: commands, console variables, the configuration file and the program's
// command line.
//
// Command text. A text holds commands separated by ";" or line ends. Words are separated by
// blanks (space, tab, carriage return and other control characters); a double quote starts a
// quoted part that may hold blanks, ";" and "//", and the quotes are not part of the word; a
// quoted part may sit inside a word (a"b c"d is the word "ab cd"). Inside quotes \" stands for
// a quote and \\ for a backslash; any other backslash is kept as it is, so texts such as "\r"
// and Windows paths survive. "//" outside quotes starts a comment that runs to the line end. A
// line end always ends the command, even inside an unclosed quote, so one broken line of a
// file cannot swallow the lines after it. A command longer than cmd_line_max characters or
// with more than cmd_args_max words is refused whole, never cut.
//
// Execution is synchronous. Each level of execution (a handler that executes commands, "exec"
// of a file that execs another) tokenises into its own frame on the stack, so cmd_argc and
// cmd_argv inside a handler always answer for that handler's command, also after nested
// commands have run. Nesting deeper than cmd_depth_max is refused, and "exec" refuses a file
// that is already being executed, so a file that execs itself runs once.
//
// Names of commands and variables are matched without regard to case. Command records and
// variable records are borrowed: the game keeps them alive while they are registered.
//
// Variables. The first record registered under a name is the one the console holds: cvar_get
// gives it, "set" writes its value, and its change callback is asked first. A later record of
// the same name is refused (false, with a warning) but not left stale: its link is set to the
// held record, so cvar_t::get_value on either record gives the same text. cvar_link makes the
// same link on request. The held record never links anywhere, so every chain ends after one
// step and cannot loop. A "set" of a name that is not registered yet is kept and offered to the
// record when it registers (its callback may still refuse it). Every distinct value set before
// the registration is kept (the last pending_values_max of them), and the registration offers
// them newest first until the callback takes one: a refused line of the configuration file
// leaves the variable with the valid value an earlier line gave it, as the same two lines typed
// after the registration would. Values are copies owned by the host; after host_console_reset
// the records' host fields are stale until they register again.
//
// Configuration. process_store_cfg writes, to "<path>.tmp" renamed over the path once it is
// complete (a failed write keeps the old file), one line set name "value" per archived variable
// whose value was set, then one line per kept value of a name that never registered in this
// run, oldest first, so that settings of parts that were not loaded are not lost when the file
// is rewritten. Values are quoted with \" and \\ so they read back identically. The file's text
// is built in one block of the host's allocator: a store without memory is refused (reported)
// and the file stays as it was.
//
// Command line. host_set_command_line takes the game's words without the program's name; they
// take positions 1 to argc, and position 0 holds the program's name "tarnwold". A parameter is
// a word that begins with "-" followed by a letter, "_" or "-" (so "-5" is an argument, not a
// parameter). _cdl_param(name, from) looks for the parameter from position `from` (at least 1)
// on, without regard to case, and returns its position or 0. It also moves the cursor that
// cdl_argc and cdl_argv read: after a hit, cdl_argv(0) is the parameter, cdl_argv(1) its first
// argument, and cdl_argc() counts the parameter and its arguments up to the next parameter;
// after a miss cdl_argc() is 0 and every cdl_argv is "". Before any search (and after
// host_set_command_line) they read the whole command line. An index out of range gives "".
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"
#include "platform/host/input.h"
#include "tolv/ui_window.h"

namespace {

constexpr i32 cmd_line_max = 4096;         // characters of one command, terminators included
constexpr i32 cmd_args_max = 64;           // words of one command
constexpr i32 cmd_depth_max = 16;          // levels of nested execution
constexpr i64 exec_file_max = 1 << 20;     // bytes of a file that "exec" runs
constexpr i32 cvar_name_size = sizeof(cvar_t::name);
constexpr size_t pending_values_max = 8;   // distinct values kept for a name not registered yet

// The words of the command being run at one level of execution.
struct cmd_frame_t {
    i32 argc;                              // words, the command name included
    const char* argv[cmd_args_max];        // into words
    char words[cmd_line_max];              // each word, terminated
};

// A variable the console holds.
struct held_var_t {
    cvar_t* record;                        // borrowed from its registrant
    std::unique_ptr<char[]> value;         // owned; record->value points here when set
};

// The values set for a name that has not registered yet.
struct pending_set_t {
    std::string name;
    std::vector<std::string> values;       // distinct, oldest first, at most pending_values_max
};

std::vector<cmd_t*> commands;              // borrowed, in registration order
// A deque: a change callback may register variables while set_variable holds one of them.
std::deque<held_var_t> variables;          // in registration order
std::vector<pending_set_t> pending;        // in the order first set
const cmd_frame_t* current = nullptr;      // frame of the running command, null outside
i32 depth = 0;                             // levels of execution running
std::vector<std::string> executing;        // normal forms of the files "exec" is running, outermost first

std::vector<std::string> cdl_words;        // the command line, word 0 the program
i32 cdl_first = 0;                         // cursor: first word cdl_argv(0) reads
i32 cdl_count = 0;                         // cursor: words cdl_argc() counts

bool same_name(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

bool is_blank(char c)
{
    return c != '\n' && static_cast<unsigned char>(c) <= ' ';
}

// A name that can be written in a command: non-empty, no blanks, quotes or ";".
bool is_word_name(const char* name, size_t size)
{
    const size_t length = strnlen(name, size);
    if (length == 0 || length == size) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (is_blank(c) || c == '\n' || c == '"' || c == ';') return false;
    }
    return std::strstr(name, "//") == nullptr;
}

cmd_t* find_command(const char* name)
{
    for (cmd_t* c : commands)
        if (same_name(c->name, name)) return c;
    return nullptr;
}

held_var_t* find_variable(const char* name)
{
    for (held_var_t& v : variables)
        if (same_name(v.record->name, name)) return &v;
    return nullptr;
}

pending_set_t* find_pending(const char* name)
{
    for (pending_set_t& p : pending)
        if (same_name(p.name.c_str(), name)) return &p;
    return nullptr;
}

std::unique_ptr<char[]> copy_text(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    return copy;
}

// Offers a value to a held variable; its callback may refuse it, then the value stays.
bool set_variable(held_var_t* v, const char* value)
{
    cvar_t* record = v->record;
    if (record->changed && !record->changed(record, value)) {
        tw_warning("[console] %s refused the value \"%s\"", record->name, value);
        return false;
    }
    v->value = copy_text(value);
    record->value = v->value.get();
    record->is_set = 1;
    return true;
}

// Splits one command off text[*at .. end) into the frame and moves *at past its separator.
// Returns false when the command does not fit the frame (it is then skipped whole).
bool tokenize(const char* text, size_t end, size_t* at, cmd_frame_t* frame)
{
    size_t i = *at;
    size_t out = 0;
    bool fits = true;
    frame->argc = 0;
    for (;;) {
        while (i < end && is_blank(text[i])) ++i;
        if (i >= end || text[i] == '\n' || text[i] == ';') break;
        if (text[i] == '/' && i + 1 < end && text[i + 1] == '/') {
            while (i < end && text[i] != '\n') ++i;
            break;
        }
        // One word: plain and quoted parts until a blank, a separator or a comment.
        const size_t start = out;
        bool quoted = false;
        while (i < end && text[i] != '\n') {
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    quoted = false;
                    ++i;
                    continue;
                }
                char put = c;
                if (c == '\\' && i + 1 < end && (text[i + 1] == '"' || text[i + 1] == '\\')) put = text[++i];
                if (out + 1 < sizeof frame->words) frame->words[out++] = put;
                else fits = false;
                ++i;
                continue;
            }
            if (is_blank(c) || c == ';' || (c == '/' && i + 1 < end && text[i + 1] == '/')) break;
            if (c == '"') {
                quoted = true;
                ++i;
                continue;
            }
            if (out + 1 < sizeof frame->words) frame->words[out++] = c;
            else fits = false;
            ++i;
        }
        if (out < sizeof frame->words) frame->words[out++] = '\0';
        else fits = false;
        if (frame->argc < cmd_args_max) frame->argv[frame->argc++] = frame->words + start;
        else fits = false;
    }
    // Past the separator; a comment or a long command has already been read to its line end.
    if (i < end && (text[i] == '\n' || text[i] == ';')) ++i;
    *at = i;
    return fits;
}

void dispatch(const cmd_frame_t* frame)
{
    const char* name = frame->argv[0];
    if (cmd_t* command = find_command(name)) {
        void (*handler)() = command->handler;   // the handler may unregister its own record
        const cmd_frame_t* outer = current;
        current = frame;
        handler();
        current = outer;
        return;
    }
    if (held_var_t* v = find_variable(name)) {
        tw_message("\"%s\" is \"%s\"", v->record->name, cvar_t::get_value(v->record));
        return;
    }
    tw_warning("[console] unknown command \"%s\"", name);
}

void run_text(const char* text, size_t length)
{
    if (depth >= cmd_depth_max) {
        tw_error("[console] commands nested deeper than %d levels are not run", cmd_depth_max);
        return;
    }
    ++depth;
    cmd_frame_t frame;
    size_t at = 0;
    while (at < length) {
        if (!tokenize(text, length, &at, &frame)) {
            tw_error("[console] command longer than %d characters or %d words is not run", cmd_line_max - 1,
                     cmd_args_max);
            continue;
        }
        if (frame.argc > 0) dispatch(&frame);
    }
    --depth;
}

// set <name> <value>: sets a variable, or keeps the value until the name registers.
void set_command()
{
    if (tw_cmd_argc() != 3) {
        tw_warning("[console] usage: set <name> <value>");
        return;
    }
    const char* name = tw_cmd_argv(1);
    const char* value = tw_cmd_argv(2);
    if (held_var_t* v = find_variable(name)) {
        (void)set_variable(v, value);   // a refusal is reported where it happens
        return;
    }
    if (!is_word_name(name, cvar_name_size)) {
        tw_warning("[console] cannot set \"%s\": not a variable name", name);
        return;
    }
    pending_set_t* p = find_pending(name);
    if (!p) {
        pending.push_back({name, {}});
        p = &pending.back();
    }
    // A value set again becomes the newest; the oldest goes once the list is full.
    for (auto it = p->values.begin(); it != p->values.end(); ++it) {
        if (*it != value) continue;
        p->values.erase(it);
        break;
    }
    if (p->values.size() == pending_values_max) p->values.erase(p->values.begin());
    p->values.emplace_back(value);
}

// exec <path>: runs a file of the virtual file system as one block of commands.
void exec_command()
{
    if (tw_cmd_argc() != 2) {
        tw_warning("[console] usage: exec <path>");
        return;
    }
    const std::string path = tw_cmd_argv(1);   // the frame stays, but keep the text simple to read
    const i32 file = tw__vfs_open(path.c_str(), vfs_rdonly, 0666);
    if (file < 0) {
        tw_warning("[console] cannot exec %s (%s)", path.c_str(), tw_v_strerror(*tw_v_errno_addr()));
        return;
    }
    // A file that execs itself, directly or through others, would run again at every level of
    // the tree its exec lines span (a file with two such lines runs 2^16 times); it runs once.
    char normal[vfs_path_size];
    (void)vfs_path_normalise(path.c_str(), normal);   // the open has accepted the path
    for (const std::string& running : executing) {
        if (running != normal) continue;
        tw_warning("[console] cannot exec %s (it is already being executed)", path.c_str());
        (void)tw_vfs_close(file);
        return;
    }
    const i64 size = tw_vfs_fstat(file);
    if (size < 0 || size > exec_file_max) {
        if (size < 0) tw_warning("[console] cannot exec %s (%s)", path.c_str(), tw_v_strerror(*tw_v_errno_addr()));
        else tw_warning("[console] cannot exec %s (%lld bytes, at most %lld)", path.c_str(),
                        static_cast<long long>(size), static_cast<long long>(exec_file_max));
        (void)tw_vfs_close(file);
        return;
    }
    std::vector<char> text(static_cast<size_t>(size));
    const i32 read = size > 0 ? tw_vfs_read(file, text.data(), static_cast<i32>(size)) : 0;
    (void)tw_vfs_close(file);
    if (read != static_cast<i32>(size)) {
        tw_warning("[console] cannot exec %s (read %d of %lld bytes)", path.c_str(), read,
                   static_cast<long long>(size));
        return;
    }
    executing.emplace_back(normal);
    run_text(text.data(), text.size());
    executing.pop_back();
}

// echo <words>: writes the words, separated by one blank, as a message.
void echo_command()
{
    char line[cmd_line_max];
    size_t used = 0;
    line[0] = '\0';
    for (i32 i = 1; i < tw_cmd_argc(); ++i) {
        const char* word = tw_cmd_argv(i);
        const size_t n = std::strlen(word);
        if (used + n + 2 > sizeof line) break;   // cannot happen: the words came from one command
        if (i > 1) line[used++] = ' ';
        std::memcpy(line + used, word, n + 1);
        used += n;
    }
    tw_message("%s", line);
}

// ui i <window>:<group> <layer> <layout>: inserts a window from its layout and shows it ("ui i
// help:menu 0 /ui/mhelp.esc"), for a look at a screen without the clicks that open it.
void ui_insert_command()
{
    char group[ui_name_size + ui_name_size];
    std::snprintf(group, sizeof group, "%s", tw_cmd_argv(2));
    char* colon = std::strchr(group, ':');
    if (!colon) {
        tw_warning("[console] usage: ui i <window>:<group> <layer> <layout>");
        return;
    }
    *colon = '\0';
    if (!ui_winsert(colon + 1, group, std::atoi(tw_cmd_argv(3)), tw_cmd_argv(4), true))
        tw_error("[ui] cannot insert window %s", tw_cmd_argv(2));
}

// ui <t|s|h> <window>:<group>: toggles, shows or hides a UI window ("ui t console:system_02").
void ui_command()
{
    if (tw_cmd_argc() == 5 && std::strcmp(tw_cmd_argv(1), "i") == 0) {
        ui_insert_command();
        return;
    }
    const char* op = tw_cmd_argc() == 3 ? tw_cmd_argv(1) : "";
    if (std::strcmp(op, "t") != 0 && std::strcmp(op, "s") != 0 && std::strcmp(op, "h") != 0) {
        tw_warning("[console] usage: ui <t|s|h> <window>:<group>");
        return;
    }
    const char* target = tw_cmd_argv(2);
    if (op[0] == 't') {
        (void)ui_wtoggle(target);
        return;
    }
    c_item_t* window = ui_wfind(target);
    if (!window) tw_error("[ui] no window %s", target);
    else if (op[0] == 's') (void)ui_wshow(window, 0);
    else (void)ui_whide(window);
}

// viewpos: one line "viewpos X Y Z PITCH YAW ROLL", the camera of the last frame that drew a
// world (position in world units, angles in degrees), so that a script or a person can tell
// where the view stands.
void viewpos_command()
{
    f32 v[6];
    if (!host_gfx_view_position(v)) {
        tw_warning("[console] viewpos: no frame has drawn a world yet");
        return;
    }
    tw_message("viewpos %.1f %.1f %.1f %.1f %.1f %.1f", static_cast<f64>(v[0]), static_cast<f64>(v[1]),
               static_cast<f64>(v[2]), static_cast<f64>(v[3]), static_cast<f64>(v[4]), static_cast<f64>(v[5]));
}

// "sys_seed N": seeds the host's random stream (sys_rand) with N, a whole number from 0 to
// 4294967295, so that what the game draws from then on (the spots the vehicles are set down on
// when a level starts) is the same in every run that gives the same seed at the same point.
void sys_seed_command()
{
    const char* word = tw_cmd_argc() == 2 ? tw_cmd_argv(1) : nullptr;
    char* end = nullptr;
    errno = 0;
    const unsigned long long seed = word && *word && *word != '-' ? std::strtoull(word, &end, 10) : 0;
    if (!word || !*word || *word == '-' || *end != '\0' || errno == ERANGE || seed > 0xFFFFFFFFull) {
        tw_warning("[console] sys_seed: \"%s\" is no seed (a whole number from 0 to 4294967295)", word ? word : "");
        return;
    }
    host_time_seed(static_cast<u32>(seed));
    tw_message("sys_seed %llu", seed);
}

cmd_t host_commands[] = {
    {"set", &set_command, {nullptr, nullptr}},
    {"exec", &exec_command, {nullptr, nullptr}},
    {"echo", &echo_command, {nullptr, nullptr}},
    {"ui", &ui_command, {nullptr, nullptr}},
    {"viewpos", &viewpos_command, {nullptr, nullptr}},
    {"sys_seed", &sys_seed_command, {nullptr, nullptr}},
};

// The host's commands are registered when the host library loads, for a program that uses the
// console before it resets the host (the lists above are initialised before this).
[[maybe_unused]] const bool host_commands_registered = [] {
    for (cmd_t& c : host_commands) commands.push_back(&c);
    i32 count = 0;
    cmd_t* input = host_input_commands(&count);
    for (i32 i = 0; i < count; ++i) commands.push_back(&input[i]);
    cmd_t* sound = host_sound_commands(&count);
    for (i32 i = 0; i < count; ++i) commands.push_back(&sound[i]);
    return true;
}();

bool is_param_word(const std::string& word)
{
    if (word.size() < 2 || word[0] != '-') return false;
    const unsigned char c = static_cast<unsigned char>(word[1]);
    return std::isalpha(c) || c == '_' || c == '-';
}

}  // namespace

void tw_cmd_execute(const char* text)
{
    if (!text) return;
    run_text(text, std::strlen(text));
}

void tw__cmd_execute_block(const char* text, i32 length)
{
    if (!text || length < 0) {
        tw_error("[console] cannot execute a block of %d bytes", length);
        return;
    }
    run_text(text, static_cast<size_t>(length));
}

i32 tw_cmd_argc()
{
    return current ? current->argc : 0;
}

const char* tw_cmd_argv(i32 index)
{
    if (!current || index < 0 || index >= current->argc) return "";
    return current->argv[index];
}

bool tw_cmd_register_command(cmd_t* command)
{
    if (!command || !command->name || !command->handler || !is_word_name(command->name, cmd_line_max)) {
        tw_error("[console] cannot register a command without a usable name and handler (\"%s\")",
                 command && command->name ? command->name : "");
        return false;
    }
    if (find_command(command->name)) {
        tw_warning("[console] command \"%s\" is already registered", command->name);
        return false;
    }
    commands.push_back(command);
    return true;
}

bool tw_cmd_unregister_command(cmd_t* command)
{
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        if (*it == command) {
            commands.erase(it);
            return true;
        }
    }
    tw_warning("[console] command \"%s\" is not registered", command && command->name ? command->name : "");
    return false;
}

bool tw__cvar_register_variable(cvar_t* record, i32)
{
    if (!record || !is_word_name(record->name, cvar_name_size)) {
        tw_error("[console] cannot register a variable named \"%.*s\"", cvar_name_size,
                 record ? record->name : "");
        return false;
    }
    if (held_var_t* held = find_variable(record->name)) {
        if (held->record == record) return true;
        record->link = held->record;
        tw_warning("[console] variable \"%s\" is already registered; the new record reads the registered one",
                   record->name);
        return false;
    }
    record->link = nullptr;
    record->value = nullptr;
    record->is_set = 0;
    record->next = nullptr;
    if (!variables.empty()) variables.back().record->next = record;
    variables.push_back({record, nullptr});
    held_var_t* held = &variables.back();   // a deque: the callbacks' registrations do not move it
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (same_name(it->name.c_str(), record->name)) {
            const std::vector<std::string> values = std::move(it->values);
            pending.erase(it);
            // Newest first; each refusal is reported where it happens.
            for (auto value = values.rbegin(); value != values.rend(); ++value)
                if (set_variable(held, value->c_str())) break;
            break;
        }
    }
    return true;
}

bool tw_cvar_link(cvar_t* record, const char* name)
{
    if (!record || !name) return false;
    held_var_t* target = find_variable(name);
    if (!target) {
        tw_warning("[console] cannot link \"%s\" to \"%s\": no such variable", record->name, name);
        return false;
    }
    for (const held_var_t& v : variables) {
        if (v.record == record) {
            if (target->record == record) return true;
            tw_warning("[console] cannot link \"%s\" to \"%s\": it is a registered variable", record->name, name);
            return false;
        }
    }
    record->link = target->record;
    return true;
}

cvar_t* tw_cvar_get(const char* name)
{
    if (!name) return nullptr;
    held_var_t* v = find_variable(name);
    return v ? v->record : nullptr;
}

i32 tw__cdl_param(const char* name, i32 from)
{
    cdl_first = 0;
    cdl_count = 0;
    if (!name) return 0;
    const i32 words = static_cast<i32>(cdl_words.size());
    for (i32 i = from < 1 ? 1 : from; i < words; ++i) {
        if (!same_name(cdl_words[static_cast<size_t>(i)].c_str(), name)) continue;
        i32 n = 1;
        while (i + n < words && !is_param_word(cdl_words[static_cast<size_t>(i + n)])) ++n;
        cdl_first = i;
        cdl_count = n;
        return i;
    }
    return 0;
}

i32 tw_cdl_argc()
{
    return cdl_count;
}

const char* tw_cdl_argv(i32 index)
{
    if (index < 0 || index >= cdl_count) return "";
    return cdl_words[static_cast<size_t>(cdl_first + index)].c_str();
}

namespace {

// The configuration's text, built twice: once with no block to count its bytes, then into a
// block of that size.
struct cfg_text_t {
    char* block;                           // null while counting; borrowed
    size_t used;                           // bytes written (or counted) so far

    void put(const char* text, size_t size)
    {
        if (block) std::memcpy(block + used, text, size);
        used += size;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    // One line: set <name> "<value>", the value's quotes and backslashes escaped.
    void put_setting(const char* name, const char* value)
    {
        put("set ");
        put(name);
        put(" \"");
        for (const char* c = value; *c; ++c) {
            if (*c == '"' || *c == '\\') put("\\", 1);
            put(c, 1);
        }
        put("\"\n");
    }
};

void put_configuration(cfg_text_t* text)
{
    for (const held_var_t& v : variables) {
        if (!(v.record->flags & cvar_archive) || !v.record->is_set || !v.record->value) continue;
        text->put_setting(v.record->name, v.record->value);
    }
    for (const pending_set_t& p : pending)
        for (const std::string& value : p.values) text->put_setting(p.name.c_str(), value.c_str());
}

// Writes the text as the whole file (created or truncated). Returns 0 or the error number.
i32 write_whole(const char* path, const char* text, size_t size)
{
    if (size > static_cast<size_t>(INT32_MAX)) return EFBIG;
    const i32 file = tw__vfs_open(path, vfs_wronly | vfs_creat | vfs_trunc, 0666);
    if (file < 0) return *tw_v_errno_addr();
    const i32 length = static_cast<i32>(size);
    const i32 written = length > 0 ? tw_vfs_write(file, text, length) : 0;
    i32 error = written != length ? *tw_v_errno_addr() : 0;
    if (tw_vfs_close(file) < 0 && !error) error = *tw_v_errno_addr();
    return error;
}

}  // namespace

bool tw_process_store_cfg(const char* path)
{
    if (!path) {
        tw_error("[console] cannot write a configuration without a path");
        return false;
    }
    char temporary[vfs_path_size + 8];
    if (std::snprintf(temporary, sizeof temporary, "%s.tmp", path) >= static_cast<i32>(sizeof temporary)) {
        tw_error("[console] cannot write %s (%s)", path, tw_v_strerror(ENAMETOOLONG));
        return false;
    }
    cfg_text_t text{nullptr, 0};
    put_configuration(&text);
    const size_t size = text.used;
    text = {static_cast<char*>(tw_mem_sys_alloc(size)), 0};
    if (!text.block) {
        tw_error("[console] cannot write %s (out of memory)", path);
        return false;
    }
    put_configuration(&text);
    // Written beside the file and renamed over it, so a failed write leaves the old settings.
    i32 error = write_whole(temporary, text.block, size);
    if (!error && tw_vfs_rename(temporary, path) < 0) error = *tw_v_errno_addr();
    if (error) (void)tw_vfs_unlink(temporary);
    // The file lies on a device searched before the one that took the new file, where a renamed
    // file would stay hidden: it can only be rewritten where it is.
    if (error == EXDEV) error = write_whole(path, text.block, size);
    tw_mem_sys_free(text.block);
    if (error) {
        tw_error("[console] cannot write %s (%s)", path, tw_v_strerror(error));
        return false;
    }
    return true;
}

void host_set_command_line(int argc, const char* const* argv)
{
    cdl_words.clear();
    cdl_words.emplace_back("tarnwold");
    for (int i = 0; argv && i < argc; ++i) cdl_words.emplace_back(argv[i] ? argv[i] : "");
    cdl_first = 0;
    cdl_count = static_cast<i32>(cdl_words.size());
}

void host_console_reset()
{
    commands.clear();
    variables.clear();
    pending.clear();
    current = nullptr;
    depth = 0;
    executing.clear();
    host_set_command_line(0, nullptr);
    for (cmd_t& c : host_commands) (void)tw_cmd_register_command(&c);
    i32 count = 0;
    cmd_t* input = host_input_commands(&count);
    for (i32 i = 0; i < count; ++i) (void)tw_cmd_register_command(&input[i]);
    cmd_t* sound = host_sound_commands(&count);
    for (i32 i = 0; i < count; ++i) (void)tw_cmd_register_command(&sound[i]);
}
