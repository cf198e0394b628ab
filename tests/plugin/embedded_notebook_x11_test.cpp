// The notebook view of an embed tag inside a window standing in for the browser's: the
// stored window record scrolls the view where the author left it, and "noscrollbars" takes
// the scroll bars off. Screenshots go to test-output/.

#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "display/file_view.h"
#include "framework/owned.h"
#include "plugin/embedded_notebook.h"
#include "plugin/pipe_protocol.h"
#include "support/assertion_expectations.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_fixture.h"
#include "x11/graphics.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

constexpr int32_t HOST_WIDTH = 420;
constexpr int32_t HOST_HEIGHT = 300;
const std::string DEMO_NOTEBOOK = test::SourceFolder() + "/tests/fixtures/notebooks/demo.pld";

class EmbeddedNotebookX11 : public test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        Display* d = xgGraph.xoDisplay;
        ASSERT_NE(d, nullptr);
        host = XCreateSimpleWindow(d, xgGraph.rootWindow, 0, 0, HOST_WIDTH, HOST_HEIGHT, 0, 0,
                                   WhitePixel(d, DefaultScreen(d)));
        XMapWindow(d, host);
        XSync(d, False);
    }
    void TearDown() override {
        if (window != nullptr) {
            window->deactivate();
            oDestroy(window);
            window = nullptr;
        }
        if (host != 0) {
            XDestroyWindow(xgGraph.xoDisplay, host);
            XSync(xgGraph.xoDisplay, False);
        }
        WindowFixture::TearDown();
    }

public:
    EmbeddedNotebookX11() = default;
    ~EmbeddedNotebookX11() override = default;
    EmbeddedNotebookX11(const EmbeddedNotebookX11&) = delete;
    EmbeddedNotebookX11& operator=(const EmbeddedNotebookX11&) = delete;
    EmbeddedNotebookX11(EmbeddedNotebookX11&&) = delete;
    EmbeddedNotebookX11& operator=(EmbeddedNotebookX11&&) = delete;

protected:
    // The demo notebook with its window record's scroll fields replaced by `scroll`
    // ("vScroll vRange hScroll hRange"), written to the folder.
    std::string demoWith(const std::string& scroll) {
        std::string text = test::readWholeFile(DEMO_NOTEBOOK).text;
        const std::string record = "~w143 5 289 549 0 0 0 0 ";
        const size_t at = text.find(record);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, record.size(), "~w143 5 289 549 " + scroll + " ");
        folder.writeFile("stored.pld", text);
        return folder.path() + "/stored.pld";
    }
    // Shows the download in the host window and lets it settle.
    FileView* show(const std::string& path, bool scrollBars) {
        const xnWindowInfo info{static_cast<int32_t>(host), 0, 0, HOST_WIDTH, HOST_HEIGHT};
        // Opening asks the window for the focus, which a window in a browser's page refuses.
        test::expectAssertion("oEmbeddedWindow::focus");
        window = NewEmbeddedView(info, path, /*headerBar=*/true, scrollBars);
        test::Settle();
        return window != nullptr ? dynamic_cast<FileView*>(window->content) : nullptr;
    }
    [[nodiscard]] InternalScrollWindowPort* port() const {
        return window != nullptr ? dynamic_cast<InternalScrollWindowPort*>(window->nativePort)
                                 : nullptr;
    }

    test::TempFolder folder{"qv-embedded-notebook"};
    Window host = 0;
    oWindow* window = nullptr;
};

TEST_F(EmbeddedNotebookX11, TheStoredWindowRecordScrollsTheViewWhereItWasLeft) {
    // Stored: a window 289 high over a panorama 2000 higher, scrolled down 120.
    FileView* view = show(demoWith("120 2000 0 0"), true);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(port(), nullptr);
    EXPECT_TRUE(port()->scrollBarsShown());
    // The panorama is the stored one scaled from the stored window to this view.
    const int32_t expected = (view->height * (289 + 2000) + 289 / 2) / 289;
    EXPECT_NEAR(view->panoramaHeight, expected, 2);
    EXPECT_EQ(port()->scrollY, 120);
    EXPECT_EQ(view->bounds.top, 120);
    test::Screenshot("embedded-notebook-stored-scroll.png");
}

TEST_F(EmbeddedNotebookX11, NoScrollBarsTakesTheBarsOffAndTheViewFillsTheWindow) {
    FileView* view = show(demoWith("120 2000 0 0"), false);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(port(), nullptr);
    EXPECT_FALSE(port()->scrollBarsShown());
    // No stored scroll without bars: the view starts at the top, as wide as the window.
    EXPECT_EQ(port()->scrollY, 0);
    EXPECT_EQ(view->width, HOST_WIDTH);
    test::Screenshot("embedded-notebook-noscrollbars.png");
}

TEST_F(EmbeddedNotebookX11, TheErrorNotebookHasNoStoredScrollAndKeepsItsBars) {
    FileView* view = show(folder.path() + "/missing.pld", true);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(port(), nullptr);
    EXPECT_TRUE(port()->scrollBarsShown());
    EXPECT_EQ(port()->scrollY, 0);
}

} // namespace
} // namespace qv
