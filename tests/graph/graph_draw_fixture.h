/*
 * Sets up the shared state a graph drawing test needs and undoes it afterwards. The constructor
 * fills the notebook settings, gives the font ids their pixel sizes, then installs the fonts, the
 * port and the update box, and declares the variables last. The destructor clears the globals that
 * would otherwise outlive the test.
 */
#pragma once

// The fixture of the graph drawing tests: a current notebook declaring x, y and a third name,
// on fixed metrics at 96 dots per inch, drawing to a recording port.

#include <array>
#include <cstdint>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/notebook_fonts.h"
#include "math/declarations.h"
#include "notebook/notebook.h"
#include "support/fixed_metrics.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"

namespace qv::test {

class GraphDrawFixture : public SymbolsFixture {
protected:
    static constexpr int32_t RESOLUTION = 21;
    static constexpr std::array<int32_t, 3> LEVEL_PX = {18, 13, 11};
    // Ids differ across all four families and levels, so an id identifies both.
    static constexpr LevelFonts TEXT_FONTS = {101, 102, 103};
    static constexpr LevelFonts VAR_FONTS = {111, 112, 113};
    static constexpr LevelFonts PATTERN_FONTS = {121, 122, 123};
    static constexpr LevelFonts SYMBOL_FONTS = {131, 132, 133};
    static constexpr int32_t PORT_SIZE = 2000;

    explicit GraphDrawFixture(const char* thirdName) {
        NotebookSettings& s = notebook->settings;
        s.mainSize = 14;
        s.smallSize = 10;
        s.tinySize = 9;
        s.displayDigits = 15;
        s.plainFonts = TEXT_FONTS;
        s.variableFonts = VAR_FONTS;
        s.boldFonts = PATTERN_FONTS;
        s.symbolFonts = SYMBOL_FONTS;
        for (const LevelFonts& fonts : {TEXT_FONTS, VAR_FONTS, PATTERN_FONTS, SYMBOL_FONTS}) {
            for (size_t l = 0; l < fonts.size(); ++l) {
                // Families share sizes by level: ids 102, 112, 122 and 132 all get 13 pixels.
                metrics.setSize(fonts[l], LEVEL_PX[l]);
            }
        }
        SetNotebookFonts(&s);
        SetCurPort(&port);
        // Reaches 2000 to both sides of the origin, so negative coordinates are covered too.
        _updateBox = oZone{-PORT_SIZE, -PORT_SIZE, PORT_SIZE, PORT_SIZE, 0, 0};
        for (const char* name : {"x", "y", thirdName}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
    }
    ~GraphDrawFixture() override {
        ForgetNotebookFonts(&notebook->settings);
        // The port member is destroyed after this body, so the global pointer must not keep its
        // address.
        _curPort = nullptr;
        // A printing test sets this global; left true, it would carry over into the next test.
        _printMode = false;
    }
    // A copy's destructor would clear the current port while the original still draws to it.
    GraphDrawFixture(const GraphDrawFixture&) = delete;
    GraphDrawFixture& operator=(const GraphDrawFixture&) = delete;
    GraphDrawFixture(GraphDrawFixture&&) = delete;
    GraphDrawFixture& operator=(GraphDrawFixture&&) = delete;

    FixedMetrics metrics;
    RecordingPort port{PORT_SIZE, PORT_SIZE, RESOLUTION};
};

} // namespace qv::test
