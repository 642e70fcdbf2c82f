// A host with the model plug-in bound, the demo model set in /models and the .pba loader
// registered: parse() writes a text as /models/t.pba and loads it.
#pragma once

#include <string>

#include "testkit/testkit.h"
#include "render/render_internal.h"
#include "tests/support/psm_host.h"

class pba_fixture_t : public host_fixture_t {
protected:
    i32 loader = 0;
    c_item_t* item = nullptr;              // the last parsed file (one reference)

    void SetUp() override
    {
        host_fixture_t::SetUp();
        psm_bind_host_for_tests();
        write_file("/models/demo.psx", psm_bytes(psx_demo_model()));
        write_file("/models/wave.psa", psm_bytes(psx_demo_wave()));
        write_file("/models/walk.psa", psm_bytes(psx_demo_walk()));
        loader = pba_register_loader();
    }
    void TearDown() override
    {
        drop();
        pba_unregister_loader(loader);
        host_fixture_t::TearDown();
    }
    void drop()
    {
        if (item) host->ci_dec_refs(item);
        item = nullptr;
    }
    // Parses a text; the record or null.
    pba_info_t* parse(const std::string& text, const char* path = "/models/t.pba")
    {
        drop();
        write_file(path, text);
        item = host->mm_map(path, 0);
        return item ? static_cast<pba_info_t*>(item->data) : nullptr;
    }
};

// A minimal valid file around a body: header, the given meta and animations, then the rest.
inline std::string pba_text(const std::string& meta, const std::string& rest,
                            const std::string& anims = "\"wave\" : \"wave.psa\" \"walk\" : \"/models/walk.psa\"")
{
    return "\"deer\" : \"demo.psx\" {\n" + meta + "\nanimations { " + anims + " }\n" + rest + "\n}\n";
}
