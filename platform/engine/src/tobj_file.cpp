// Texture object files: a definition text naming an image and the texture descriptor.
#include "tolv/tobj_file.h"

#include <cstring>

#include "def_fields.h"
#include "tolv/def_loader.h"
#include "tolv/def_pool.h"

namespace {

// A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64 and is
// refused. Zero passes as well.
bool side_ok(u32 side)
{
    return side == 0 || ((side & (side - 1)) == 0 && side <= tobj_side_max);
}

}  // namespace

// On failure a non-null out is left all zero, so a caller never sees a half-read definition.
bool tobj_file_read(const def_pool_t* pool, const char* path, tobj_file_t* out)
{
    if (!out) return false;
    std::memset(out, 0, sizeof *out);
    if (!path) path = "?";
    const def_obj_t* obj = pool ? pool->find("texture", -1) : nullptr;
    if (!obj) {
        engine_error("[tobj_file_t] %s: no object \"texture\"", path);
        return false;
    }
    const def_fields_t f{obj, "tobj_file_t", path};
    bool ok = f.text("image", out->image, sizeof out->image);
    // Tested apart from the read below so that a missing descriptor gets its own message.
    if (ok && !obj->get_value("descriptor")) {
        engine_error("[tobj_file_t] %s: no descriptor", path);
        ok = false;
    }
    ok = ok && f.words("descriptor", out->descriptor, tobj_descriptor_words, 0, 0xFFFFFFFFull);
    if (ok) {
        const u32 w = out->descriptor[tobj_word_width], h = out->descriptor[tobj_word_height],
                  d = out->descriptor[tobj_word_depth];
        if (!side_ok(w) || !side_ok(h) || !side_ok(d)) {
            engine_error("[tobj_file_t] %s: size %u x %u x %u is not made of powers of two up to %u", path, w, h, d,
                         tobj_side_max);
            ok = false;
        }
    }
    // The image name or some words may already be stored when a later check fails.
    if (!ok) std::memset(out, 0, sizeof *out);
    return ok;
}

bool tobj_file_load(const char* path, tobj_file_t* out)
{
    // Cleared here too, because a failed pool load returns before tobj_file_read can do it.
    if (out) std::memset(out, 0, sizeof *out);
    def_pool_t* pool = def_pool_load(path);
    if (!pool) return false;
    const bool ok = tobj_file_read(pool, path, out);
    // The pool is owned here and is needed only while the fields are read into out.
    delete pool;
    return ok;
}
