#pragma once

// The menu items that start a lesson (Examples, Web lessons, Help). An error in a lesson,
// Escape in its pause among them, is shown by the trampoline's frame after the lesson has
// put its overrides back.

#include <X11/Intrinsic.h>

#include "base/trampoline.h"

#define QV_LESSON_ITEM(item, lesson)                                                               \
    void item##CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {                        \
        xTrampoline([] { (void)lesson(); });                                                       \
    }
