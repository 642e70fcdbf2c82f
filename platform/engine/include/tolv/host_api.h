// The host's function table: one typed pointer per host function, generated from host_fns.inc.
// The game module and the engine library each fill one table by name when they are bound.
#pragma once

#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/dl_module.h"
#include "tolv/gfx_types.h"
#include "tolv/inp_types.h"
#include "tolv/net_types.h"
#include "tolv/psm_types.h"
#include "tolv/r_packet.h"
#include "tolv/types.h"
#include "tolv/vfs.h"

class bmem_manager_t;
class vprocess_t;

// The owner of _snd_new for an interface sound, which belongs to no process.
constexpr intptr_t snd_no_owner = -1;

// Flag bits of _snd_new (their contract is in host_fns.inc, family 5).
constexpr i32 snd_positional = 0x1;   // heard from its place, attenuated with distance
constexpr i32 snd_music = 0x2;        // at the music volume
constexpr i32 snd_looped = 0x4;       // plays until stopped
constexpr i32 snd_streamed = 0x8;     // decoded while it plays
constexpr i32 snd_released = 0x20;    // the host deletes it once played and ended

struct host_api_t {
#define HOST_FN(family, ret, name, params) ret (*name) params;
#define HOST_FMT(family, ret, name, params, fmt) ret (*name) params __attribute__((format(printf, fmt, fmt + 1)));
#define PSM_FN(family, ret, name, params) ret (*name) params;
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
};

// One entry per bound name: where its pointer sits in host_api_t and where the name is found.
struct host_api_name_t {
    const char* name;    // the exported name, leading underscores included
    size_t offset;       // offset of the pointer in host_api_t
    i32 family;          // 1 to 13 host families, 14 the model plug-in
};

// Every name of host_api_t in binding order (413 host names, then the 93 plug-in names).
TOLV_API const host_api_name_t* host_api_names(size_t* count);

// Fills the table's pointers of one family range from a module by name. A name the module
// lacks leaves its pointer null and is passed to missing(name, user). Returns the number bound.
TOLV_API size_t host_api_bind(host_api_t* table, const dl_module_t* from, i32 first_family, i32 last_family,
                              void (*missing)(const char* name, void* user), void* user);
