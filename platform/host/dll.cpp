// Plug-in libraries: loaded with dlopen relative to the program's folder and offered to the
// module as a look-up by name.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace {

struct library_t {
    std::string path;      // normal form without its leading "/" and without ".so"
    void* handle;          // dlopen handle; closed at reset
    dl_module_t module;    // look-up by name over the library
};

std::vector<library_t*> libraries;
std::string binary_dir = ".";

void* find_in_library(const dl_module_t* self, const char* name)
{
    return name ? dlsym(self->context, name) : nullptr;
}

}  // namespace

void host_set_binary_dir(const char* folder)
{
    binary_dir = folder && *folder ? folder : ".";
}

// Loads "<program folder>/<path>.so" once; later calls with a path of the same normal form
// ("lib/psm", "lib/./psm", "lib//psm") give the same number. Negative when the library cannot
// be loaded.
i32 tw_dll_register(const char* asked)
{
    if (!asked || !*asked) {
        tw_error("[dll] cannot register a library without a path");
        return -1;
    }
    char normal[vfs_path_size];
    if (asked[0] == '/' || std::strstr(asked, "..") || vfs_path_normalise(asked, normal) != 0 ||
        normal[1] == '\0') {
        tw_error("[dll] refusing library path %s", asked);
        return -1;
    }
    const char* path = normal + 1;   // relative to the program's folder
    for (size_t i = 0; i < libraries.size(); ++i)
        if (libraries[i]->path == path) return static_cast<i32>(i);
    const std::string file = binary_dir + "/" + path + ".so";
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        tw_error("[dll] cannot load %s (%s)", file.c_str(), dlerror());
        return -1;
    }
    auto* lib = new library_t{path, handle, {&find_in_library, handle}};
    libraries.push_back(lib);
    return static_cast<i32>(libraries.size() - 1);
}

// Registers the library and calls its function of the given name (no arguments, no result).
i32 tw_dll_register_and_execute(const char* path, const char* entry)
{
    const i32 index = tw_dll_register(path);
    if (index < 0) return index;
    void* fn = entry ? dlsym(libraries[static_cast<size_t>(index)]->handle, entry) : nullptr;
    if (!fn) {
        tw_error("[dll] %s has no entry %s", path, entry ? entry : "(null)");
        return -1;
    }
    reinterpret_cast<void (*)()>(fn)();
    return index;
}

const dl_module_t* tw_dll_handle(i32 index)
{
    if (index < 0 || static_cast<size_t>(index) >= libraries.size()) return nullptr;
    return &libraries[static_cast<size_t>(index)]->module;
}

void host_dll_reset()
{
    for (auto it = libraries.rbegin(); it != libraries.rend(); ++it) {
        dlclose((*it)->handle);
        delete *it;
    }
    libraries.clear();
}
