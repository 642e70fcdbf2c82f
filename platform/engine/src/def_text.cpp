// The definition text format (docs/formats/def.md): a hand-written reader that reports the first
// fault with its line, and the writer whose output that reader reads back unchanged.
#include "def_text.h"

#include <strings.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "def_names.h"
#include "engine_mem.h"
#include "tolv/def_obj.h"

namespace {

// Bytes that may stand in a name without quotes.
bool bare_name_byte(u8 c)
{
    // Bytes from 0x80 up pass, so a UTF-8 name needs no quotes. The marks the grammar uses, such
    // as '=', ':', ',', '{', '}', '#', '@' and '"', are left out and so end a name: "a=1" gives
    // the name "a" even without a blank.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '+' || c == '*' || c == '/' || c == '.' || c == '$' || c == '!' || c == '?' || c == '&' ||
           c == '%' || c == '^' || c == '~' || c == '|' || c == '\'' || c >= 0x80;
}

// Serves twice: read_value asks it whether a number may begin here, and read_number uses it again
// for the bytes inside a token, so the exponent sign in "1.5e-3" stays part of the number.
bool number_start(u8 c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for another byte; callers test
// for the negative result before they combine two digits.
int hex_digit(u8 c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A new object at the end of a list, owned by the list before it takes the name (which is moved
// out of name); throws std::bad_alloc. The slot is reserved before the object is made, so the
// push cannot fail with the object in no list; the room doubles, so reading n objects copies
// O(n) pointers, not O(n^2).
def_obj_t* append_object(tolv_vector<def_obj_t*>* list, tolv_string* name)
{
    // The room goes 8, 16, 32 and so on, so 1000 objects take 8 reserves.
    if (list->size() == list->capacity()) list->reserve(list->capacity() < 8 ? 8 : 2 * list->capacity());
    auto* o = new def_obj_t;
    // The pool's operator new is noexcept and returns null when memory runs out, so the failure is
    // turned into the exception that def_text_parse catches.
    if (!o) throw std::bad_alloc();
    list->push_back(o);
    o->name.swap(*name);
    return o;
}

// A recursive-descent reader over one byte range. Each read_ method starts at `at`, moves it past
// what it accepted and returns false to stop the whole parse. Running out of memory travels as
// std::bad_alloc instead. The text is not copied, so it must outlive the parser, and a parser
// serves one parse because `at` is never set back to the start.
class parser_t {
public:
    parser_t(const char* text, size_t length, const char* name)
        : at(text), end(text + length), source(name && *name ? name : "(text)")
    {
    }

    // Reads top-level items until the text ends; an empty text or one of blanks and comments
    // succeeds with nothing added. Top-level objects are left without a parent, which
    // def_pool_t::read_from sets once the whole text has been accepted.
    bool parse(tolv_vector<def_obj_t*>* out, tolv_vector<tolv_string>* paths)
    {
        // A byte order mark and trailing zero bytes (a terminated buffer) are not part of the text.
        if (end - at >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0) at += 3;
        while (end > at && end[-1] == 0) --end;
        for (;;) {
            skip_blank();
            if (at >= end) return true;
            if (*at == '@') {
                ++at;
                tolv_string word;
                // The word must follow '@' directly, as no blanks are skipped between them.
                if (!read_name(&word) || word != "extdefs") return fail("unknown directive '@%s'", word.c_str());
                skip_blank();
                tolv_string path;
                if (at >= end || *at != '"') return fail("expected a quoted path after '@extdefs'");
                if (!read_quoted(&path)) return false;
                // The path is only collected here; read_from loads the files after the objects of
                // this text are in the pool.
                paths->push_back(path);
                continue;
            }
            tolv_string name;
            if (!read_name(&name)) return fail("expected an object name, found %s", describe());
            // The object joins the list before its body is read, so a fault inside the body leaves
            // it where def_text_parse can find and delete it.
            def_obj_t* o = append_object(out, &name);
            skip_blank();
            // Keys belong to objects, so a '=' here gets its own message rather than the less
            // helpful "expected '{'" from read_object_body.
            if (at < end && *at == '=') return fail("key '%s' outside an object", o->get_name());
            if (!read_object_body(o, 1)) return false;
        }
    }

private:
    const char* at;        // next byte to read
    const char* end;       // one past the last byte
    const char* source;    // name for messages
    i32 line = 1;          // line of `at`

    // Reports a fault at the current line and returns false, so that callers can write "return
    // fail(...)". The format attribute counts from 2 because the hidden `this` is argument 1.
    __attribute__((format(printf, 2, 3))) bool fail(const char* format, ...)
    {
        char reason[256];
        va_list args;
        va_start(args, format);
        // A longer reason, for instance one with a very long name in it, is cut to 255 bytes and
        // still terminated.
        std::vsnprintf(reason, sizeof reason, format, args);
        va_end(args);
        engine_error("[def_pool_t] %s:%d: %s", source, line, reason);
        return false;
    }

    // What stands at the reading position, for messages.
    const char* describe()
    {
        // The buffer is shared by all calls on a thread, so the result holds only until the next
        // call; fail formats it at once.
        static thread_local char text[32];
        if (at >= end) return "the end of the text";
        const u8 c = static_cast<u8>(*at);
        // Bytes 0x21 to 0x7e are shown as themselves; others, such as a tab, appear as "byte
        // 0x09", which keeps control bytes out of the message.
        if (c >= 0x21 && c < 0x7f) std::snprintf(text, sizeof text, "'%c'", c);
        else std::snprintf(text, sizeof text, "byte 0x%02x", c);
        return text;
    }

    // Skips white space and '#' comments. This is the only place where `line` goes up, which works
    // because no other token may contain a line break. A comment stops in front of its '\n', so
    // the next turn of the loop counts that line.
    void skip_blank()
    {
        while (at < end) {
            const char c = *at;
            if (c == '\n') ++line;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') ++at;
            else if (c == '#') {
                while (at < end && *at != '\n') ++at;
            } else break;
        }
    }

    // Reads a bare or quoted name. When no name starts here it returns false without a message and
    // without moving, and the caller says what it expected. A quoted name may be empty; a bare one
    // has at least one byte.
    bool read_name(tolv_string* out)
    {
        if (at < end && *at == '"') return read_quoted(out);
        const char* start = at;
        while (at < end && bare_name_byte(static_cast<u8>(*at))) ++at;
        if (at == start) return false;
        out->assign(start, static_cast<size_t>(at - start));
        return true;
    }

    // Expects `at` on the opening quote, which the callers have checked. The text is stored with
    // its escapes resolved, and on success `at` is just past the closing quote.
    bool read_quoted(tolv_string* out)
    {
        const i32 first_line = line;
        ++at;   // opening quote
        out->clear();
        while (at < end) {
            const char c = *at++;
            if (c == '"') return true;
            // A raw line break is refused so that a forgotten closing quote is reported on its own
            // line instead of swallowing the lines below.
            if (c == '\n' || c == 0) {
                line = first_line;
                return fail(c ? "line break inside a quoted text" : "byte 0x00 inside a quoted text");
            }
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            // A backslash as the last byte has nothing to escape; leaving the loop reports the
            // text as not closed.
            if (at >= end) break;
            const char e = *at++;
            switch (e) {
            case '"': out->push_back('"'); break;
            case '\\': out->push_back('\\'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'x': {
                // Exactly two digits are taken: "\x41" gives 4 * 16 + 1 = 65, the letter A, and in
                // "\x414" the last 4 is an ordinary character. Each digit is checked against `end`
                // before it is read.
                const int hi = at < end ? hex_digit(static_cast<u8>(at[0])) : -1;
                const int lo = at + 1 < end ? hex_digit(static_cast<u8>(at[1])) : -1;
                if (hi < 0 || lo < 0) return fail("'\\x' needs two hexadecimal digits");
                if (hi == 0 && lo == 0) return fail("'\\x00' cannot stand in a text");
                out->push_back(static_cast<char>(hi * 16 + lo));
                at += 2;
                break;
            }
            default: return fail("unknown escape '\\%c'", e);
            }
        }
        line = first_line;
        return fail("quoted text not closed");
    }

    // A number token; *is_int tells an integer from a real.
    bool read_number(tolv_string* out, bool* is_int)
    {
        // Letters are taken into the token as well, so "12abc" is judged as one word and refused,
        // rather than read as 12 with "abc" left over.
        const char* start = at;
        while (at < end && (number_start(static_cast<u8>(*at)) || (*at >= 'a' && *at <= 'z') ||
                            (*at >= 'A' && *at <= 'Z')))
            ++at;
        out->assign(start, static_cast<size_t>(at - start));
        if (out->empty()) return false;
        const char* s = out->c_str();
        char* stop = nullptr;
        // Only the place where strtoll stops matters; its result is dropped and the token is kept
        // as text. "42" is used up to its end and is an integer, while "4.5" stops at the dot and
        // goes on to the tests for a real.
        std::strtoll(s, &stop, 10);
        if (*stop == 0 && stop != s && (s[0] != '+' && s[0] != '-' ? true : s[1] != 0)) {
            *is_int = true;
            return true;
        }
        const char* digits = (s[0] == '+' || s[0] == '-') ? s + 1 : s;
        if (std::strcmp(digits, "inf") == 0 || std::strcmp(digits, "nan") == 0) {
            *is_int = false;
            return true;
        }
        // A real needs a digit and no hexadecimal or named forms that strtod would also take.
        bool digit = false;
        // "1e5" passes this loop and strtod uses all of it. "0x10" fails here at the x. "1.2.3"
        // passes the loop, but strtod stops at the second dot, so the last test refuses it.
        for (const char* p = digits; *p; ++p) {
            if (*p >= '0' && *p <= '9') digit = true;
            else if (*p != '.' && *p != 'e' && *p != 'E' && *p != '+' && *p != '-') return false;
        }
        std::strtod(s, &stop);
        *is_int = false;
        return digit && *stop == 0;
    }

    // "( a, b, c )" or "[ a, b, c, d ]": numbers separated by commas, kept as "a b c".
    bool read_numbers(char close, i32 count, tolv_string* out)
    {
        // The caller has seen the opening bracket. "( 1, 2.5, -3 )" is kept as "1 2.5 -3", with
        // single spaces, which is the form bare_value_ok and the writer's numbers() split on.
        ++at;
        out->clear();
        for (i32 i = 0; i < count; ++i) {
            skip_blank();
            if (i > 0) {
                if (at >= end || *at != ',') return fail("expected ',' in a list of %d numbers, found %s", count, describe());
                ++at;
                skip_blank();
            }
            tolv_string n;
            bool is_int = false;
            if (!read_number(&n, &is_int)) return fail("expected a number in a list of %d numbers", count);
            if (i > 0) out->push_back(' ');
            *out += n;
        }
        skip_blank();
        // The count is exact: a fourth number or a trailing comma in a point fails here, because
        // ',' stands where ')' must.
        if (at >= end || *at != close) return fail("expected '%c' after %d numbers, found %s", close, count, describe());
        ++at;
        return true;
    }

    // Reads the hexadecimal pairs between '<' and '>' into raw bytes, so "<00 ff>" gives two bytes
    // and "<>" none. Blanks, line breaks and comments may stand between pairs but not inside one:
    // "0 1" is a fault.
    bool read_binary(tolv_string* out)
    {
        ++at;
        out->clear();
        for (;;) {
            skip_blank();
            if (at >= end) return fail("binary block not closed");
            if (*at == '>') {
                ++at;
                return true;
            }
            const int hi = hex_digit(static_cast<u8>(*at));
            const int lo = at + 1 < end ? hex_digit(static_cast<u8>(at[1])) : -1;
            if (hi < 0 || lo < 0) return fail("expected two hexadecimal digits in a binary block, found %s", describe());
            out->push_back(static_cast<char>(hi * 16 + lo));
            at += 2;
        }
    }

    // Chooses the type by the first byte of the value and stores type and text together. An
    // unquoted word other than a boolean or a number is a fault, not a string.
    bool read_value(def_key_t* key)
    {
        skip_blank();
        if (at >= end) return fail("key '%s' has no value", key->name.c_str());
        const char c = *at;
        if (c == '"') {
            key->type = def_string;
            return read_quoted(&key->value);
        }
        if (c == '(') {
            key->type = def_point;
            return read_numbers(')', 3, &key->value);
        }
        if (c == '[') {
            key->type = def_rect;
            return read_numbers(']', 4, &key->value);
        }
        if (c == '<') {
            key->type = def_binary;
            return read_binary(&key->value);
        }
        // The length is checked before the compare, since the text need not be terminated. The
        // byte after the word must not continue a name, so "trueish" is not taken as true.
        if (end - at >= 4 && std::memcmp(at, "true", 4) == 0 && (end - at == 4 || !bare_name_byte(static_cast<u8>(at[4])))) {
            at += 4;
            key->type = def_bool;
            key->value = "true";
            return true;
        }
        if (end - at >= 5 && std::memcmp(at, "false", 5) == 0 && (end - at == 5 || !bare_name_byte(static_cast<u8>(at[5])))) {
            at += 5;
            key->type = def_bool;
            key->value = "false";
            return true;
        }
        bool is_int = false;
        const char* start = at;
        // 'i' and 'n' let "inf" and "nan" through to read_number; the signed forms already pass by
        // their sign.
        if (number_start(static_cast<u8>(c)) || c == 'i' || c == 'n') {
            if (read_number(&key->value, &is_int)) {
                key->type = is_int ? def_int : def_real;
                return true;
            }
            // read_number has moved past the token; going back makes the message name the first
            // byte of the bad value, '1' for "12abc".
            at = start;
        }
        return fail("key '%s' has no valid value (found %s)", key->name.c_str(), describe());
    }

    // After an object's name: optional ": class, class", then "{ keys and objects }".
    bool read_object_body(def_obj_t* o, i32 depth)
    {
        // Top-level objects have depth 1 and each child adds one. The limit bounds the recursion,
        // so the nesting of the input cannot use up the stack.
        if (depth > def_max_depth) return fail("objects nested deeper than %d", def_max_depth);
        skip_blank();
        if (at < end && *at == ':') {
            ++at;
            for (;;) {
                skip_blank();
                tolv_string c;
                // A name must follow the colon and each comma, so "a : b, {" fails at the brace.
                if (!read_name(&c)) return fail("expected a class name for '%s', found %s", o->get_name(), describe());
                o->classes.push_back(c);
                skip_blank();
                if (at < end && *at == ',') {
                    ++at;
                    continue;
                }
                break;
            }
        }
        // The braces are required even for an object without content.
        if (at >= end || *at != '{') return fail("expected '{' after '%s', found %s", o->get_name(), describe());
        ++at;
        def_name_index_t index;   // the object's keys by name
        for (;;) {
            skip_blank();
            if (at >= end) return fail("object '%s' not closed with '}'", o->get_name());
            if (*at == '}') {
                ++at;
                return true;
            }
            tolv_string name;
            if (!read_name(&name)) return fail("expected a key or object name in '%s', found %s", o->get_name(), describe());
            skip_blank();
            // Key and object names look alike; the '=' after the name decides. Without it the name
            // starts a child object, whose body is read next.
            if (at < end && *at == '=') {
                ++at;
                def_key_t key;
                key.name.swap(name);
                if (!read_value(&key)) return false;
                // A key given twice keeps its first place and its last value.
                tolv_vector<def_key_t>& keys = o->keys;
                // Reads the name through the vector at each call, so it stays valid when push_back
                // moves the keys to new memory.
                const auto name_of = [&keys](size_t i) -> const tolv_string& { return keys[i].name; };
                const i64 given = index.find(key.name, keys.size(), name_of);
                // In "{ a = 1 b = 2 a = "x" }" the second a finds slot 0, leaving a as the string
                // x, still before b. The type is replaced along with the value because the two
                // must agree.
                if (given >= 0) {
                    keys[static_cast<size_t>(given)].type = key.type;
                    keys[static_cast<size_t>(given)].value.swap(key.value);
                    continue;
                }
                keys.push_back(std::move(key));
                // Comes after the push, as the new size has to count the key just added.
                index.add(keys.size(), name_of);
                continue;
            }
            // Children with equal names are not merged as keys are; each becomes an object of its
            // own, and a look-up by name finds the first.
            def_obj_t* child = append_object(&o->objects, &name);
            child->parent = o;
            if (!read_object_body(child, depth + 1)) return false;
        }
    }
};

// ---- writer ----

// True when a real or integer token reads back as it is written.
bool number_ok(const char* s, size_t n)
{
    // The upper limit leaves room in `token` for the terminator that strcmp and strtod need, as a
    // slice of a point or rectangle has none.
    if (n == 0 || n > 64) return false;
    char token[72];
    std::memcpy(token, s, n);
    token[n] = 0;
    const char* digits = (token[0] == '+' || token[0] == '-') ? token + 1 : token;
    if (std::strcmp(digits, "inf") == 0 || std::strcmp(digits, "nan") == 0) return true;
    bool digit = false;
    for (const char* p = digits; *p; ++p) {
        if (*p >= '0' && *p <= '9') digit = true;
        else if (*p != '.' && *p != 'e' && *p != 'E' && *p != '+' && *p != '-') return false;
    }
    char* stop = nullptr;
    std::strtod(token, &stop);
    return digit && *stop == 0;
}

// Tells whether a value's text fits its type's unquoted form. Strings and binary blocks fit with
// any text, since their forms are built byte by byte.
bool bare_value_ok(u8 type, const tolv_string& value)
{
    switch (type) {
    case def_bool: return value == "true" || value == "false";
    case def_int:
    case def_real: return number_ok(value.data(), value.size());
    case def_point:
    case def_rect: {
        const size_t want = type == def_point ? 3 : 4;
        size_t count = 0, start = 0;
        // The loop runs one step past the last byte to close the last number. "1 2 3" is cut at 1,
        // 3 and 5 and gives three numbers; "1  2" has an empty piece between its spaces and is
        // refused.
        for (size_t i = 0; i <= value.size(); ++i) {
            if (i < value.size() && value[i] != ' ') continue;
            if (!number_ok(value.data() + start, i - start)) return false;
            ++count;
            start = i + 1;
        }
        return count == want;
    }
    default: return true;
    }
}

// Turns objects back into text, piece by piece, through a sink. The methods return no error of
// their own: a failed put is remembered in `ok`, which is read once at the end.
class writer_t {
public:
    explicit writer_t(def_sink_t* s) : sink(s) {}

    // After the first failure `ok` stays false and the sink is not called again, so nothing is
    // written behind a gap.
    bool put(const char* bytes, size_t count) { return ok = ok && sink->put(bytes, count); }
    bool put(const char* text) { return put(text, std::strlen(text)); }

    void indent(i32 depth)
    {
        static const char spaces[] = "                                ";
        // Four spaces for each level.
        for (i32 i = 0; i < depth; ++i) put(spaces, 4);
    }

    // Writes text in quotes, escaping what read_quoted would refuse or misread. Bytes from 0x80 up
    // go out unchanged.
    void quoted(const tolv_string& text)
    {
        put("\"", 1);
        size_t run = 0;   // bytes copied as they are, put in one go
        const char* s = text.data();
        for (size_t i = 0; i < text.size(); ++i) {
            const u8 c = static_cast<u8>(s[i]);
            const char* escape = nullptr;
            char hex[5];
            if (c == '"') escape = "\\\"";
            else if (c == '\\') escape = "\\\\";
            else if (c == '\n') escape = "\\n";
            else if (c == '\r') escape = "\\r";
            else if (c == '\t') escape = "\\t";
            else if (c < 0x20 || c == 0x7f) {
                // Two digits are always written, as read_quoted demands; the four characters and
                // the terminator fill `hex` exactly.
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                escape = hex;
            }
            if (!escape) continue;
            // Sends the plain bytes before the escaped one: for a"b that is "a", then the escape,
            // and the run starts again at b.
            put(s + run, i - run);
            put(escape);
            run = i + 1;
        }
        put(s + run, text.size() - run);
        put("\"", 1);
    }

    void name(const tolv_string& text)
    {
        // An empty name needs quotes, since the reader takes a bare name only if it has a byte.
        bool bare = !text.empty();
        for (const char c : text) bare = bare && bare_name_byte(static_cast<u8>(c));
        // A reader drops a byte order mark at the start of a text: a name that begins with one
        // is quoted, so that it survives as the first word of a file.
        if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) bare = false;
        if (bare) put(text.data(), text.size());
        else quoted(text);
    }

    // Writes the stored "1 2.5 -3" as "(1, 2.5, -3)". It relies on bare_value_ok having found
    // numbers parted by single spaces.
    void numbers(const tolv_string& text, char open, char close)
    {
        char mark[1] = {open};
        put(mark, 1);
        for (const char c : text) {
            if (c == ' ') put(", ", 2);
            else put(&c, 1);
        }
        mark[0] = close;
        put(mark, 1);
    }

    void key(const def_key_t& k, i32 depth)
    {
        indent(depth);
        name(k.name);
        put(" = ", 3);
        // A typed value whose text was changed by hand into something its type cannot read is
        // written as a string, so the text always reads back.
        const u8 type = bare_value_ok(k.type, k.value) ? k.type : def_string;
        // An integer key whose value became "many" is written in quotes here and so reads back as
        // a string.
        switch (type) {
        case def_int:
        case def_real:
        case def_bool: put(k.value.data(), k.value.size()); break;
        case def_point: numbers(k.value, '(', ')'); break;
        case def_rect: numbers(k.value, '[', ']'); break;
        case def_binary: {
            put("<", 1);
            char hex[3];
            for (const char c : k.value) {
                std::snprintf(hex, sizeof hex, "%02x", static_cast<u8>(c));
                put(hex, 2);
            }
            put(">", 1);
            break;
        }
        default: quoted(k.value); break;
        }
        put("\n", 1);
    }

    // Writes an object and everything below it. Keys come before children, so a source that mixed
    // them is regrouped, with the order inside each group kept.
    void object(const def_obj_t* o, i32 depth)
    {
        indent(depth);
        name(o->name);
        for (size_t i = 0; i < o->classes.size(); ++i) {
            put(i == 0 ? " : " : ", ");
            name(o->classes[i]);
        }
        put(" {\n", 3);
        for (const def_key_t& k : o->keys) key(k, depth + 1);
        for (const def_obj_t* child : o->objects) object(child, depth + 1);
        indent(depth);
        put("}\n", 2);
    }

    bool ok = true;

private:
    // Borrowed from the caller and must outlive the writer.
    def_sink_t* sink;
};

}  // namespace

// Fills both lists on success. On any failure it deletes the objects, empties both lists and
// returns false; *no_memory tells lack of memory from a fault in the text. The lists should be
// empty on entry, because a failure also deletes what was there before.
bool def_text_parse(const char* text, size_t length, const char* name, tolv_vector<def_obj_t*>* objects,
                    tolv_vector<tolv_string>* extdef_paths, bool* no_memory)
{
    *no_memory = false;
    parser_t parser(text, length, name);
    try {
        if (parser.parse(objects, extdef_paths)) return true;
    } catch (const std::bad_alloc&) {
        engine_error("[def_pool_t] %s: out of memory", name && *name ? name : "(text)");
        *no_memory = true;
    }
    // Deleting the top-level objects is enough, as each pool's destructor deletes its children,
    // including a half-read one.
    for (def_obj_t* o : *objects) delete o;
    objects->clear();
    extdef_paths->clear();
    return false;
}

// Writes the pool's external definition paths and its objects, indented by depth levels. A
// negative count writes all objects; otherwise count limits the direct ones, each written with its
// whole subtree.
bool def_text_write(const def_pool_t* pool, def_sink_t* sink, i32 depth, i32 count)
{
    writer_t w(sink);
    if (depth < 0) depth = 0;
    // The reader accepts '@extdefs' only outside objects, so the lines are left out when the text
    // is meant to be nested.
    if (depth == 0) {
        for (const tolv_string& p : pool->extdef_paths) {
            w.put("@extdefs ");
            w.quoted(p);
            w.put("\n", 1);
        }
    }
    i32 written = 0;
    for (const def_obj_t* o : pool->objects) {
        if (count >= 0 && written >= count) break;
        w.object(o, depth);
        ++written;
    }
    return w.ok;
}
