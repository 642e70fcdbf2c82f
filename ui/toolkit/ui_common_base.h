// The lifetime every common UI component shares: its `look` (a template index in the class's
// template set), its count among the set's initialised instances (the first loads the set, the
// last releases it) and the start of applying a template. A component derives from
// ui_common_base_t<itself, its view class, its set> and writes only its values chain
// (values_chain(), opened by look_value()) and what its template sets (apply_template()).
#pragma once

#include "tolv/evalue.h"
#include "tolv/ui_view.h"
#include "ui/toolkit/ui_template_set.h"

constexpr u32 ui_value_size = 1024;   // a component's `value`, terminator included
constexpr u32 ui_mark_look = 0x100;   // change mark: the `look` was set
constexpr u32 ui_mark_value = 0x200;  // change mark: the `value` was set

// The exposed `look` of a common component: field is where it lives, set the class's templates
// (a name is looked up there), next the record that follows.
evalue_def_t ui_common_look_value(evalue_field_fn field, ui_template_set_t& (*set)(), const evalue_def_t* next);

// A component that applies its template itself; one without (a list, a drop-down) hands its
// look to the buttons it makes, in its own handler.
template <class component>
concept ui_applies_template = requires(component& c) { c.apply_template(); };

// derived: the component; view: the toolkit class it dresses; templates: its template set;
// template_marks: the change marks that ask for the template again.
template <class derived, class view, ui_template_set_t& (*templates)(), u32 template_marks = ui_mark_look | ui_mark_value>
class ui_common_base_t : public view {
public:
    i32 look = 0;                  // template index in the set
    bool instanced = false;        // counted in the template set

    // A component that does not apply its template starts marked, so that its handler hands the
    // look on in the first frame.
    ui_common_base_t()
    {
        if constexpr (!ui_applies_template<derived>) this->value_marks |= ui_mark_look;
    }

    const evalue_def_t* get_evalue_root() const override { return derived::values_chain(); }

    // Once the view is initialised, the instance counts in the set and the template applies.
    i32 init(i32 stage) override
    {
        const i32 base = view::init(stage);
        if (base != 0 || stage != 0) return base;
        templates().count_in(&instanced);
        static_cast<derived*>(this)->init_template();
        return 0;
    }

    // A destroy without a successful init counts nothing out.
    void destroy(i32 stage) override
    {
        if (stage == 0) templates().count_out(&instanced);
        view::destroy(stage);
    }

    // The last reference goes without a destroy when the component was made and initialised but
    // never joined a window (a list's or drop-down's button whose insertion failed): it counts
    // out here, so that the set is still released with the last instance. A set read only for
    // a `look` by name, whose components never came to their init (a layout that failed half
    // built), goes as well.
    void pre_destructor() override
    {
        templates().count_out(&instanced);
        templates().release_unused();
        view::pre_destructor();
    }

    void handler() override
    {
        apply_marked();
        view::handler();
    }

    // What init does with the template; a component that reads more of it first hides this.
    void init_template()
    {
        if constexpr (ui_applies_template<derived>) static_cast<derived*>(this)->apply_template();
    }

protected:
    // The `look` record that opens the class's values chain.
    static evalue_def_t look_value(const evalue_def_t* next)
    {
        return ui_common_look_value(ev_field<&ui_common_base_t::look>, templates, next);
    }

    // Applies the template when a mark asks for it.
    void apply_marked()
    {
        if constexpr (ui_applies_template<derived>)
            if (this->value_marks & template_marks) static_cast<derived*>(this)->apply_template();
    }

    // The start of applying the template: clears the marks that asked for it; answers the set.
    const ui_template_set_t& template_start()
    {
        this->value_marks &= ~template_marks;
        return templates();
    }

    // The same, then the template's size, reported as changed(ui_changed_rect) when it gives one.
    const ui_template_set_t& template_start_sized()
    {
        const ui_template_set_t& set = template_start();
        if (ui_template_apply_size(this, set.get(look))) this->changed(ui_changed_rect);
        return set;
    }
};
