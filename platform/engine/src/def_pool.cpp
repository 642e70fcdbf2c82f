// Definition pools: ownership of objects, dotted-path look-up, classes and text input and output.
#include "tolv/def_pool.h"

#include <cstring>

#include "def_names.h"
#include "def_text.h"
#include "engine_mem.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/engine.h"
#include "tolv/vfs.h"

def_pool_t::~def_pool_t()
{
    for (def_obj_t* o : objects) delete o;
    for (def_pool_t* p : extdefs) delete p;
}

void* def_pool_t::operator new(size_t size) noexcept
{
    return engine_alloc(size);
}

void def_pool_t::operator delete(void* block) noexcept
{
    engine_free(block);
}

namespace {

// A new unattached object named name[0..length) with the index; null when the host has no memory
// (reported).
def_obj_t* make_object(const char* name, size_t length, i32 index)
{
    auto* o = new def_obj_t;
    try {
        if (!o) throw std::bad_alloc();
        def_indexed_name(&o->name, name, length, index);
        return o;
    } catch (const std::bad_alloc&) {
        engine_error("[def_pool_t] cannot make an object %.*s (out of memory)", static_cast<int>(length), name);
        delete o;
        return nullptr;
    }
}

// Appends an object to a pool's list; false when the host has no memory (reported), and the
// object stays the caller's.
bool append_object(def_pool_t* pool, def_obj_t* object)
{
    try {
        pool->objects.push_back(object);
    } catch (const std::bad_alloc&) {
        engine_error("[def_pool_t] cannot add %s (out of memory)", object->get_name());
        return false;
    }
    object->parent = pool;
    return true;
}

// The first object of the pool matching name[0..length) with the index.
def_obj_t* find_child(const def_pool_t* pool, const char* name, size_t length, i32 index)
{
    for (def_obj_t* o : pool->objects)
        if (def_name_matches(o->name, name, length, index)) return o;
    return nullptr;
}

}  // namespace

// Walks the path part by part; only the last part takes the index. A part that is missing is made
// (as a plain object, the last one with the index) when create is set.
def_obj_t* def_pool_t::find(const char* path, i32 index, bool create)
{
    if (!path) return nullptr;
    def_pool_t* at = this;
    const char* part = path;
    for (;;) {
        const char* dot = std::strchr(part, '.');
        const size_t length = dot ? static_cast<size_t>(dot - part) : std::strlen(part);
        const i32 part_index = dot ? -1 : index;
        def_obj_t* next = find_child(at, part, length, part_index);
        if (!next) {
            if (!create) return nullptr;
            next = make_object(part, length, part_index);
            if (!next) return nullptr;
            if (!append_object(at, next)) {
                delete next;
                return nullptr;
            }
        }
        if (!dot) return next;
        at = next;
        part = dot + 1;
    }
}

const def_obj_t* def_pool_t::find(const char* path, i32 index) const
{
    return const_cast<def_pool_t*>(this)->find(path, index, false);
}

def_obj_t* def_pool_t::new_object(const char* name, i32 index)
{
    if (!name) name = "";
    return make_object(name, std::strlen(name), index);
}

bool def_pool_t::add_object(def_obj_t* object)
{
    if (!object || object->parent || object == this) {
        engine_error("[def_pool_t] cannot add %s: it already belongs to a pool", object ? object->get_name() : "(null)");
        return false;
    }
    // An object may not hold a pool above itself.
    for (const def_pool_t* p = this; p; p = p->parent) {
        if (p == object) {
            engine_error("[def_pool_t] cannot add %s below itself", object->get_name());
            return false;
        }
    }
    return append_object(this, object);
}

bool def_pool_t::remove_object(def_obj_t* object)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] != object) continue;
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
        delete object;
        return true;
    }
    return false;
}

bool def_pool_t::remove_object(const char* path, i32 index)
{
    def_obj_t* o = find(path, index, false);
    return o && o->parent && o->parent->remove_object(o);
}

void def_pool_t::clear()
{
    for (def_obj_t* o : objects) delete o;
    objects.clear();
}

namespace {

// Appends a copy of an object to out; false when the host has no memory (reported).
bool list_copy(const def_obj_t* object, def_pool_t* out, bool resolve)
{
    def_obj_t* copy = def_pool_t::new_object(object->get_name());
    if (copy && copy->clone(object, resolve) && out->add_object(copy)) return true;
    delete copy;
    return false;
}

}  // namespace

i32 def_pool_t::list_by_class(const char* class_name, def_pool_t* out, bool resolve) const
{
    if (!class_name || !out || out == this) return 0;
    i32 listed = 0;
    const size_t n = objects.size();   // out may be a child of this pool; list only what was there
    for (size_t i = 0; i < n; ++i) {
        const def_obj_t* o = objects[i];
        if (!o->based_on(class_name)) continue;
        if (!list_copy(o, out, resolve)) break;
        ++listed;
    }
    return listed;
}

i32 def_pool_t::list_to(def_pool_t* out) const
{
    if (!out || out == this) return 0;
    i32 listed = 0;
    const size_t n = objects.size();
    for (size_t i = 0; i < n; ++i) {
        if (!list_copy(objects[i], out, true)) break;
        ++listed;
    }
    return listed;
}

