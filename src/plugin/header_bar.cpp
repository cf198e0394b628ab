/*
 * Draws a row of buttons between two pictures and runs the command of the one clicked. Drawing
 * measures labels and pictures, has the buttons laid out and keeps the measurements in a cache
 * shared by the bars; a click is tested against that cache, so a draw has to come first. The press
 * is followed until release, and a release inside the target makes the bar's notebook current
 * before the command runs.
 */
#include "plugin/header_bar.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/error_codes.h"
#include "base/string_resources.h"
#include "display/file_view.h"
#include "framework/colour.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "plugin/file_page.h"
#include "plugin/help_pages.h"
#include "plugin/input_math_dialog.h"
#include "x11/alert.h"
#include "x11/font_table.h"
#include "x11/help.h"
#include "x11/language.h"
#include "x11/native_port.h"

namespace qv {
namespace {

// The order is the button number used throughout: COLOURS, the widths and zones of a draw, and the
// cases of HeaderBarAction must keep the same order.
constexpr std::array<int32_t, HEADER_BAR_BUTTONS> LABELS{rid_InputMathUCString, rid_HelpUCString,
                                                         rid_FileUCString, rid_LanguageUCString};
constexpr std::array<oColor, HEADER_BAR_BUTTONS> COLOURS{
    oColor{124, 47, 26, 255}, oColor{100, 118, 131, 255}, oColor{171, 173, 111, 255},
    oColor{191, 191, 191, 255}};
constexpr oColor WHITE{255, 255, 255, 255};
constexpr oColor BLACK{0, 0, 0, 255};
// Buttons are never lower than this, whatever the label font measures.
constexpr int32_t MIN_BUTTON_HEIGHT = 11;
// The label font: the small sans-serif face of the same size.
constexpr int32_t LABEL_SIZE = 8;
constexpr int32_t LABEL_INSET = 10;

int32_t labelFont() {
    return xFontIndexFor("Helvetica", LABEL_SIZE, 0);
}

std::string_view label(size_t i) {
    const char* text = xGetResString(LABELS[i]);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// Measured once from the first label and then kept for every bar.
int32_t labelHeight(HeaderBar& bar, int32_t font) {
    HeaderBarCache& cache = xHeaderBarCache();
    // Zero stands for "not measured yet", which click also relies on to see whether a draw has
    // happened.
    if (cache.labelHeight == 0) {
        oZone box;
        (void)bar.measureString(label(0), font, box);
        cache.labelHeight = box.bottom - box.top;
    }
    return cache.labelHeight;
}

struct Pictures {
    int32_t left = 0;
    int32_t right = 0;
    int32_t height = 0;
};

Pictures measurePictures() {
    Pictures sizes;
    int32_t leftHeight = 0;
    int32_t rightHeight = 0;
    (void)xGetImageResSize(rid_HeaderBarLeft2OEImage, &sizes.left, &leftHeight);
    (void)xGetImageResSize(rid_HeaderBarRight2OEImage, &sizes.right, &rightHeight);
    // The left picture's height serves for both pictures. Sizes start at 0, so a lookup that
    // writes nothing leaves a picture without extent.
    sizes.height = leftHeight;
    return sizes;
}

} // namespace

void HeaderBar::attachTo(oPane* window, oPane* view, const oZone& zone) {
    // The bar hangs in the window, but `owner` is the view beside it; click needs it to find the
    // notebook its commands act on.
    owner = view;
    attach(window, zone, {0, 0});
    // The bar keeps its height and follows the window's width.
    attachments = static_cast<uint8_t>((attachments & ~ATTACH_EDGES) | ATTACH_RIGHT);
}

void HeaderBarDraw(HeaderBar& bar) {
    const int32_t font = labelFont();
    const Pictures pictures = measurePictures();
    std::array<int32_t, HEADER_BAR_BUTTONS> widths{};
    for (size_t i = 0; i < HEADER_BAR_BUTTONS; ++i) {
        widths[i] = bar.stringWidth(label(i), font);
    }
    const int32_t textHeight = labelHeight(bar, font);
    const int32_t buttonHeight = std::max(textHeight + 1, MIN_BUTTON_HEIGHT);
    // Copies go to the layout, so the measured widths in `pictures` stay as they are for drawing.
    int32_t left = pictures.left;
    int32_t right = pictures.right;
    std::array<oZone, HEADER_BAR_BUTTONS> zones{};
    HeaderBarLayout(xHeaderBarCache(), bar.bounds, left, right, buttonHeight, zones, &widths);

    bar.drawImage(rid_HeaderBarLeft2OEImage,
                  {bar.bounds.left, bar.bounds.top, bar.bounds.left + pictures.left,
                   bar.bounds.top + pictures.height, 0, 0},
                  nullptr, nullptr, TransferMode::TM_COPY);
    // With a picture 60 wide and the last button ending at 300, a bar ending at 800 puts the
    // picture at 740; one ending at 320 puts it at 301, where it runs past the edge.
    if (right > 0) {
        // The picture keeps its own width; it moves right rather than cover a button.
        const int32_t x =
            std::max(bar.bounds.right - pictures.right, zones[HEADER_BAR_BUTTONS - 1].right + 1);
        bar.drawImage(
            rid_HeaderBarRight2OEImage,
            {x, bar.bounds.top, x + pictures.right, bar.bounds.top + pictures.height, 0, 0},
            nullptr, nullptr, TransferMode::TM_COPY);
    }
    // Black behind the buttons: the frames between them.
    bar.setColors(&WHITE, &BLACK);
    // The strip reaches one pixel beyond the first and last button. It must be filled before the
    // buttons, whose colours then cover all but the gaps.
    bar.eraseZone({zones[0].left - 1, bar.bounds.top, zones[HEADER_BAR_BUTTONS - 1].right + 1,
                   bar.bounds.top + buttonHeight, 0, 0});
    for (size_t i = 0; i < HEADER_BAR_BUTTONS; ++i) {
        bar.setColors(&WHITE, &COLOURS[i]);
        bar.eraseZone(zones[i]);
        // Centres the text box in the button: for a zone from 0 to 15 and a text height of 14 the
        // baseline is 29 / 2 = 14.
        const int32_t baseline = (zones[i].top + zones[i].bottom + textHeight) / 2;
        bar.drawDeluxeString(label(i), font, zones[i].left + LABEL_INSET, baseline, &WHITE,
                             TransferMode::TM_COPY);
    }
    bar.setColors(&BLACK, &WHITE);
}

void HeaderBar::redraw() {
    clipToZone(nullptr);
    HeaderBarDraw(*this);
}

void HeaderBar::embeddedPanePrint() {
    HeaderBarDraw(*this);
}

void HeaderBar::click(oPoint point) {
    const Pictures pictures = measurePictures();
    HeaderBarCache& cache = xHeaderBarCache();
    if (cache.labelHeight == 0) {
        // A click before the first draw: measure as the draw would.
        HeaderBarDraw(*this);
    }
    const HeaderBarTarget target =
        HeaderBarHit(cache, bounds, pictures.left, pictures.right, pictures.height, point);
    clipToZone(nullptr);
    if (target.index < 0) {
        return;
    }
    // Shown pressed exactly while the pointer is inside.
    bool pressed = true;
    // Inverting twice restores the picture, so each inversion must be matched by a second one
    // before the click is done.
    invertZone(target.zone);
    const auto follow = [this, &pressed, &target](oPoint p) {
        // Inverts only when the pointer crosses the edge of the zone; moves that stay on one side
        // change nothing.
        if (oPtInZone(target.zone, p) != pressed) {
            pressed = !pressed;
            invertZone(target.zone);
        }
    };
    // The release point is followed like a move, then a target still shown pressed is inverted
    // back. The bar therefore ends up normal either way, and 1 means the release was inside.
    const int32_t released = trackDrag(follow, [&follow, &pressed, &target, this](oPoint p) {
        follow(p);
        if (pressed) {
            invertZone(target.zone);
        }
        return pressed ? 1 : 0;
    });
    if (released == 1) {
        // The buttons act on the notebook of this page's view, as a click into it would.
        if (auto* view = dynamic_cast<FileView*>(owner)) {
            // HeaderBarAction receives only an index, so the right notebook must be current before
            // it is called. One that is current already is not activated again.
            if (CurrentNotebook() != view->notebook) {
                view->notebook->activate(view);
            }
            _frontFileView = view;
        }
        HeaderBarAction(target.index);
    }
}

void HeaderBarAction(int32_t index) {
    switch (index) {
    case 0:
        // The input dialog needs a selection; without one an alert is shown and the dialog stays
        // closed.
        if (SelectionEmpty()) {
            (void)xErrorAlert(NeedToSelectFirstError);
            break;
        }
        (void)RunQVPInputMathDialog(nullptr);
        break;
    case 1:
        (void)RunQVPHelpDialog(nullptr);
        break;
    case 2:
        (void)RunQVPFileDialog(nullptr);
        break;
    case 3:
        xChangeLanguage();
        break;
    // Not a button but a picture of the bar, so it has its own index outside the label order.
    case HEADER_BAR_PICTURE:
        xOpenHelp("download");
        break;
    default:
        break;
    }
}

} // namespace qv
