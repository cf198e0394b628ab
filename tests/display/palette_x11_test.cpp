// The palette window under the test display, pressed with xdotool: every main-grid button and
// a button of every sub-palette sends its code, in both sizes; the palette takes room from
// the front window and gives it back; keys typed into it reach the notebook; a square root
// chosen from its sub-palette lands on the selection. Screenshots go to test-output/.

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "base/command_codes.h"
#include "base/string_resources.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/comment_edit.h"
#include "display/file_view.h"
#include "display/palette_window.h"
#include "editor/expr.h"
#include "editor/palette_grid.h"
#include "framework/colour.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_chars.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/app_display.h"
#include "support/command_recorder.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/pointer_actions.h"
#include "support/read_pixels.h"
#include "support/wait_bound.h"
#include "support/window_fixture.h"
#include "x11/context_help.h"
#include "x11/dialog.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::At;
using test::ClickScreen;
using test::Screenshot;
using test::Settle;
using test::Shell;
using test::WidgetCentre;

// The codes the palette's presses send to the dispatcher, which runs none of them.
class CodeRecorder final : public test::PassThroughDispatcher {
public:
    int32_t command(CommandCode code) override {
        codes.push_back(code);
        return 0;
    }
    std::vector<int32_t> codes;

private:
    ScopedSeam<CommandDispatcher> installed{*this};
};

// Events are handled until `done` holds or the bound of every wait has passed.
bool PumpUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
    while (!done() && std::chrono::steady_clock::now() < until) {
        test::pumpEvents(50);
    }
    return done();
}

// A point of the palette pane on the screen.
oPoint OnScreen(oPoint p) {
    Widget area = _palette.window->port()->drawArea();
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(xgGraph.xoDisplay, XtWindow(area), DefaultRootWindow(xgGraph.xoDisplay),
                          p.x, p.y, &x, &y, &child);
    return {x, y};
}

oPoint PaletteCentre(const oZone& z) {
    return {(z.left + z.right) / 2, (z.top + z.bottom) / 2};
}

std::string Hex(int32_t code) {
    std::ostringstream out;
    out << std::hex << code;
    return out.str();
}

oZone FrontBounds() {
    oZone z;
    _frontWindow->getBounds(&z);
    return z;
}

Widget MenuItem(const std::string& name) {
    auto* menus = static_cast<WindowMenus*>(_frontWindow->menuBar);
    Widget bar = static_cast<Widget>(menus->menuBar);
    return XtNameToWidget(bar, ("*" + name).c_str());
}

bool Checked(const std::string& name) {
    Widget item = MenuItem(name);
    return item != nullptr && XmToggleButtonGetState(item) != 0;
}

// Opens Notebook > Palette and clicks the item, as the user does.
void ChoosePaletteItem(const std::string& item) {
    for (const std::string name : {"NotebookMenu", "PalettesMenu", item.c_str()}) {
        Widget w = MenuItem(name);
        ASSERT_NE(w, nullptr) << name;
        ClickScreen(WidgetCentre(w));
    }
}

struct Button {
    int32_t code = 0;
    oZone zone;
};

// The buttons a press sends from, each once: every top-left cell but labels and
// sub-palette cells; a digit pair by its left half.
std::vector<Button> PressableButtons(const PaletteGrid& grid, oPoint origin, bool sub) {
    const PaletteMetrics m = kPaletteMetrics(_palette.kind);
    std::vector<Button> out;
    for (int32_t r = 0; r < grid.rows; ++r) {
        for (int32_t c = 0; c < grid.columns; ++c) {
            const auto b = kButtonOf(grid, r, c);
            const int32_t code = grid.at(r, c).code;
            if (!b || b->row != r || b->column != c || (code >> 8) == 0x69 || (code >> 8) == 0x68) {
                continue;
            }
            if (sub && r == grid.selectedRow && c == grid.selectedColumn) {
                continue;
            }
            oZone z{origin.x + c * m.cellWidth(),
                    origin.y + r * m.h,
                    origin.x + (c + b->columns) * m.cellWidth(),
                    origin.y + (r + b->rows) * m.h,
                    0,
                    0};
            const auto hit = kPaletteHit(
                grid, m, {PaletteCentre(z).x - origin.x, z.top - origin.y + 2 * m.gap + 1}, sub);
            if (hit) {
                // The centre of what the hit test answers for: a digit pair's left half.
                out.push_back({hit->code, hit->box});
                oZoneOffset(out.back().zone, origin.x, origin.y);
            }
        }
    }
    return out;
}

