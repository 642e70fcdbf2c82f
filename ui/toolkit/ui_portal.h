// UI component: a group hosting a child window; registered as "ui.comp.portal". Hosts nothing yet.
#pragma once

#include "tolv/ui_view.h"

class ui_portal_t : public ui_group_t {
public:
    ui_portal_t();
};
