#include "editor/eprophdl.h"

eprophdl_t::eprophdl_t() = default;

void eprophdl_t::on_wcreate() { basehdl_t::on_wcreate(); }

void eprophdl_t::on_wdestroy()
{
    basehdl_t::on_wdestroy();
    bound = nullptr;
    owner = nullptr;
}

void eprophdl_t::on_whide()
{
    ui_handler_t::on_whide();
    bound = nullptr;
    owner = nullptr;
}

void eprophdl_t::show_hint(const char*) {}

void eprophdl_t::bind(def_obj_t* object, c_item_t* owner_item)
{
    bound = object;
    owner = owner_item;
}
