// Definition objects: typed keys, inheritance from base objects and deep copies.
#include "tolv/def_obj.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "def_names.h"
#include "engine_mem.h"

// Objects whose bases one look-up has searched. A look-up that meets more distinct bases than
// it can hold searches no further: no real tree comes near the limit.
struct def_visit_t {
    static constexpr i32 max_objects = 256;
    const def_obj_t* seen[max_objects];   // searched objects; borrowed
    i32 count = 0;                        // entries of seen in use

    // True the first time an object is met (and there is room to note it).
    bool first(const def_obj_t* o)
    {
        // Compares addresses, not names, so two objects with the same name are searched
        // separately.
        for (i32 i = 0; i < count; ++i)
            if (seen[i] == o) return false;
        if (count == max_objects) return false;
        seen[count++] = o;
        return true;
    }
};

// The constructor cannot throw, so when memory runs out the object still comes into being, but
// without its full name.
def_obj_t::def_obj_t(const char* object_name, i32 index) noexcept
{
    try {
        def_indexed_name(&name, object_name, index);
    } catch (const std::bad_alloc&) {
        engine_error("[def_obj_t] cannot name an object %s (out of memory)", object_name ? object_name : "");
    }
}

// Each look-up starts with an empty visit list. The result points into the key list of this object
// or of a base and holds only until that list changes.
const def_key_t* def_obj_t::find_key(const char* key, i32 index) const
{
    def_visit_t visit;
    return key ? find_key_depth(key, index, 0, &visit) : nullptr;
}

// Own keys first, then each base in order, depth first; a base chain that loops ends at the depth limit.
const def_key_t* def_obj_t::find_key_depth(const char* key, i32 index, i32 depth, def_visit_t* visit) const
{
    // Stops loops and second visits. If an object names B then C and both are based on A, A is
    // searched below B, so a key of A wins over the same key of C.
    if (!visit->first(this)) return nullptr;
    const size_t length = std::strlen(key);
    // A negative index asks for the name exactly as given; index 3 of "wave" matches "wave03".
    for (const def_key_t& k : keys)
        if (def_name_matches(k.name, key, length, index)) return &k;
    // An object at the limit still has its own keys searched; only its bases are left out.
    if (depth >= def_max_depth) return nullptr;
    for (const tolv_string& c : classes) {
        const def_obj_t* base = resolve_base(c.c_str());
        // A base name that resolves to nothing is passed over without a message.
        if (!base || base == this) continue;
        if (const def_key_t* k = base->find_key_depth(key, index, depth + 1, visit)) return k;
    }
    return nullptr;
}

// A binary key gives null here, so the number, bool, point and rect getters built on this treat it
// as missing. The text belongs to the key and is valid until the key is changed or removed.
const char* def_obj_t::get_value(const char* key, i32 index) const
{
    const def_key_t* k = find_key(key, index);
    return k && k->type != def_binary ? k->value.c_str() : nullptr;
}

const char* def_obj_t::get_dvalue(const char* key, const char* fallback, i32 index) const
{
    const char* v = get_value(key, index);
    return v ? v : fallback;
}

namespace {

// Reads up to count numbers separated by blanks or commas; returns how many were read.
i32 read_numbers(const char* text, f32* out, i32 count)
{
    i32 n = 0;
    while (n < count) {
        while (*text == ' ' || *text == ',' || *text == '\t') ++text;
        char* end = nullptr;
        const f32 v = std::strtof(text, &end);
        // strtof consumed nothing: the end of the text or something that is not a number. Text
        // after the last wanted number is not looked at, so "1 2 3 4" read as a point gives 1 2 3.
        if (end == text) break;
        out[n++] = v;
        text = end;
    }
    return n;
}

}  // namespace

