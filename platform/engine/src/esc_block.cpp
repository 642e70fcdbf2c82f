// Entity scripts: the reader (text to esc_block_t), the script item type of the cache and the
// writer of one entity.
#include "tolv/esc_block.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "engine_mem.h"
#include "tolv/c_item.h"
#include "tolv/entity_reg.h"
#include "tolv/vfs.h"

namespace {

// Turns entity scripts into a tree of nodes and writes live entities back as script text. The
// lexer cuts the text into tokens, the parser descends over them with one token of lookahead in
// cur, and esc_block_t owns the resulting nodes. The cache side wraps this in an item type:
// esc_loader makes an item for a path, its ops load and free the parsed block, and a caller reads
// the nodes between esc_block_lock and esc_block_unlock. Writing goes straight from an entity and
// its children to a caller's printf-like function, with no nodes in between.
enum token_kind_e { tk_end, tk_word, tk_string, tk_open, tk_close, tk_colon, tk_bad };

// A bad token carries either the one offending character or a longer message; fail tells them
// apart by the length of text.
struct token_t {
    token_kind_e kind = tk_end;
    tolv_string text;   // word or string contents, escapes resolved; the bad character
    i32 line = 1;
};

// Reads tokens from a script held in memory; a zero byte or an unterminated string is bad.
class esc_lexer_t {
public:
    esc_lexer_t(const char* text, size_t length) : p(text), end(text + length) {}

    token_t next()
    {
        skip_space();
        token_t t;
        t.line = line;
        if (p >= end) return t;
        const char c = *p;
        if (c == '{' || c == '}' || c == ':') {
            ++p;
            t.kind = c == '{' ? tk_open : (c == '}' ? tk_close : tk_colon);
            return t;
        }
        if (c == '"') return read_string(t);
        // Since '/' is a word character, a comment starts only between tokens: textures//wall is
        // one word, while textures //wall is a word and a comment. '#' is no word character and
        // ends a word.
        if (is_word_char(c)) {
            while (p < end && is_word_char(*p)) t.text.push_back(*p++);
            t.kind = tk_word;
            return t;
        }
        t.kind = tk_bad;
        t.text.assign(1, c);
        return t;
    }

private:
    const char* p;
    const char* end;
    i32 line = 1;

    static bool is_word_char(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-' || c == '+' || c == '/';
    }

    void skip_space()
    {
        while (p < end) {
            if (*p == '\n') {
                ++line;
                ++p;
            } else if (*p == ' ' || *p == '\t' || *p == '\r') {
                ++p;
            } else if (*p == '#' || (*p == '/' && p + 1 < end && p[1] == '/')) {
                // A zero byte ends the comment, so that the reader meets it as damage.
                while (p < end && *p != '\n' && *p != 0) ++p;
            } else {
                return;
            }
        }
    }

    token_t& read_string(token_t& t)
    {
        ++p;
        while (p < end && *p != '"' && *p != '\n' && *p != 0) {
            if (*p == '\\' && p + 1 < end && (p[1] == '"' || p[1] == '\\')) ++p;
            t.text.push_back(*p++);
        }
        // A line end also stops the string, so a missing quote is reported on its own line and
        // does not swallow the rest of the script.
        if (p >= end || *p != '"') {
            t.kind = tk_bad;
            t.text = "unterminated string";
            return t;
        }
        ++p;
        t.kind = tk_string;
        return t;
    }
};

// Recursive descent over the grammar of docs/formats/esc.md.
class esc_parser_t {
public:
    // The first token is read at once, since each rule looks at cur before it advances.
    esc_parser_t(const char* text, size_t length, const char* name_) : lex(text, length), name(name_)
    {
        advance();
    }

    bool file(tolv_vector<esc_node_t>* out)
    {
        while (cur.kind != tk_end) {
            if (!(cur.kind == tk_word && cur.text == "entity")) return fail("expected \"entity\"");
            // The pointer to the new element holds while entity runs, because the recursion grows
            // only that node's own children.
            out->emplace_back();
            if (!entity(&out->back(), 1)) return false;
        }
        return true;
    }

private:
    esc_lexer_t lex;
    const char* name;
    token_t cur;

    void advance() { cur = lex.next(); }

    bool fail(const char* what)
    {
        // The lexer's message says more than what the parser expected, so it takes its place.
        if (cur.kind == tk_bad && cur.text.size() > 1) what = cur.text.c_str();
        char detail[96] = "";
        if (cur.kind == tk_bad && cur.text.size() == 1) {
            const unsigned char c = static_cast<unsigned char>(cur.text[0]);
            if (c >= 0x20 && c < 0x7f) std::snprintf(detail, sizeof detail, " (found '%c')", c);
            else std::snprintf(detail, sizeof detail, " (found byte 0x%02x)", c);
        } else if (cur.kind == tk_end) {
            std::snprintf(detail, sizeof detail, " (found the end of the script)");
        }
        engine_error("[esc] %s:%d: %s%s", name, cur.line, what, detail);
        return false;
    }