// The statement row typed last into the front notebook, or null.
MathObj LastStatementRow() {
    MathObj root = CurrentNotebook()->root;
    MathObj row = nullptr;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        if (ObjType(GetSubObj(root, i)) == OBJ_STATEMENT) {
            row = GetSubObj(root, i);
        }
    }
    return row;
}

// Types `text` with the keyboard focus in `area`.
void TypeInto(Widget area, const std::string& text) {
    XSetInputFocus(xgGraph.xoDisplay, XtWindow(area), RevertToParent, CurrentTime);
    test::pumpEvents(50);
    Shell("xdotool type --delay 40 \"" + text + "\"");
    Settle();
}

// The main-grid button that opens a sub-palette and that sub-palette's key `key`, where the
// normal palette shows them.
struct SubPaletteKey {
    oZone button;
    oZone key;
};
std::optional<SubPaletteKey> FindSubPaletteKey(int32_t opener, int32_t key) {
    const auto button = kPaletteButtonZone(_palette.main, opener);
    const PaletteGrid* sub = kSubPalette(opener);
    if (!button || sub == nullptr) {
        return std::nullopt;
    }
    const PaletteMetrics m = kPaletteMetrics(1);
    const oPoint origin = kSubPaletteOrigin(*sub, button->top / m.h, button->left / m.cellWidth());
    const auto found = kPaletteButtonZone(*sub, key, origin);
    if (!found) {
        return std::nullopt;
    }
    return SubPaletteKey{*button, *found};
}

// Waits for the palette to send a code and checks it is `expected`.
void ExpectSent(const CodeRecorder& recorder, int32_t expected, const std::string& what) {
    EXPECT_TRUE(PumpUntil([&] { return !recorder.codes.empty(); })) << "nothing from " << what;
    if (!recorder.codes.empty()) {
        EXPECT_EQ(recorder.codes.front(), expected) << what;
    }
}