// Values outside the range of i32 are clamped, not wrapped: "3000000000" gives 2147483647. Text
// after a leading whole number is ignored, so "12 m" gives 12.
i32 def_obj_t::get_int(const char* key, i32 fallback, i32 index) const
{
    const char* v = get_value(key, index);
    if (!v) return fallback;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v, &end, 10);
    if (end == v) {
        // "true"/"false" and reals read as integers too.
        if (strcasecmp(v, "true") == 0) return 1;
        if (strcasecmp(v, "false") == 0) return 0;
        return fallback;
    }
    // strtoll stopped at a fraction or an exponent, so the text is read again as a real and cut
    // towards zero: "2.7" gives 2, "-2.7" gives -2 and "1e3" gives 1000. The range test comes
    // first because casting a double that does not fit is undefined.
    if (*end == '.' || *end == 'e' || *end == 'E') {
        const double d = std::strtod(v, nullptr);
        if (!(d > -2147483648.0 && d < 2147483648.0)) return d > 0 ? INT32_MAX : (d < 0 ? INT32_MIN : fallback);
        return static_cast<i32>(d);
    }
    // For digits beyond even long long, strtoll returns that type's limit, so these two tests
    // clamp them as well.
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<i32>(n);
}

f32 def_obj_t::get_real(const char* key, f32 fallback, i32 index) const
{
    const char* v = get_value(key, index);
    if (!v) return fallback;
    char* end = nullptr;
    const f32 r = std::strtof(v, &end);
    if (end == v) {
        if (strcasecmp(v, "true") == 0) return 1.0f;
        if (strcasecmp(v, "false") == 0) return 0.0f;
        return fallback;
    }
    return r;
}

// The words are tried first, then a number, where anything but zero is true: "0.0" is false and
// "2" is true. Other text gives the fallback.
bool def_obj_t::get_bool(const char* key, bool fallback, i32 index) const
{
    const char* v = get_value(key, index);
    if (!v) return fallback;
    if (strcasecmp(v, "true") == 0 || strcasecmp(v, "yes") == 0) return true;
    if (strcasecmp(v, "false") == 0 || strcasecmp(v, "no") == 0) return false;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end == v ? fallback : d != 0.0;
}

bool def_obj_t::get_point(const char* key, f32* out3, i32 index) const
{
    const char* v = get_value(key, index);
    f32 p[3];
    // Read into a local array first, so a text with fewer than three numbers leaves out3
    // untouched.
    if (!v || !out3 || read_numbers(v, p, 3) != 3) return false;
    std::memcpy(out3, p, sizeof p);
    return true;
}

bool def_obj_t::get_rect(const char* key, f32* out4, i32 index) const
{
    const char* v = get_value(key, index);
    f32 r[4];
    if (!v || !out4 || read_numbers(v, r, 4) != 4) return false;
    std::memcpy(out4, r, sizeof r);
    return true;
}

// Only a key of type def_binary counts, and a text key is refused. An empty binary value returns a
// non-null pointer with size 0, which tells it from a missing key.
const u8* def_obj_t::get_binary(const char* key, u32* size, i32 index) const
{
    const def_key_t* k = find_key(key, index);
    if (!k || k->type != def_binary) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = static_cast<u32>(k->value.size());
    return reinterpret_cast<const u8*>(k->value.data());
}

// Looks at this object's own keys only. Setting a key that so far came from a base adds an own key
// that hides the inherited one; the base is not changed. A key that exists keeps its place and the
// spelling of its name.
bool def_obj_t::set_typed(const char* key, i32 index, u8 type, const char* value, size_t length)
{
    if (!key || !value) return false;
    try {
        for (def_key_t& k : keys) {
            if (!def_name_matches(k.name, key, index)) continue;
            k.value.assign(value, length);
            // Set after the assign, which can throw, so a failure leaves the old value with its
            // old type.
            k.type = type;
            return true;
        }
        // Completed before it joins the list, so a failure adds no half-filled key.
        def_key_t added;
        def_indexed_name(&added.name, key, index);
        added.type = type;
        added.value.assign(value, length);
        keys.push_back(std::move(added));
        return true;
    } catch (const std::bad_alloc&) {
        engine_error("[def_obj_t] cannot set %s.%s (out of memory)", get_name(), key);
        return false;
    }
}

bool def_obj_t::set_value(const char* key, const char* text, i32 index)
{
    return text && set_typed(key, index, def_string, text, std::strlen(text));
}

bool def_obj_t::set_int(const char* key, i32 value, i32 index)
{
    // The longest text, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    return set_typed(key, index, def_int, text, static_cast<size_t>(n));
}