    // A quoted text or a bare word.
    bool text_token(tolv_string* out, const char* what)
    {
        if (cur.kind != tk_string && cur.kind != tk_word) return fail(what);
        *out = cur.text;
        advance();
        return true;
    }

    // At the word "entity".
    bool entity(esc_node_t* node, int depth)
    {
        // Bounds the recursion, and with it the stack a nested script can use. A top-level entity
        // has depth 1.
        if (depth > esc_block_t::max_depth) return fail("entities nested too deeply");
        node->line = cur.line;
        advance();
        if (cur.kind != tk_string || cur.text.empty()) return fail("expected the class name in quotes");
        node->class_name = cur.text;
        advance();
        if (cur.kind != tk_open) return fail("expected \"{\"");
        advance();
        for (;;) {
            if (cur.kind == tk_close) {
                advance();
                return true;
            }
            if (cur.kind != tk_word) return fail("expected \"name\", \"evalues\", \"entity\" or \"}\"");
            if (cur.text == "entity") {
                node->children.emplace_back();
                if (!entity(&node->children.back(), depth + 1)) return false;
            } else if (cur.text == "name") {
                advance();
                if (cur.kind != tk_string) return fail("expected the name in quotes");
                // A repeated name overwrites the earlier one, while repeated evalues sections add
                // to the same list.
                node->name = cur.text;
                advance();
            } else if (cur.text == "evalues") {
                advance();
                if (!evalues(node)) return false;
            } else {
                return fail("expected \"name\", \"evalues\", \"entity\" or \"}\"");
            }
        }
    }

    // Keys may repeat and keep their order. A bare value is a single word: in pos : 1 2 3 the 2
    // becomes the next key and the 3 fails for want of a colon, so several numbers need quotes.
    bool evalues(esc_node_t* node)
    {
        if (cur.kind != tk_open) return fail("expected \"{\"");
        advance();
        // A script that ends inside the section does not loop here: text_token refuses tk_end.
        while (cur.kind != tk_close) {
            esc_value_t v;
            v.line = cur.line;
            if (!text_token(&v.key, "expected a value name or \"}\"")) return false;
            if (cur.kind != tk_colon) return fail("expected \":\"");
            advance();
            if (!text_token(&v.value, "expected a value")) return false;
            node->values.push_back(std::move(v));
        }
        advance();
        return true;
    }
};

i32 count_nodes(const tolv_vector<esc_node_t>& nodes)
{
    i32 n = 0;
    for (const esc_node_t& node : nodes) n += 1 + count_nodes(node.children);
    return n;
}

// The node of that class whose "entity" word stands on the line, searched through the children;
// null when there is none.
const esc_node_t* node_at(const tolv_vector<esc_node_t>& nodes, i32 line, const char* class_name)
{
    for (const esc_node_t& node : nodes) {
        // The line alone does not identify a node, as several entities may stand on one line.
        if (node.line == line && strcasecmp(node.class_name.c_str(), class_name) == 0) return &node;
        if (const esc_node_t* found = node_at(node.children, line, class_name)) return found;
    }
    return nullptr;
}

// Reads the item's file through the host's file system and parses it.
i32 esc_load(c_item_t* item)
{
    const host_api_t* host = tolv_host();
    const char* path = item->name ? item->name : "";
    if (!host->_vfs_open || !host->vfs_fstat || !host->vfs_read || !host->vfs_close) return 0;
    const i32 file = host->_vfs_open(path, vfs_rdonly, 0);
    if (file < 0) {
        engine_error("[esc] cannot open %s", path);
        return 0;
    }
    const i64 size = host->vfs_fstat(file);
    char* text = nullptr;
    // The limit of 1 GiB keeps the size within the i32 that vfs_read takes; a negative size counts
    // as a failed read.
    bool ok = size >= 0 && size < (i64(1) << 30);
    if (ok) {
        // The extra byte keeps the request above zero for an empty script, which parses to a block
        // without entities.
        text = static_cast<char*>(engine_alloc(static_cast<size_t>(size) + 1));
        if (!text) {
            host->vfs_close(file);
            engine_error("[esc] cannot read %s (out of memory)", path);
            return 0;
        }
        ok = size == 0 || host->vfs_read(file, text, static_cast<i32>(size)) == static_cast<i32>(size);
    }
    host->vfs_close(file);
    esc_block_t* block = ok ? esc_block_t::parse(text, static_cast<size_t>(size), path) : nullptr;
    // The nodes hold copies of their texts, so the buffer is no longer needed.
    engine_free(text);
    if (!ok) engine_error("[esc] cannot read %s", path);
    // parse has reported its own failure already, so nothing is logged again.
    if (!block) return 0;
    item->data = block;
    item->size = static_cast<size_t>(size);
    item->flags |= ci_resident;
    return 1;
}

void esc_free(c_item_t* item)
{
    // Frees the whole node tree, so pointers obtained through esc_block_lock end here.
    delete static_cast<esc_block_t*>(item->data);
    item->data = nullptr;
    item->flags &= ~ci_resident;
}

// The address of this table marks an item as a script: esc_block_lock compares it before it casts
// data to a block.
ci_ops_t item_ops = {&esc_load, nullptr, &esc_free, nullptr, nullptr, nullptr, nullptr, 0, 0};
bool ops_made_up = false;

c_item_t* esc_loader(void*, ci_manager_t*, const char* path)
{
    const host_api_t* host = tolv_host();
    const size_t n = path ? std::strlen(path) : 0;
    // The length is tested first, so that path + n - 4 does not point before the start of a short
    // path. The item made below is still empty; its ops read the script later.
    if (n < 4 || strcasecmp(path + n - 4, ".esc") != 0 || !host->mm_sys_get_new_item) return nullptr;
    if (!ops_made_up && host->ci_makeup_ops) {
        host->ci_makeup_ops(&item_ops);
        ops_made_up = true;
    }
    c_item_t* item = host->mm_sys_get_new_item();
    if (!item) return nullptr;
    item->ops = &item_ops;
    if (host->ci_set_name) host->ci_set_name(item, path);
    return item;
}

// Appends text with '"' and '\' escaped; false when it does not fit.
bool escape_into(const char* text, char* out, size_t size)
{
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        // Asks each time for room for a backslash, the character and the closing zero, so a plain
        // text is refused a little early: a size of 4 takes two characters, not three.
        if (n + 3 > size) return false;
        if (*p == '"' || *p == '\\') out[n++] = '\\';
        out[n++] = *p;
    }
    out[n] = 0;
    return true;
}