class PaletteX11 : public test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        DoCommand(CMD_FILE_NEW);
        Settle();
        ASSERT_NE(_frontFileView, nullptr);
        ASSERT_NE(_frontWindow, nullptr);
        // A new notebook shows the normal palette; each test starts without it.
        ASSERT_EQ(_curSettings->paletteKind, 1);
        EXPECT_NE(_palette.window, nullptr);
        kSetPaletteSize(1);
        Settle();
        ASSERT_EQ(_palette.window, nullptr);
    }
    void TearDown() override {
        if (_curSettings != nullptr && _curSettings->paletteKind != PALETTE_NONE) {
            kSetPaletteSize(_curSettings->paletteKind);
        }
        Settle();
        WindowFixture::TearDown();
    }

    void show(int32_t kind) {
        kSetPaletteSize(kind);
        Settle();
        ASSERT_NE(_palette.window, nullptr);
        ASSERT_EQ(_palette.kind, kind);
    }

    // Presses `from` and releases on `to` in another process, so that the palette tracks
    // the pointer while this one handles the events; `picture` is taken while held.
    static void PressAndRelease(oPoint from, oPoint to, const std::string& picture = "") {
        std::string script = "xdotool mousemove " + At(from) + " mousedown 1 sleep 0.3 mousemove " +
                             At({to.x - 1, to.y}) + " sleep 0.1 mousemove " + At(to) + " sleep 0.2";
        if (!picture.empty()) {
            script += "; import -display \"$DISPLAY\" -window root " + test::OutputPath(picture);
        }
        script += "; xdotool mouseup 1; touch " + ReleasedMark();
        std::filesystem::remove(ReleasedMark());
        Shell("sh -c '" + script + "' >/dev/null 2>&1 &");
    }

    // The file the last press's script makes once it has released the button.
    static std::string ReleasedMark() {
        return test::OutputPath("palette-released-" + std::to_string(getpid()));
    }

    // Handles events until the last press's button is up and the program has handled all it
    // was sent.
    static void WaitReleased() {
        EXPECT_TRUE(PumpUntil([] { return std::filesystem::exists(ReleasedMark()); }));
        EXPECT_TRUE(test::WaitUntilIdle());
    }

    // Every main-grid button and one button of each sub-palette sends its own code.
    void expectEveryButtonSends(const std::string& size) {
        CodeRecorder recorder;
        const std::vector<Button> buttons = PressableButtons(_palette.main, {0, 0}, false);
        ASSERT_GT(buttons.size(), 60U);
        for (const Button& button : buttons) {
            recorder.codes.clear();
            Shell("xdotool mousemove " + At(OnScreen(PaletteCentre(button.zone))) + " click 1");
            ExpectSent(recorder, button.code, size + ": " + Hex(button.code));
        }
        const PaletteMetrics m = kPaletteMetrics(_palette.kind);
        int32_t opened = 0;
        int32_t tabsOnly = 0;
        for (int32_t r = 0; r < _palette.main.rows; ++r) {
            for (int32_t c = 0; c < _palette.main.columns; ++c) {
                const int32_t code = _palette.main.at(r, c).code;
                const auto b = kButtonOf(_palette.main, r, c);
                if ((code >> 8) != 0x68 || !b || b->row != r || b->column != c) {
                    continue;
                }
                const PaletteGrid* sub = kSubPalette(code);
                ASSERT_NE(sub, nullptr);
                const oPoint origin = kSubPaletteOrigin(*sub, r, c);
                const std::vector<Button> targets = PressableButtons(*sub, origin, true);
                if (code >= 0x6808 && code <= 0x680C) {
                    // A notebook without declarations: its key sets hold their kind tab only.
                    EXPECT_TRUE(targets.empty()) << std::hex << code;
                    EXPECT_EQ(sub->at(sub->selectedRow, sub->selectedColumn).code,
                              0x6A10 + (code - 0x6807));
                    ++tabsOnly;
                    continue;
                }
                ASSERT_FALSE(targets.empty()) << std::hex << code;
                // The last button, far from the cell pressed.
                const Button& target = targets.back();
                const oPoint pressed{c * m.cellWidth() + m.cellWidth() / 2, r * m.h + m.h};
                recorder.codes.clear();
                const bool picture = code == 0x6807 || code == 0x6800;
                PressAndRelease(OnScreen(pressed), OnScreen(PaletteCentre(target.zone)),
                                picture ? "palette-" + size + "-sub-" +
                                              std::to_string(code & 0xFF) + ".png"
                                        : "");
                ExpectSent(recorder, target.code, size + ", sub-palette " + Hex(code));
                Settle();
                ++opened;
            }
        }
        EXPECT_EQ(opened, 14);
        EXPECT_EQ(tabsOnly, 5);
    }
};

struct PaletteSize {
    const char* name;
    int32_t kind;
};

constexpr PaletteSize PALETTE_SIZES[] = {{"normal", 1}, {"large", 3}};

void PrintTo(const PaletteSize& size, std::ostream* out) {
    *out << size.name;
}

class PaletteSizeX11 : public PaletteX11, public ::testing::WithParamInterface<PaletteSize> {};

