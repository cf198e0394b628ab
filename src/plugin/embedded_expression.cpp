/*
 * Shows the single expression of an embed tag inside the browser's window. NewEqView decodes the
 * tag's code, checks that the window still exists, turns the code into an item, lays it out, and
 * hands item and options to an EqView placed in that window. A reading error becomes the item to
 * show, so a message is drawn the same way as an expression. Layout has to come before the view is
 * made, because the view itself only erases its background and draws.
 */
#include "plugin/embedded_expression.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/comment_rows.h"
#include "display/draw.h"
#include "display/right_click.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/layout.h"
#include "editor/paragraph.h"
#include "editor/text_style.h"
#include "framework/colour.h"
#include "framework/measure_port.h"
#include "framework/owned.h"
#include "gen/rids.h"
#include "plugin/embed_attributes.h"
#include "plugin/expr_text_decode.h"
#include "plugin/pipe_protocol.h"
#include "x11/adopted_window.h"
#include "x11/pane.h"
#include "x11/window.h"

namespace qv {
namespace {

// The expression sits this far from the window's corner.
constexpr int32_t EXPR_INSET = 1;

// Keys are taken and ignored; the expression only shows.
class EqView final : public oEmbeddedPane {
public:
    // Takes over both pointers; neither may be null, since each paint dereferences them without a
    // check.
    EqView(OwnedItem shown, std::unique_ptr<xnEmbedOptions> taken)
        : expr(std::move(shown))
        , options(std::move(taken)) {}
    ~EqView() override = default;
    EqView(const EqView&) = delete;
    EqView& operator=(const EqView&) = delete;
    EqView(EqView&&) = delete;
    EqView& operator=(EqView&&) = delete;

    bool keyDown(int32_t /*keyCode*/) override { return true; }
    bool textInput(uint16_t /*character*/) override { return true; }
    void click(oPoint /*point*/) override {}
    // The expression view's own menu (its About item).
    void rightClick(oPoint point) override {
        SetCurPort(this);
        (void)seam<ContextMenuUi>().showMenu(rid_WendrakeCtxMenu, point);
    }
    bool idle() override { return true; }
    void redraw() override { embeddedPanePrint(); }

    void embeddedPanePrint() override {
        // The zone is filled before the expression is drawn on top of it. A tag that sets no
        // colour leaves the default 194, 194, 194.
        const oColor back{options->red, options->green, options->blue, 255};
        setColors(nullptr, &back);
        eraseZone({0, 0, width, height, 0, 0});
        const DrawStateSaver saved;
        drawAt(*expr, *this, 0, 0, 0, 0, EXPR_INSET, EXPR_INSET);
    }

private:
    OwnedItem expr;
    std::unique_ptr<xnEmbedOptions> options;
};

// The message of an error as a line of text as wide as the window.
OwnedItem errorLine(int32_t code, int32_t width) {
    // A window 400 pixels wide gives a line of 300 points; a width of 1 or less gives 1 point
    // instead of 0.
    auto line = oMake<eDxString>(0, nullptr);
    // The window is in pixels, the line in points: 96 pixels to 72 points.
    line->width = std::max(1, width * 3 / 4);
    (void)TextToItems(line.get(), xErrorMessageText(code), tsUnchangedStyle(), 0);
    return line;
}

// Returns the expression, or a message line both when the reader gives null and when it throws, so
// the caller can dereference the result without a check.
OwnedItem readExpression(const std::string& code, int32_t width) {
    try {
        const ErrorFrame frame;
        OwnedItem item = etReadExprCodeBuffer(code.data(), code.size());
        if (item != nullptr) {
            return item;
        }
        return errorLine(oBadEncodingError, width);
    } catch (const QvError& error) {
        return errorLine(error.code, width);
    }
}

} // namespace

oWindow* NewEqView(const xnWindowInfo& window, std::unique_ptr<xnEmbedOptions>& options) {
    // Both null returns leave `options` with the caller, and they come before the window check, so
    // a tag without usable code gives null even when its window has gone.
    if (options == nullptr || !options->exprcode.has_value()) {
        return nullptr;
    }
    const std::optional<std::string> code = xnDecodeExprText(*options->exprcode);
    if (!code) {
        return nullptr;
    }
    if (!xWindowAlive(static_cast<uint32_t>(window.hndWindow))) {
        xThrowError(xOutOfServerMemoryError);
    }
    OwnedItem expr = readExpression(*code, window.width);
    {
        const DrawStateSaver saved;
        const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION_POINTS, false);
        eInvalidateTree(*expr);
        eLayoutIn(*expr, *port, 0, 0, 0, 0);
    }
    // The code has been read into `expr`, so its text is dropped; the view still needs the
    // colours. The move on the next line leaves the caller's pointer null.
    options->exprcode.reset();
    auto view = oMake<EqView>(std::move(expr), std::move(options));
    const oZone bounds{0, 0, std::max(window.width, 1), std::max(window.height, 1), 0, 0};
    oWindow* made = nullptr;
    {
        // `view` is still owned here while the window is made, so an exception from newWindow
        // frees it.
        const AdoptedWindowScope into(static_cast<uint32_t>(window.hndWindow));
        made = oPane::newWindow(view.get(), "", &bounds, oEmbeddedWin);
    }
    (void)view.release();
    // Sizes the pane to the window and lets exposures draw it.
    made->windowReady();
    made->invalidate(nullptr);
    return made;
}

} // namespace qv