bool write_entity(const entity_base_t* entity, i32 indent, edit_writer_fn writer, void* context, int depth)
{
    constexpr int max_chain = 256;
    constexpr u32 text_size = 2048;
    char text[text_size];
    // Holds a text of 2047 characters even when each of them needs a backslash. Together with text
    // this puts over 6 KB on the stack for each level of nesting.
    char escaped[2 * text_size + 1];
    if (depth > esc_block_t::max_depth) {
        engine_error("[esc] cannot write %s: entities nested too deeply", entity->name);
        return false;
    }
    // The reader ends a quoted text at a line end, so a text holding one cannot be written.
    if (std::strchr(entity->name, '\n')) {
        engine_error("[esc] cannot write %s: its name holds a line break", entity->name);
        return false;
    }
    const char* class_name = entity->reg && entity->reg->name ? entity->reg->name : "";
    if (!escape_into(class_name, escaped, sizeof escaped)) return false;
    // From here on output has gone to the writer, so a later failure leaves a partial entity there
    // and the caller must go by the result.
    writer(context, "%*sentity \"%s\" {\n", indent, "", escaped);
    if (std::strcmp(entity->name, entity->get_default_name()) != 0) {
        if (!escape_into(entity->name, escaped, sizeof escaped)) return false;
        writer(context, "%*sname \"%s\"\n", indent + 6, "", escaped);
    }
    const evalue_def_t* root = entity->get_evalue_root();
    const evalue_def_t* chain[max_chain];
    int n = 0;
    // Collected so that the loop below can write the list backwards, from its last definition to
    // its first.
    for (const evalue_def_t* def = root; def && n < max_chain; def = def->next) chain[n++] = def;
    writer(context, "%*sevalues {\n", indent + 6, "");
    for (int i = n - 1; i >= 0; --i) {
        const evalue_def_t* def = chain[i];
        // Of definitions that share a name only the first in the list, the one evalue_find
        // returns, is written; otherwise the key would appear once for each.
        if ((def->flags & ev_nosave) || !def->name || evalue_find(root, def->name) != def) continue;
        const i32 count = entity->value_count(def->name);
        const bool array = (def->flags & ev_array) != 0;
        for (i32 k = 0; k < count; ++k) {
            // An array gives one line per element under the same key, and the reader keeps their
            // order; a plain value is asked for with index -1.
            const i32 length = entity->get_value(def->name, text, text_size, array ? k : -1);
            if (length < 0) continue;
            if (std::strchr(text, '\n')) {
                engine_error("[esc] cannot write %s.%s: its text holds a line break", entity->name, def->name);
                return false;
            }
            // A length of 2048 or more means the text was cut to fit the buffer, and a cut value
            // is refused, not written.
            if (static_cast<u32>(length) >= text_size || !escape_into(text, escaped, sizeof escaped)) {
                engine_error("[esc] cannot write %s.%s: its text is longer than %u characters", entity->name,
                             def->name, text_size - 1);
                return false;
            }
            writer(context, "%*s\"%s\" : \"%s\"\n", indent + 12, "", def->name, escaped);
        }
    }
    writer(context, "%*s}\n", indent + 6, "");
    for (const entity_base_t* child = entity->first_child; child; child = child->next_sibling)
        if (!write_entity(child, indent + 6, writer, context, depth + 1)) return false;
    writer(context, "%*s}\n", indent, "");
    return true;
}

}  // namespace