TEST_P(PaletteSizeX11, EveryButtonSendsItsCode) {
    const PaletteSize& size = GetParam();
    show(size.kind);
    Screenshot("palette-" + std::string(size.name) + ".png");
    expectEveryButtonSends(size.name);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaletteSizeX11, ::testing::ValuesIn(PALETTE_SIZES),
                         [](const ::testing::TestParamInfo<PaletteSize>& param) {
                             return std::string(param.param.name);
                         });

// A declared function gets a key "f(x)" in the functions' key set, which sends its number.
TEST_F(PaletteX11, ADeclaredFunctionHasAKeyThatSendsItsNumber) {
    (void)DeclareVar("f", CLASS_FUNCTION, CurrentNotebook()->root);
    show(1);
    RebuildPalettes();
    Settle();
    // The first declaration is number 0, and its key names it.
    const auto key = FindSubPaletteKey(0x680C, 0x5600);
    ASSERT_TRUE(key.has_value());
    bool isFunction = false;
    EXPECT_EQ(CopyNameFromKeyNum(0x5600, isFunction), "f");
    EXPECT_TRUE(isFunction);
    for (const int32_t other : {0x6808, 0x6809, 0x680A, 0x680B}) {
        EXPECT_FALSE(kPaletteButtonZone(*kSubPalette(other), 0x5600).has_value())
            << "only the functions' set has the key";
    }
    CodeRecorder recorder;
    PressAndRelease(OnScreen(PaletteCentre(key->button)), OnScreen(PaletteCentre(key->key)),
                    "palette-function-key-held.png");
    ExpectSent(recorder, 0x5600, "the function's key");
}

// Releasing on the selected cell of a sub-palette, where it opened, sends nothing.
TEST_F(PaletteX11, ReleaseWhereTheSubPaletteOpenedSendsNothing) {
    show(1);
    CodeRecorder recorder;
    const auto zone = kPaletteButtonZone(_palette.main, 0x680F);
    ASSERT_TRUE(zone.has_value());
    const oPoint p = OnScreen(PaletteCentre(*zone));
    PressAndRelease(p, p);
    WaitReleased();
    EXPECT_TRUE(recorder.codes.empty()) << std::hex << recorder.codes.front();
}

// The palette takes room from the front window; the same menu item again closes it and the
// window takes its room back.
TEST_F(PaletteX11, TheSameItemAgainClosesThePaletteAndGivesItsRoomBack) {
    // The notebook window starts over the place the palette takes.
    xSetWindowBounds(_frontWindow, {0, 0, 600, 500, 0, 0});
    Settle();
    const oZone before = FrontBounds();
    ChoosePaletteItem("PalettesShowPalette");
    ASSERT_NE(_palette.window, nullptr);
    const oZone palette = _palette.rect;
    const oZone during = FrontBounds();
    EXPECT_GE(during.top, palette.bottom) << "the front window moved clear of the palette";
    EXPECT_EQ(during.bottom, before.bottom);
    Screenshot("palette-room-taken.png");
    EXPECT_TRUE(Checked("PalettesShowPalette"));

    ChoosePaletteItem("PalettesShowPalette");
    EXPECT_EQ(_palette.window, nullptr);
    EXPECT_EQ(_curSettings->paletteKind, PALETTE_NONE);
    EXPECT_FALSE(Checked("PalettesShowPalette"));
    const oZone after = FrontBounds();
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom, before.bottom);
    Screenshot("palette-room-back.png");
}

// Another size replaces the palette; closing its window turns the preference off.
TEST_F(PaletteX11, AnotherSizeReplacesThePaletteAndClosingItTurnsItOff) {
    show(2);
    const int32_t normalWidth = _palette.rect.width();
    kSetPaletteSize(4);
    Settle();
    ASSERT_NE(_palette.window, nullptr);
    EXPECT_EQ(_palette.rect.width(), 2 * normalWidth);
    EXPECT_TRUE(Checked("PalettesShowSmallPalette48"));
    EXPECT_EQ(_palette.window->close(), 1);
    Settle();
    EXPECT_EQ(_palette.window, nullptr);
    EXPECT_EQ(_curSettings->paletteKind, PALETTE_NONE);
    EXPECT_FALSE(Checked("PalettesShowSmallPalette48"));
}

