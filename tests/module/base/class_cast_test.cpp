// The kept cast answers as dynamic_cast does for every class it meets, in any order: a base
// reached across the class tree, the class itself, a class that is not one, and no entity.
#include "module/base/class_cast.h"

#include <gtest/gtest.h>

namespace {

struct face_t {
    virtual ~face_t() = default;
    int mark = 7;
};
struct other_face_t {
    virtual ~other_face_t() = default;
    double pad[3] = {};
};
// The face lies at a different place in each class.
struct near_t : entity_base_t, face_t {};
struct far_t : entity_base_t, other_face_t, face_t {};
struct plain_t : entity_base_t {};

TEST(class_cast_t, answers_as_dynamic_cast_whatever_class_came_before)
{
    near_t near_one, near_two;
    far_t far_one;
    plain_t plain;
    entity_base_t* const order[] = {&near_one, &far_one, &far_one, &plain, &near_two, &plain, &near_one, &far_one};
    for (entity_base_t* e : order) {
        EXPECT_EQ(class_cast<face_t>(e), dynamic_cast<face_t*>(e));
        EXPECT_EQ(class_cast<near_t>(e), dynamic_cast<near_t*>(e));
    }
    EXPECT_EQ(class_cast<face_t>(&far_one)->mark, 7);
    EXPECT_EQ(class_cast<face_t>(nullptr), nullptr);
}

}  // namespace
