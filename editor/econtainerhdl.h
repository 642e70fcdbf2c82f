// The container dialog: the name and the kind of one "container" record of the mission;
// registered as "ui.handler.edit.container_prop" (window "container_props", "/ui/econtainer.esc").
#pragma once

#include "editor/eambienthdl.h"

// Shows and handles as the ambient animal dialog does; its kinds are the root objects of
// "/defs/containers.def", shown by their "name".
class econtainerhdl_t : public eambienthdl_t {
public:
    econtainerhdl_t();

    // Lists the container kinds, the file held from the cache only while the list fills.
    void on_wcreate() override;
};