// Keys typed while the palette has the focus go to the front notebook.
TEST_F(PaletteX11, KeysTypedIntoThePaletteReachTheNotebook) {
    show(1);
    TypeInto(_palette.window->port()->drawArea(), "y+2");
    MathObj typed = LastStatementRow();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(test::WriteExpr(StatementExpr(typed)), "y+2");
}

// Pointing at a button answers its information text, which context help shows: every
// main-grid button has one; the sub-palette cells say what they hold, or in the second
// table's kinds how they open; a label has none and the answer holds only near the point.
TEST_F(PaletteX11, PointingAtAButtonAnswersItsInformationText) {
    show(1);
    for (const Button& button : PressableButtons(_palette.main, {0, 0}, false)) {
        const CursorAnswer answer = _palette.pane->adjustCursor(PaletteCentre(button.zone));
        EXPECT_NE(answer.helpId, 0) << std::hex << button.code;
        const char* text = xGetResString(answer.helpId);
        EXPECT_TRUE(text != nullptr && *text != '\0') << std::hex << button.code;
        EXPECT_EQ(answer.zone, button.zone) << std::hex << button.code;
    }
    const auto simplify = kPaletteButtonZone(_palette.main, 0x7001);
    ASSERT_TRUE(simplify.has_value());
    EXPECT_EQ(_palette.pane->adjustCursor(PaletteCentre(*simplify)).helpId, rid_SimpButHelpString);
    const auto greek = kPaletteButtonZone(_palette.main, 0x6800);
    ASSERT_TRUE(greek.has_value());
    EXPECT_EQ(_palette.pane->adjustCursor(PaletteCentre(*greek)).helpId, rid_LGreekPopHelpString);
    // The labels' row.
    const CursorAnswer label = _palette.pane->adjustCursor({5, 2});
    EXPECT_EQ(label.helpId, 0);
    EXPECT_EQ(label.zone, (oZone{3, 0, 7, 4, 0, 0}));

    show(2);
    const auto greek2 = kPaletteButtonZone(_palette.main, 0x6800);
    EXPECT_EQ(_palette.pane->adjustCursor(PaletteCentre(*greek2)).helpId, rid_PopupButHelpString);
    EXPECT_EQ(_palette.pane->adjustCursor(PaletteCentre(*kPaletteButtonZone(_palette.main, 0x7001)))
                  .helpId,
              rid_SimpButHelpString);

    // Context help: a click on the button shows its text instead of simplifying.
    CodeRecorder recorder;
    std::string shown;
    test::WhenShown(rid_xoContextHelpDialog, [&](Widget /*dialog*/) {
        shown = xGetItemText(rid_xoContextHelpText);
        Screenshot("palette-context-help.png");
        test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_xoContextHelpdlgItem_1_5aA1)));
    });
    xSetContextHelp(true);
    Shell("xdotool mousemove " +
          At(OnScreen(PaletteCentre(*kPaletteButtonZone(_palette.main, 0x7001)))) + " click 1");
    PumpUntil([&] { return !shown.empty(); });
    xSetContextHelp(false);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(shown, xGetResString(rid_SimpButHelpString));
    EXPECT_TRUE(recorder.codes.empty());
}

// The share of pixels of a zone of the palette that are neither black nor white.
double ColouredShare(const oZone& zone) {
    const test::ReadPixels pixels =
        test::ReadWindowPixels(XtWindow(_palette.window->port()->drawArea()), zone);
    if (pixels.empty()) {
        return -1;
    }
    const auto coloured = std::count_if(pixels.rgb.begin(), pixels.rgb.end(),
                                        [](uint32_t p) { return p != 0 && p != 0xFFFFFF; });
    return static_cast<double>(coloured) / static_cast<double>(pixels.rgb.size());
}

