// The name table of host_api_t and binding by name.
#include "tolv/host_api.h"

#include <cstddef>

namespace {

// Each entry of the included list expands to one row through these macros, so names and offsets
// follow the list without a second copy to maintain.
const host_api_name_t names[] = {
#define HOST_FN(family, ret, name, params) {#name, offsetof(host_api_t, name), family},
#define HOST_FMT(family, ret, name, params, fmt) {#name, offsetof(host_api_t, name), family},
#define PSM_FN(family, ret, name, params) {#name, offsetof(host_api_t, name), family},
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
};

}  // namespace

const host_api_name_t* host_api_names(size_t* count)
{
    *count = sizeof names / sizeof names[0];
    return names;
}

// Both family bounds are inclusive. A name that is not found has its table entry set to null, so a
// null from clears the whole range and reports each name in it; entries of other families keep
// their values.
size_t host_api_bind(host_api_t* table, const dl_module_t* from, i32 first_family, i32 last_family,
                     void (*missing)(const char* name, void* user), void* user)
{
    size_t bound = 0;
    for (const host_api_name_t& n : names) {
        if (n.family < first_family || n.family > last_family) continue;
        void* found = from ? from->find(from, n.name) : nullptr;
        *reinterpret_cast<void**>(reinterpret_cast<char*>(table) + n.offset) = found;
        if (found) ++bound;
        else if (missing) missing(n.name, user);
    }
    return bound;
}
