// Handler of the editor's mission chooser; registered as "ui.handler.edit.select". It writes the
// file of a new mission and starts the editor on it.
#pragma once

#include "ui/toolkit/toolkit.h"

class eselecthdl_t : public basehdl_t {
public:
    eselecthdl_t();

    // Starts a new mission of a name on an area: when a file of that name exists, asks in a
    // message box whether to replace it and stops; otherwise writes the new plain file and queues
    // "edit" with its path. True only when the file was written and the editor queued; a name
    // that forms no mission path or a file that cannot be written is reported.
    bool new_mission(const char* area, const char* name);
};
