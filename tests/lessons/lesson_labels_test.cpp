// Every menu item that starts a lesson is labelled with the name of the lesson it opens: the
// item is chosen, the first page it shows is noted (and stopped), and the item's label is
// compared with that page's title in the interface texts.

#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/notebook_fixture.h"
#include "support/test_paths.h"
#include "x11/runner_seam.h"

struct _WidgetRec;

namespace qv {

using Widget = _WidgetRec*;
using XtPointer = void*;

// The interface file binds these; the generated table declares them the same way.
void EEnterA1CB(Widget, XtPointer, XtPointer);
void EEnterA2CB(Widget, XtPointer, XtPointer);
void EEnterA3CB(Widget, XtPointer, XtPointer);
void EEnterA4CB(Widget, XtPointer, XtPointer);
void ECalcB1CB(Widget, XtPointer, XtPointer);
void ECalcB2CB(Widget, XtPointer, XtPointer);
void ECalcB3CB(Widget, XtPointer, XtPointer);
void EManipC1CB(Widget, XtPointer, XtPointer);
void EManipC2CB(Widget, XtPointer, XtPointer);
void EManipC3CB(Widget, XtPointer, XtPointer);
void ESolveD1CB(Widget, XtPointer, XtPointer);
void ESolveD2CB(Widget, XtPointer, XtPointer);
void ESolveD3CB(Widget, XtPointer, XtPointer);
void EGraph2E1CB(Widget, XtPointer, XtPointer);
void EGraph2E2CB(Widget, XtPointer, XtPointer);
void EGraph2E3CB(Widget, XtPointer, XtPointer);
void EGraph3F1CB(Widget, XtPointer, XtPointer);
void EGraph3F2CB(Widget, XtPointer, XtPointer);
void EGraph3F3CB(Widget, XtPointer, XtPointer);
void EGraph3F4CB(Widget, XtPointer, XtPointer);
void G1G1CB(Widget, XtPointer, XtPointer);
void G1G2CB(Widget, XtPointer, XtPointer);
void G1G3CB(Widget, XtPointer, XtPointer);
void G1G4CB(Widget, XtPointer, XtPointer);
void G1G5CB(Widget, XtPointer, XtPointer);
void Web0__i1CB(Widget, XtPointer, XtPointer);
void Web0__i2CB(Widget, XtPointer, XtPointer);
void Web0__i4CB(Widget, XtPointer, XtPointer);
void Web0__i5CB(Widget, XtPointer, XtPointer);
void Web0__i6CB(Widget, XtPointer, XtPointer);
void Help__i2CB(Widget, XtPointer, XtPointer);
void Help__i5CB(Widget, XtPointer, XtPointer);

namespace {

using Callback = void (*)(Widget, XtPointer, XtPointer);

// Notes the first page shown and stops the lesson there.
class FirstPage final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        if (page.empty()) {
            page = runner;
        }
        return 0;
    }
    std::string page;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// The English interface texts by name, as the interface file is made from them.
std::map<std::string, std::string> InterfaceTexts() {
    std::map<std::string, std::string> texts;
    std::ifstream file(test::SourceFolder() + "/ui/texts/en.txt");
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find(" = ");
        if (equals != std::string::npos && line[0] != '#') {
            texts.emplace(line.substr(0, equals), line.substr(equals + 3));
        }
    }
    return texts;
}

// A menu label as shown: without the mnemonic's mark.
std::string Shown(std::string label) {
    std::erase(label, '&');
    return label;
}

// The lesson a page title names: "Lesson C2: Collecting Terms (1 of 4)" names "Collecting
// Terms"; a one-page lesson's title is its name.
std::string LessonName(std::string title) {
    if (title.starts_with("Lesson ")) {
        title.erase(0, title.find(": ") + 2);
    }
    const size_t count = title.rfind(" (1 of ");
    return count != std::string::npos ? title.substr(0, count) : title;
}

class LessonLabels : public test::NotebookFixture {};

TEST_F(LessonLabels, EveryLessonItemIsLabelledWithItsLesson) {
    const std::vector<std::pair<const char*, Callback>> items = {
        {"EEnterA1", &EEnterA1CB},   {"EEnterA2", &EEnterA2CB},   {"EEnterA3", &EEnterA3CB},
        {"EEnterA4", &EEnterA4CB},   {"ECalcB1", &ECalcB1CB},     {"ECalcB2", &ECalcB2CB},
        {"ECalcB3", &ECalcB3CB},     {"EManipC1", &EManipC1CB},   {"EManipC2", &EManipC2CB},
        {"EManipC3", &EManipC3CB},   {"ESolveD1", &ESolveD1CB},   {"ESolveD2", &ESolveD2CB},
        {"ESolveD3", &ESolveD3CB},   {"EGraph2E1", &EGraph2E1CB}, {"EGraph2E2", &EGraph2E2CB},
        {"EGraph2E3", &EGraph2E3CB}, {"EGraph3F1", &EGraph3F1CB}, {"EGraph3F2", &EGraph3F2CB},
        {"EGraph3F3", &EGraph3F3CB}, {"EGraph3F4", &EGraph3F4CB}, {"G1G1", &G1G1CB},
        {"G1G2", &G1G2CB},           {"G1G3", &G1G3CB},           {"G1G4", &G1G4CB},
        {"G1G5", &G1G5CB},           {"Web0__i1", &Web0__i1CB},   {"Web0__i2", &Web0__i2CB},
        {"Web0__i4", &Web0__i4CB},   {"Web0__i5", &Web0__i5CB},   {"Web0__i6", &Web0__i6CB},
        {"Help__i2", &Help__i2CB},   {"Help__i5", &Help__i5CB}};
    const std::map<std::string, std::string> texts = InterfaceTexts();
    ASSERT_FALSE(texts.empty());
    for (const auto& [item, callback] : items) {
        SCOPED_TRACE(item);
        FirstPage shown;
        callback(nullptr, nullptr, nullptr);
        // "RunC21Dialog": the page C21, whose dialog is C21Dialog.
        ASSERT_TRUE(shown.page.starts_with("Run")) << shown.page;
        const std::string dialog = shown.page.substr(3);
        const auto label = texts.find(item);
        const auto title = texts.find(dialog);
        ASSERT_NE(label, texts.end());
        ASSERT_NE(title, texts.end()) << dialog;
        EXPECT_EQ(Shown(label->second), LessonName(title->second)) << title->second;
    }
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
}

} // namespace
} // namespace qv
