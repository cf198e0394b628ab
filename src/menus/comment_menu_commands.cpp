// The Edit menu's comment colour, background and style items, and the Insert menu's items
// that build editor structures inside comments.

#include <X11/Intrinsic.h>

#include "base/trampoline.h"
#include "dispatch/dispatch.h"
#include "display/comment_styles.h"
#include "menus/menu_send.h"

namespace qv {

namespace {

void TextColour(Widget w, int32_t item) {
    MenuAct(w, [item] {
        if (const MenuColour* c = CommentMenuColour(item)) {
            SetCommentColor(c->red, c->green, c->blue);
        }
    });
}

void Background(Widget w, int32_t item) {
    MenuAct(w, [item] {
        if (const MenuColour* c = CommentMenuColour(item)) {
            SetCommentBackground(c->red, c->green, c->blue);
        }
    });
}

void Style(Widget w, int32_t n) {
    MenuAct(w, [n] { SetCommentStyle(n); });
}

} // namespace

// NOLINTBEGIN(readability-identifier-naming): the interface file names the callbacks
#define QV_COMMENT_COLOUR(n)                                                                       \
    void CommentColor__i##n##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {              \
        TextColour(w, n);                                                                          \
    }                                                                                              \
    void CommentBGColor__i##n##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {            \
        Background(w, n);                                                                          \
    }
QV_COMMENT_COLOUR(1)
QV_COMMENT_COLOUR(2)
QV_COMMENT_COLOUR(3)
QV_COMMENT_COLOUR(4)
QV_COMMENT_COLOUR(6)
QV_COMMENT_COLOUR(7)
QV_COMMENT_COLOUR(8)
QV_COMMENT_COLOUR(9)
QV_COMMENT_COLOUR(10)
QV_COMMENT_COLOUR(11)
QV_COMMENT_COLOUR(12)
QV_COMMENT_COLOUR(13)
QV_COMMENT_COLOUR(14)
QV_COMMENT_COLOUR(16)
QV_COMMENT_COLOUR(17)
#undef QV_COMMENT_COLOUR

// Item 19 of both colour menus opens the colour picker.
void CommentColor__i19CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {
    MenuAct(w, [] { ChooseCommentColor(); });
}
void CommentBGColor__i19CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {
    MenuAct(w, [] { ChooseCommentBackground(); });
}

#define QV_COMMENT_STYLE(item, n)                                                                  \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        Style(w, n);                                                                               \
    }
QV_COMMENT_STYLE(CommentStyle__i1, 3)
QV_COMMENT_STYLE(CommentStyle__i3, 4)
QV_COMMENT_STYLE(CommentStyle__i4, 5)
QV_COMMENT_STYLE(CommentStyle__i5, 12)
#undef QV_COMMENT_STYLE

#define QV_EDITOR_CODE(item, code)                                                                 \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        MenuSend(w, code);                                                                         \
    }
QV_EDITOR_CODE(EditCommentFont, 0x6400)
QV_EDITOR_CODE(IInsFence__i2, 0x4007)
QV_EDITOR_CODE(IInsFence__i3, 0x4002)
QV_EDITOR_CODE(IInsFence__i6, 0x4005)
QV_EDITOR_CODE(IInsFence__i7, 0x4006)
QV_EDITOR_CODE(IInsFence__i8, 0x400A)
QV_EDITOR_CODE(IComments__i1, 0x4205)
QV_EDITOR_CODE(IComments__i4, 0x4601)
QV_EDITOR_CODE(IComments__i5, 0x4602)
QV_EDITOR_CODE(IComments__i6, 0x4610)
// Numbers the matrix cell at the selection, in a comment or in the notebook.
QV_EDITOR_CODE(IMatrix__i22, 0x5401)
#undef QV_EDITOR_CODE
// NOLINTEND(readability-identifier-naming)

} // namespace qv