namespace {

// The shortest text that reads back as the same float, always marked as a real ("1.0", "inf").
int format_real(char* text, size_t size, f32 value)
{
    if (std::isnan(value)) return std::snprintf(text, size, "nan");
    if (std::isinf(value)) return std::snprintf(text, size, value > 0 ? "inf" : "-inf");
    int n = 0;
    // Nine significant digits identify every float, so the last round always reads back. 0.1 is
    // done at six digits, while a third needs eight: 0.33333334.
    for (int digits = 6; digits <= 9; ++digits) {
        n = std::snprintf(text, size, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    // Whole values print without a point, so 2 becomes "2.0". A text with an exponent, such as
    // "1e+06", already shows that it is a real.
    if (!std::strpbrk(text, ".eE")) n += std::snprintf(text + n, size - static_cast<size_t>(n), ".0");
    return n;
}

}  // namespace

bool def_obj_t::set_real(const char* key, f32 value, i32 index)
{
    char text[48];
    const int n = format_real(text, sizeof text, value);
    return set_typed(key, index, def_real, text, static_cast<size_t>(n));
}

bool def_obj_t::set_bool(const char* key, bool value, i32 index)
{
    return set_typed(key, index, def_bool, value ? "true" : "false", value ? 4 : 5);
}

bool def_obj_t::set_point(const char* key, const f32* value3, i32 index)
{
    if (!value3) return false;
    // A finite real takes at most 15 characters here, as in "-1.17549435e-38", so three with their
    // blanks need 47. The blanks are what read_numbers skips when get_point reads the value back.
    char text[160];
    size_t n = 0;
    for (int i = 0; i < 3; ++i) {
        if (i) text[n++] = ' ';
        n += static_cast<size_t>(format_real(text + n, sizeof text - n, value3[i]));
    }
    return set_typed(key, index, def_point, text, n);
}

bool def_obj_t::set_rect(const char* key, const f32* value4, i32 index)
{
    if (!value4) return false;
    char text[200];
    size_t n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i) text[n++] = ' ';
        n += static_cast<size_t>(format_real(text + n, sizeof text - n, value4[i]));
    }
    return set_typed(key, index, def_rect, text, n);
}

bool def_obj_t::set_binary(const char* key, const void* data, u32 size, i32 index)
{
    if (!data && size > 0) return false;
    // set_typed refuses a null value, so an empty binary passes "" in its place.
    return set_typed(key, index, def_binary, size ? static_cast<const char*>(data) : "", size);
}

// Removes an own key only. If a base has a key of that name, look-ups find the base's value from
// then on.
bool def_obj_t::remove(const char* key, i32 index)
{
    if (!key) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!def_name_matches(keys[i].name, key, index)) continue;
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// Leading slashes are ignored on both sides, here for the argument and in same_class for the
// stored names. The object's own name does not count as one of its classes.
bool def_obj_t::based_on(const char* class_name) const
{
    if (!class_name) return false;
    while (*class_name == '/') ++class_name;
    def_visit_t visit;
    return based_on_depth(class_name, 0, &visit);
}

namespace {

bool same_class(const tolv_string& c, const char* name)
{
    const char* s = c.c_str();
    while (*s == '/') ++s;
    return strcasecmp(s, name) == 0;
}

}  // namespace

bool def_obj_t::based_on_depth(const char* class_name, i32 depth, def_visit_t* visit) const
{
    if (!visit->first(this)) return false;
    // Names are compared before any base is resolved, so a class counts even when no object of
    // that name can be found.
    for (const tolv_string& c : classes)
        if (same_class(c, class_name)) return true;
    if (depth >= def_max_depth) return false;
    for (const tolv_string& c : classes) {
        const def_obj_t* base = resolve_base(c.c_str());
        if (base && base != this && base->based_on_depth(class_name, depth + 1, visit)) return true;
    }
    return false;
}

// Replaces the whole list of bases with this one; a null or empty name leaves the object without a
// base. The new list is built aside and swapped in, so a failure keeps the old one.
bool def_obj_t::inherit_from(const char* base_name)
{
    try {
        tolv_vector<tolv_string> chain;
        if (base_name && *base_name) chain.emplace_back(base_name);
        classes.swap(chain);
        return true;
    } catch (const std::bad_alloc&) {
        engine_error("[def_obj_t] cannot base %s on %s (out of memory)", get_name(), base_name);
        return false;
    }
}

