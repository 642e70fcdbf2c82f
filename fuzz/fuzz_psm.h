// Set-up of the fuzz targets whose inputs load models: the demo model set written once into a
// temporary folder mounted at "/" (/models/demo.psx, wave.psa, walk.psa), and the module's host
// table bound to the quiet host and to the model plug-in of the build.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "fuzz/fuzz_host.h"
#include "module/base/host_table.h"
#include "tools/psx_builder.h"
#include "tools/psx_demo.h"

// What the servers' targets hold of a loaded grid, whatever its input: every instance lies in the
// run of its own cell, once, so that the cells' runs hold the server's count of instances.
template <class cell_t> void fuzz_check_cells(const cell_t* cells, u32 cell_count, u32 instances)
{
    u32 total = 0;
    for (u32 c = 0; c < cell_count; ++c) {
        for (u32 k = 0; k < cells[c].count; ++k)
            if (static_cast<i64>(cells[c].first[k].cell) != static_cast<i64>(c)) __builtin_trap();
        total += cells[c].count;
    }
    if (total != instances) __builtin_trap();
}

inline void fuzz_bind_psm_with_demo_models()
{
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_bind_host();
    const std::string dir = fuzz_temp_folder("psm-fuzz");
    std::system(("mkdir -p " + dir + "/models").c_str());
    (void)psx_write_file((dir + "/models/demo.psx").c_str(), psx_demo_model());
    (void)psx_write_file((dir + "/models/wave.psa").c_str(), psx_demo_wave());
    (void)psx_write_file((dir + "/models/walk.psa").c_str(), psx_demo_walk());
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", dir.c_str(), 0, 0));
    host_set_binary_dir(TW_BIN_DIR);
    static host_api_t table;
    host_api_bind(&table, host_module(), 1, 13, nullptr, nullptr);
    host_api_bind(&table, tw_dll_handle(tw_dll_register("lib/psm")), 14, 14, nullptr, nullptr);
    // The plug-in stays loaded for the whole run and is let go at exit, while the host's list of
    // libraries still stands, so that the leak check at exit finds its record freed.
    std::atexit(host_dll_reset);
    module_set_host(&table);
}

