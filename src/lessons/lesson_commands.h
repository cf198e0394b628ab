#pragma once

// The lessons of one page and the Help menu's help topics. Each lesson answers the result of
// its page: 1 when the user went on, 0 when the page was stopped or closed.

#include <cstdint>

namespace qv {

// The one-page lessons of the Web lessons menu; they run with Fortran-style input on,
// re-simplification off and immediate recalculation on, restored after the page.
int32_t LessonR11();
int32_t LessonR21();
int32_t LessonR31();
int32_t LessonR41();
int32_t LessonR51();
// The quick tour page, followed by a pause when the user goes on.
int32_t LessonH101();
// The page about the program on the web.
int32_t LessonZ71();

} // namespace qv
