// The host's table of functions, offered to modules by name, and the stand-ins of the functions
// the host does not implement yet (those host_implemented.h does not list).
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_implemented.h"
#include "platform/host/stand_in.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

u32 report_generation = 1;   // a reset starts a new generation: every name is reported again

}  // namespace

void host_report_unimplemented(const char* name, u32* reported)
{
    if (*reported == report_generation) return;
    *reported = report_generation;
    tw_error("unimplemented host call %s", name);
}

void host_unimplemented_reset()
{
    ++report_generation;
}

extern "C" {
#define HOST_FN(family, ret, name, params)                                    \
    STAND_IN_UNLESS(HOST_IMPLEMENTED_##name)(                                 \
        ret tw_##name params                                                  \
        {                                                                     \
            static u32 reported = 0;                                          \
            host_report_unimplemented(#name, &reported);                      \
            return static_cast<ret>(0);                                       \
        })
#define HOST_FMT(family, ret, name, params, fmt) HOST_FN(family, ret, name, params)
#define PSM_FN(family, ret, name, params)
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
}

namespace {

const host_api_t host_table = {
#define HOST_FN(family, ret, name, params) &tw_##name,
#define HOST_FMT(family, ret, name, params, fmt) &tw_##name,
#define PSM_FN(family, ret, name, params) nullptr,
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
};

std::unordered_set<std::string>& hidden_names()
{
    static std::unordered_set<std::string> names;
    return names;
}

// A host name (families 1 to 13) and where its pointer sits in the host's table.
struct host_name_t {
    const char* name;
    size_t offset;
};

// The host's names in strcmp order, made on first use: a module binds some 400 names at its
// start, each found by a binary search instead of a walk through the whole table. A name listed
// twice keeps its first place, so the first one is found, as the table's order gives it.
const std::vector<host_name_t>& sorted_host_names()
{
    static const std::vector<host_name_t> sorted = [] {
        size_t count = 0;
        const host_api_name_t* names = host_api_names(&count);
        std::vector<host_name_t> out;
        out.reserve(count);
        for (size_t i = 0; i < count; ++i)
            if (names[i].family <= 13) out.push_back({names[i].name, names[i].offset});
        std::stable_sort(out.begin(), out.end(),
                         [](const host_name_t& a, const host_name_t& b) { return std::strcmp(a.name, b.name) < 0; });
        return out;
    }();
    return sorted;
}

void* find_host_name(const dl_module_t*, const char* name)
{
    if (!name) return nullptr;
    if (!hidden_names().empty() && hidden_names().count(name)) return nullptr;
    const std::vector<host_name_t>& names = sorted_host_names();
    const auto at = std::lower_bound(names.begin(), names.end(), name,
                                     [](const host_name_t& n, const char* key) { return std::strcmp(n.name, key) < 0; });
    if (at == names.end() || std::strcmp(at->name, name) != 0) return nullptr;
    return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(&host_table) + at->offset);
}

const dl_module_t host_module_record = {&find_host_name, nullptr};

}  // namespace

const dl_module_t* host_module()
{
    return &host_module_record;
}

void host_hide_name(const char* name)
{
    if (name) hidden_names().insert(name);
    else hidden_names().clear();
}