// On a display of few colour levels (or when asked) the palette draws its labels, frames and
// key faces in the pane's plain colours only; a true-colour display gets the button colours.
TEST_F(PaletteX11, FewColourLevelsDrawThePaletteInPlainColours) {
    for (const int32_t levels : {1, 3}) {
        const PaletteColours c = kPaletteColours(levels, false);
        EXPECT_TRUE(c.plain);
        for (const oColor& colour :
             {c.face, c.light, c.dark, c.frame, c.ink, c.labelBack, c.labelInk}) {
            EXPECT_TRUE(colour == DEFAULT_FORE_COLOR || colour == DEFAULT_BACK_COLOR) << levels;
        }
        EXPECT_EQ(c.labelBack, DEFAULT_FORE_COLOR);
        EXPECT_EQ(c.labelInk, DEFAULT_BACK_COLOR);
    }
    const PaletteColours four = kPaletteColours(4, false);
    EXPECT_FALSE(four.plain);
    EXPECT_NE(four.labelBack, DEFAULT_FORE_COLOR);
    EXPECT_EQ(four.ink, DEFAULT_FORE_COLOR);
    const PaletteColours full = kPaletteColours(255, false);
    EXPECT_NE(full.ink, DEFAULT_FORE_COLOR);
    EXPECT_TRUE(kPaletteColours(255, true).plain);

    show(1);
    // The labels' row and the key faces of the digits.
    const PaletteMetrics m = kPaletteMetrics(1);
    const oZone labels{0, 0, _palette.main.columns * m.cellWidth(), m.h, 0, 0};
    const auto digits = kPaletteButtonZone(_palette.main, 0x4900);
    ASSERT_TRUE(digits.has_value());
    EXPECT_GT(ColouredShare(labels), 0.5);
    EXPECT_GT(ColouredShare(*digits), 0.2);
    _palette.plainColours = true;
    _palette.pane->invalidate(nullptr);
    kClosePalette();
    Settle();
    Screenshot("palette-plain.png");
    EXPECT_EQ(ColouredShare(labels), 0);
    EXPECT_EQ(ColouredShare(*digits), 0);
    _palette.plainColours = false;
    _palette.pane->invalidate(nullptr);
    kClosePalette();
    Settle();
}

// The user's path: x of x+1 selected, the root button pressed and released on the square root
// of its sub-palette: the row reads sqrt(x)+1.
TEST_F(PaletteX11, ASquareRootFromItsSubPaletteLandsOnTheSelection) {
    TypeInto(_frontWindow->port()->drawArea(), "x+1");
    MathObj row = LastStatementRow();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(test::WriteExpr(StatementExpr(row)), "x+1");
    show(1);
    UnselectAll();
    SelectObj(GetSubObj(StatementExpr(row), 0), SEL_WHOLE);
    Settle();

    const auto squareRoot = FindSubPaletteKey(0x680F, 0x4304);
    ASSERT_TRUE(squareRoot.has_value());
    PressAndRelease(OnScreen(PaletteCentre(squareRoot->button)),
                    OnScreen(PaletteCentre(squareRoot->key)), "palette-square-root-held.png");
    EXPECT_TRUE(PumpUntil([&] { return test::WriteExpr(StatementExpr(row)) != "x+1"; }));
    Settle();
    Screenshot("palette-square-root-done.png");
    EXPECT_EQ(test::WriteExpr(StatementExpr(row)), "sqrt(x)+1");
}

