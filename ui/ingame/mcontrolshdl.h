// Handler of the controls options tab; registered as "ui.handler.options.controls". Until the tab has
// settings of its own it loads, applies and reverts nothing and is always ready to apply.
#pragma once

#include "ui/toolkit/toolkit.h"

class mcontrolshdl_t : public optionstabhdl_t {
public:
    mcontrolshdl_t();

    void revert_options() override;
    void apply_options() override;
    void load_options(i32 mode) override;
    i32 confirm_options() override;
};