esc_block_t* esc_block_t::parse(const char* text, size_t length, const char* name)
{
    if (!name) name = "(script)";
    if (!text && length > 0) return nullptr;
    // operator new of this class is noexcept, so a failure gives null without running the
    // constructor. The throw below sends it down the same path as a string or vector that runs out
    // of memory.
    esc_block_t* block = new esc_block_t;
    try {
        if (!block) throw std::bad_alloc();
        block->path = name;
        esc_parser_t parser(text ? text : "", length, name);
        if (parser.file(&block->entities)) return block;
    } catch (const std::bad_alloc&) {
        engine_error("[esc] %s: out of memory", name);
    }
    delete block;
    return nullptr;
}

void* esc_block_t::operator new(size_t size) noexcept
{
    return engine_alloc(size);
}

void esc_block_t::operator delete(void* block) noexcept
{
    engine_free(block);
}

i32 esc_block_t::entity_count() const
{
    return count_nodes(entities);
}

// Finds the script line of one value. With a key given twice, index 1 returns the second one's
// line; a negative index takes the first match, and anything not found falls back to the entity's
// line.
i32 esc_block_t::value_line(i32 entity_line, const char* class_name, const char* key, i32 index) const
{
    const esc_node_t* node = class_name && key ? node_at(entities, entity_line, class_name) : nullptr;
    if (!node) return entity_line;
    i32 seen = 0;
    for (const esc_value_t& v : node->values)
        if (strcasecmp(v.key.c_str(), key) == 0 && (index < 0 || seen++ == index)) return v.line;
    return entity_line;
}

i32 esc_register_loader()
{
    const host_api_t* host = tolv_host();
    return host->mm_register_loader ? host->mm_register_loader("esc", &esc_loader, nullptr) : 0;
}

// Takes the handle from esc_register_loader; the 0 it returns on a host without loaders is ignored
// here.
void esc_unregister_loader(i32 handle)
{
    const host_api_t* host = tolv_host();
    if (handle > 0 && host->mm_unregister_loader) host->mm_unregister_loader(handle);
}

const ci_ops_t* esc_item_ops()
{
    return &item_ops;
}

const esc_block_t* esc_block_lock(c_item_t* item)
{
    if (!item || item->ops != &item_ops) return nullptr;
    // The script is read when it is first locked without being resident, and again after esc_free
    // has cleared the flag.
    if (!(item->flags & ci_resident)) {
        if (!item->ops->mem_load(item)) return nullptr;
        item->flags |= ci_resident;
    }
    const host_api_t* host = tolv_host();
    // The frame test limits the move to once per frame, however often the item is locked in it.
    if ((item->flags & ci_in_mru) && item->manager && item->frame != item->manager->frame) {
        item->frame = item->manager->frame;
        if (host->ci_mlru_move_to_start) host->ci_mlru_move_to_start(item);
    }
    ++item->locks;
    if (item->ext_locks) ++*item->ext_locks;
    return static_cast<const esc_block_t*>(item->data);
}

// Each successful lock needs one unlock. When the last lock goes, the item joins the mlru list
// unless it is in it already, held or owned.
void esc_block_unlock(c_item_t* item)
{
    if (!item || item->locks == 0) return;
    --item->locks;
    if (item->ext_locks) --*item->ext_locks;
    const host_api_t* host = tolv_host();
    if (item->locks == 0 && !(item->flags & (ci_in_mru | ci_held)) && item->owner == 0 && host->ci_mlru_add)
        host->ci_mlru_add(item);
}

bool esc_write_entity(const entity_base_t* entity, i32 indent, edit_writer_fn writer, void* context)
{
    if (!entity || !writer) return false;
    // In a printf format a negative * width means left-aligned padding of that size, so -4 would
    // still indent by four; it is taken as 0 instead.
    return write_entity(entity, indent < 0 ? 0 : indent, writer, context, 0);
}