// The same inside a comment being edited: the root chosen from the sub-palette goes into the
// comment's text where the caret is, and the comment is still the one edited.
TEST_F(PaletteX11, ASquareRootFromItsSubPaletteLandsInAComment) {
    show(1);
    XSetInputFocus(xgGraph.xoDisplay, XtWindow(_frontWindow->port()->drawArea()), RevertToParent,
                   CurrentTime);
    test::pumpEvents(50);
    Shell("xdotool key KP_Enter");
    Settle();
    MathObj root = CurrentNotebook()->root;
    ASSERT_GT(SubObjCount(root), FirstSubObjIndex(root));
    MathObj comment = GetSubObj(root, FirstSubObjIndex(root));
    ASSERT_EQ(ObjType(comment), OBJ_COMMENT);
    ASSERT_EQ(_editComment, comment);
    Shell("xdotool type --delay 40 'Side '");
    Settle();
    const eExpr* content = CommentContent(comment);
    ASSERT_NE(content, nullptr);
    const int32_t before = content->slotCount();

    const auto squareRoot = FindSubPaletteKey(0x680F, 0x4304);
    ASSERT_TRUE(squareRoot.has_value());
    PressAndRelease(OnScreen(PaletteCentre(squareRoot->button)),
                    OnScreen(PaletteCentre(squareRoot->key)), "palette-comment-root-held.png");
    EXPECT_TRUE(PumpUntil([&] {
        const eExpr* now = CommentContent(comment);
        return now != nullptr && now->slotCount() > before;
    }));
    Settle();
    Screenshot("palette-comment-root-done.png");
    EXPECT_EQ(_editComment, comment);
    content = CommentContent(comment);
    ASSERT_NE(content, nullptr);
    ASSERT_GT(content->slotCount(), before);
    EXPECT_EQ(CommentFirstLine(comment).substr(0, 5), "Side ");
    EXPECT_TRUE(content->getSlot(before)->isTemplate());
}

// Each palette item's label names the size it opens: the two "Normal" items open cells 8
// units tall, the two "Large" ones cells twice that, in a window twice as wide.
TEST_F(PaletteX11, EachPaletteItemOpensTheSizeItsLabelNames) {
    struct Item {
        const char* name;
        int32_t rid;
    };
    const std::vector<Item> items = {
        {"PalettesShowPalette", rid_PalettesShowPalette},
        {"PalettesShowSmallPalette", rid_PalettesShowSmallPalette},
        {"PalettesShowPalette48", rid_PalettesShowPalette48},
        {"PalettesShowSmallPalette48", rid_PalettesShowSmallPalette48}};
    int32_t normalWidth = 0;
    bool menuShot = false;
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        std::array<char, MENU_TEXT_SIZE> label{};
        ASSERT_EQ(xGetMenuItemText(item.rid, label.data()), 1);
        const std::string text = label.data();
        const bool saysLarge = text.find("Large") != std::string::npos;
        EXPECT_NE(saysLarge, text.find("Normal") != std::string::npos) << text;
        if (!menuShot) {
            // The four items as the open menu shows them, before the first is chosen.
            for (const char* name : {"NotebookMenu", "PalettesMenu"}) {
                Widget w = MenuItem(name);
                ASSERT_NE(w, nullptr) << name;
                ClickScreen(WidgetCentre(w));
            }
            Settle();
            Screenshot("palette-items-menu.png");
            ClickScreen(WidgetCentre(MenuItem(item.name)));
            menuShot = true;
        } else {
            ChoosePaletteItem(item.name);
        }
        ASSERT_NE(_palette.window, nullptr);
        const PaletteMetrics m = kPaletteMetrics(_palette.kind);
        EXPECT_EQ(m.h, saysLarge ? 16 : 8) << text;
        if (!saysLarge) {
            normalWidth = _palette.rect.width();
        } else {
            EXPECT_EQ(_palette.rect.width(), 2 * normalWidth) << text;
            Screenshot(std::string("palette-item-") + item.name + ".png");
        }
        ChoosePaletteItem(item.name);
        ASSERT_EQ(_palette.window, nullptr);
    }
}

} // namespace
} // namespace qv
