// Escape typed while a large notebook is read stops the read. The window of the notebook is
// made before its rows are read, and the events of making it wait in the queue meanwhile: the
// abort poll must find the key behind them, without walking them on every poll.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "dispatch/modules.h"
#include "display/file_view.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "x11/press_watch.h"

namespace qv {
namespace {

constexpr int32_t ROWS = 20'000;

std::string LargeNotebook() {
    std::string text = "~v356 200\n~w40 40 600 700 0 0 0 0 ";
    for (int32_t i = 1; i <= ROWS; ++i) {
        const std::string n = std::to_string(i);
        text += "~A(x+" + n + "=" + n + "*y)~p0\n0 ";
    }
    return text + "~e\n";
}

class EscapeWhileReading : public test::WindowFixture {
protected:
    test::TempFolder folder{"qv-escape"};
};

// As from File > Open: a notebook window has the focus, and Escape is pressed in it as the
// new window's rows are read (that window shows only once they are).
TEST_F(EscapeWhileReading, EscapeStopsTheReadOfALargeNotebook) {
    folder.writeFile("small.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    folder.writeFile("large.pld", LargeNotebook());
    const std::string small = folder.path() + "/small.pld";
    const std::string large = folder.path() + "/large.pld";
    test::AlertLog alerts;
    ASSERT_NE(OpenNotebookFile(small, false), nullptr);
    test::pumpEvents(200);
    ASSERT_EQ(std::system("timeout 20 xdotool search --sync --onlyvisible --name small.pld "
                          "windowfocus --sync >/dev/null 2>&1"),
              0);
    test::pumpEvents(100);
    // Escape pressed as the large notebook is opened: it reaches the program's connection
    // before the new window is made, and waits behind the events of making it until the
    // reader's abort poll looks. (The read itself takes a fraction of a second now, too short
    // to aim a key at from another process.)
    ASSERT_EQ(std::system("timeout 20 xdotool key Escape >/dev/null 2>&1"), 0);
    const uint64_t walks = PressQueueWalks();
    FileView* view = FileViewOf(OpenNotebookFile(large, false));
    // The read stopped: no window is left of it, and the user is told why.
    EXPECT_EQ(view, nullptr);
    for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
        EXPECT_NE(v->fileRef, large);
    }
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_NE(alerts.entries()[0].text.find("Escape"), std::string::npos);
    // The queue was walked only for the presses that came, not on every poll.
    EXPECT_LE(PressQueueWalks() - walks, 4U);
}

} // namespace
} // namespace qv