// Every class name of the chain once, nearest first.
void def_obj_t::collect_chain(tolv_vector<tolv_string>* out, i32 depth, def_visit_t* visit) const
{
    if (!visit->first(this)) return;
    // All names of this object go in before those of its bases: for an object on B and C, with B
    // on A, the result is B, C, A.
    for (const tolv_string& c : classes) {
        bool seen = false;
        for (const tolv_string& s : *out) seen = seen || strcasecmp(s.c_str(), c.c_str()) == 0;
        if (!seen) out->push_back(c);
    }
    if (depth >= def_max_depth) return;
    for (const tolv_string& c : classes) {
        const def_obj_t* base = resolve_base(c.c_str());
        if (base && base != this) base->collect_chain(out, depth + 1, visit);
    }
}

// Own keys, then the keys of the bases that no nearer object has, in the order found. The names
// found so far are indexed in seen, so an object of many keys costs time in proportion to its keys.
void def_obj_t::collect_keys(tolv_vector<const def_key_t*>* out, def_name_index_t* seen, i32 depth,
                             def_visit_t* visit) const
{
    if (!visit->first(this)) return;
    // The index stores positions and fetches names through out, so it stays right when out moves
    // its storage as it grows.
    const auto name_of = [out](size_t i) -> const tolv_string& { return (*out)[i]->name; };
    for (const def_key_t& k : keys) {
        if (seen->find(k.name, out->size(), name_of) >= 0) continue;
        out->push_back(&k);
        // Must follow the push_back, because add expects a count that includes the new name.
        seen->add(out->size(), name_of);
    }
    if (depth >= def_max_depth) return;
    for (const tolv_string& c : classes) {
        const def_obj_t* base = resolve_base(c.c_str());
        if (base && base != this) base->collect_keys(out, seen, depth + 1, visit);
    }
}

// With resolve the inherited keys become own keys and the whole chain of class names is listed;
// without it only the source's own keys and classes are taken. Child objects are copied either
// way, and this object keeps its name.
bool def_obj_t::clone(const def_obj_t* source, bool resolve)
{
    if (!source || source == this) return source == this;
    try {
        copy_from(source, resolve);
        return true;
    } catch (const std::bad_alloc&) {
        engine_error("[def_obj_t] cannot copy %s into %s (out of memory)", source->get_name(), get_name());
        return false;
    }
}

// Everything is copied before anything of this object changes, so a source below this object
// (which the change destroys) is read whole, and a failed allocation leaves this object as it was.
void def_obj_t::copy_from(const def_obj_t* source, bool resolve)
{
    tolv_vector<const def_key_t*> found;
    tolv_vector<tolv_string> chain;
    if (resolve) {
        def_name_index_t seen;
        // Each walk needs its own visit list. With a shared one the second walk would find the
        // source already seen and collect nothing.
        def_visit_t keys_visit;
        def_visit_t chain_visit;
        source->collect_keys(&found, &seen, 0, &keys_visit);
        source->collect_chain(&chain, 0, &chain_visit);
    } else {
        found.reserve(source->keys.size());
        for (const def_key_t& k : source->keys) found.push_back(&k);
        chain = source->classes;
    }
    tolv_vector<def_key_t> copied;
    copied.reserve(found.size());
    for (const def_key_t* k : found) copied.push_back(*k);
    def_pool_t children;   // holds the copies until they are taken over, and frees them on a failure
    // With the room reserved, the push_back below cannot throw and lose the child just allocated.
    children.objects.reserve(source->objects.size());
    for (const def_obj_t* child : source->objects) {
        auto* c = new def_obj_t;
        if (!c) throw std::bad_alloc();
        children.objects.push_back(c);
        c->name = child->name;
        // Base names are resolved from the source child, so the copy needs no parent yet.
        c->copy_from(child, resolve);
    }
    // Nothing from here on allocates, so the exchange cannot stop halfway.
    def_pool_t::clear();
    keys.swap(copied);
    classes.swap(chain);
    // The copies now belong to this object, and children no longer frees them when it goes out of
    // scope.
    objects.swap(children.objects);
    for (def_obj_t* c : objects) c->parent = this;
}

// The name and the base names stay, so inherited keys can still be found afterwards.
void def_obj_t::clear()
{
    def_pool_t::clear();
    keys.clear();
}