namespace {

// The external definition files being read on this thread, outermost first, by the normal form
// of their paths: a file met again while it is being read includes itself, however its path is
// spelled, and reading it again would never end.
constexpr i32 max_extdefs_nesting = 16;
thread_local char extdefs_reading[max_extdefs_nesting][vfs_path_size];
thread_local i32 extdefs_depth = 0;

}  // namespace

bool def_pool_t::add_extdefs(const char* path)
{
    if (!path || !*path) return false;
    if (extdefs_depth == max_extdefs_nesting) {
        engine_error("[def_pool_t] cannot read external definitions %s (nested deeper than %d files)", path,
                     max_extdefs_nesting);
        return false;
    }
    char* normal = extdefs_reading[extdefs_depth];
    if (vfs_path_normalise(path, normal) != 0) {
        engine_error("[def_pool_t] cannot read external definitions %s (not a file path)", path);
        return false;
    }
    for (i32 i = 0; i < extdefs_depth; ++i) {
        if (std::strcmp(extdefs_reading[i], normal) != 0) continue;
        engine_error("[def_pool_t] %s includes itself through @extdefs", path);
        return false;
    }
    ++extdefs_depth;
    def_pool_t* loaded = def_pool_load(path);
    --extdefs_depth;
    if (!loaded) {
        engine_error("[def_pool_t] cannot read external definitions %s", path);
        return false;
    }
    try {
        extdefs.reserve(extdefs.size() + 1);
        extdef_paths.emplace_back(path);
    } catch (const std::bad_alloc&) {
        engine_error("[def_pool_t] cannot keep external definitions %s (out of memory)", path);
        delete loaded;
        return false;
    }
    extdefs.push_back(loaded);
    return true;
}

bool def_pool_t::read_from(const char* text, i32 length, const char* name, bool* no_memory)
{
    bool scratch = false;
    if (!no_memory) no_memory = &scratch;
    *no_memory = false;
    if (!text) {
        engine_error("[def_pool_t] %s: no text", name && *name ? name : "(text)");
        return false;
    }
    const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    tolv_vector<def_obj_t*> read;
    tolv_vector<tolv_string> paths;
    if (!def_text_parse(text, size, name, &read, &paths, no_memory)) return false;
    try {
        objects.reserve(objects.size() + read.size());
    } catch (const std::bad_alloc&) {
        *no_memory = true;
        engine_error("[def_pool_t] %s: cannot keep %zu objects (out of memory)", name && *name ? name : "(text)",
                     read.size());
        for (def_obj_t* o : read) delete o;
        return false;
    }
    for (def_obj_t* o : read) {
        o->parent = this;
        objects.push_back(o);
    }
    // A missing external definition file costs the inherited keys, not the text.
    for (const tolv_string& p : paths) add_extdefs(p.c_str());
    return true;
}

namespace {

struct vfs_sink_t : def_sink_t {
    i32 file;
    explicit vfs_sink_t(i32 f) : file(f) {}
    bool put(const char* bytes, size_t count) override
    {
        const host_api_t* host = tolv_host();
        if (!host->vfs_write) return false;
        while (count > 0) {
            const i32 chunk = count > 1u << 30 ? 1 << 30 : static_cast<i32>(count);
            const i32 wrote = host->vfs_write(file, bytes, chunk);
            if (wrote <= 0) return false;
            bytes += wrote;
            count -= static_cast<size_t>(wrote);
        }
        return true;
    }
};

struct mem_sink_t : def_sink_t {
    char* buffer;
    size_t capacity;
    size_t length = 0;   // bytes of the whole text so far
    mem_sink_t(char* b, size_t c) : buffer(b), capacity(c) {}
    bool put(const char* bytes, size_t count) override
    {
        if (buffer && length + 1 < capacity) {
            const size_t room = capacity - 1 - length;
            std::memcpy(buffer + length, bytes, count < room ? count : room);
        }
        length += count;
        return true;
    }
};

}  // namespace

bool def_pool_t::write_to(i32 file, i32 depth, i32 count) const
{
    vfs_sink_t sink(file);
    if (!def_text_write(this, &sink, depth, count)) {
        engine_error("[def_pool_t] cannot write definitions to file %d", file);
        return false;
    }
    return true;
}

i32 def_pool_t::write_to_mem(char* buffer, i32 capacity, i32 depth, i32 count) const
{
    const size_t cap = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    mem_sink_t sink(buffer, cap);
    def_text_write(this, &sink, depth, count);
    if (buffer && cap > 0) buffer[sink.length < cap ? sink.length : cap - 1] = 0;
    return static_cast<i32>(sink.length);
}

const def_pool_t* def_pool_t::root() const
{
    const def_pool_t* p = this;
    for (i32 guard = 0; p->parent && guard < 4096; ++guard) p = p->parent;
    return p;
}

const def_obj_t* def_pool_t::resolve_base(const char* base_name) const
{
    if (!base_name) return nullptr;
    while (*base_name == '/') ++base_name;
    if (!*base_name) return nullptr;
    if (const def_obj_t* o = root()->find(base_name, -1)) return o;
    for (const def_pool_t* p = this; p; p = p->parent)
        for (const def_pool_t* e : p->extdefs)
            if (const def_obj_t* o = e->find(base_name, -1)) return o;
    return nullptr;
}
