/*
 * Starts the lessons that consist of one dialog page and opens help topics, both from menu
 * callbacks. Each lesson function passes its page runner to one shared routine, which sets the
 * overrides, shows the page and does the closing steps only when the answer is 1. The callbacks
 * generated by the macros at the end ignore that answer and do their work inside the trampoline.
 */
#include "lessons/lesson_commands.h"

#include <X11/Intrinsic.h>

#include "base/trampoline.h"
#include "gen/lesson_pages_gen.h"
#include "lessons/lesson_item.h"
#include "lessons/lesson_pages.h"
#include "lessons/lesson_run.h"
#include "x11/help.h"

namespace qv {
namespace {

using PageRunner = int32_t (*)(LessonPageRecord&);

// The bits are 1, 2 and 4, so the mask is 7 and LessonOverrides changes all three settings.
constexpr uint8_t WEB_LESSON_OVERRIDES = LESSON_FORTRANISH | LESSON_NO_RESIMPLIFY | LESSON_RECALC;

// A lesson of one page: its overrides for the page's length, then, when the user went on,
// its closing pause, and the refresh of a notebook whose display settings it changed.
int32_t OnePageLesson(PageRunner page, uint8_t overrides, bool pauseAfter) {
    // Must exist before the page runs: its destructor restores the settings on a plain return and
    // on an exception alike. With a mask of 0 it changes no setting, yet its constructor still
    // refreshes the notebook.
    LessonOverrides set(overrides);
    LessonPageRecord record;
    const int32_t result = page(record);
    if (result == 1 && pauseAfter) {
        LessonPause();
    }
    // Restores now and refreshes; the destructor then finds the work done. After any other answer
    // the destructor restores without a refresh.
    if (result == 1 && overrides != 0) {
        set.finish();
    }
    return result;
}

} // namespace

int32_t LessonR11() {
    return OnePageLesson(&RunR11Dialog, WEB_LESSON_OVERRIDES, false);
}
int32_t LessonR21() {
    return OnePageLesson(&RunR21Dialog, WEB_LESSON_OVERRIDES, false);
}
int32_t LessonR31() {
    return OnePageLesson(&RunR31Dialog, WEB_LESSON_OVERRIDES, false);
}
int32_t LessonR41() {
    return OnePageLesson(&RunR41Dialog, WEB_LESSON_OVERRIDES, false);
}
int32_t LessonR51() {
    return OnePageLesson(&RunR51Dialog, WEB_LESSON_OVERRIDES, false);
}
int32_t LessonH101() {
    return OnePageLesson(&RunH101Dialog, 0, true);
}
int32_t LessonZ71() {
    return OnePageLesson(&RunZ71Dialog, 0, false);
}

QV_LESSON_ITEM(Web0__i1, LessonR11)
QV_LESSON_ITEM(Web0__i2, LessonR21)
QV_LESSON_ITEM(Web0__i4, LessonR31)
QV_LESSON_ITEM(Web0__i5, LessonR41)
QV_LESSON_ITEM(Web0__i6, LessonR51)
QV_LESSON_ITEM(Help__i2, LessonH101)
QV_LESSON_ITEM(Help__i5, LessonZ71)

#define QV_HELP_ITEM(item, topic)                                                                  \
    void item##CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {                        \
        xTrampoline([] { xOpenHelp(topic); });                                                     \
    }

QV_HELP_ITEM(Help__i1, "userslib")
QV_HELP_ITEM(Help__i3, "checkupdate")
QV_HELP_ITEM(Help__i4, "purchaseinfo")
QV_HELP_ITEM(Web1__i1, "support")
QV_HELP_ITEM(Web1__i2, "userslib")
QV_HELP_ITEM(Web1__i3, "training")
QV_HELP_ITEM(Web1__i4, "faq")
QV_HELP_ITEM(Web2__i1, "teacher")
QV_HELP_ITEM(Web2__i2, "students")
QV_HELP_ITEM(Web2__i3, "gallery")
QV_HELP_ITEM(Web2__i4, "quicktour")
QV_HELP_ITEM(Web2__i6, "download")

} // namespace qv
