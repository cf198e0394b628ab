// Encapsulated PostScript as other programs read it: the ink ghostscript measures lies
// within the bounding box the header comments declare, at every resolution pictures are
// exported at.

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/file_stream.h"
#include "framework/postscript_port.h"
#include "support/afm_folders.h"
#include "support/temp_folder.h"
#include "x11/font_table.h"

namespace qv {
namespace {

struct Box {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
};

// A "%%BoundingBox: l b r t" line.
bool readBox(const std::string& line, Box& box) {
    std::istringstream fields(line);
    std::string keyword;
    fields >> keyword >> box.left >> box.bottom >> box.right >> box.top;
    return !fields.fail() && keyword == "%%BoundingBox:";
}

// The ink box ghostscript's bbox device measures, in points.
bool measuredInk(const std::string& path, Box& box) {
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    std::array<char, 256> line{};
    bool found = false;
    while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
        found = readBox(line.data(), box) || found;
    }
    return ::pclose(pipe) == 0 && found;
}

// The box the header declares before %%EndComments.
bool declaredBox(const std::string& text, Box& box) {
    const size_t end = text.find("\n%%EndComments\n");
    const size_t at = text.find("\n%%BoundingBox: ");
    if (end == std::string::npos || at == std::string::npos || at > end) {
        return false;
    }
    return readBox(text.substr(at + 1), box);
}

TEST(EncapsulatedPostScript, InkLiesWithinTheDeclaredBox) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::TempFolder folder("qv-eps");
    xFontDesc desc;
    desc.family = "Helvetica";
    desc.size = 10;
    const int32_t font = xAddFont(desc);
    for (const int32_t resolution : {16, 67, 267}) {
        // 200 x 120 points whatever the resolution.
        const int32_t w = 200 * resolution / 16;
        const int32_t h = 120 * resolution / 16;
        const std::string path = folder.path() + "/r" + std::to_string(resolution) + ".eps";
        {
            oOFileStream out(path.c_str(), false);
            {
                auto port = oNewPostScriptPort(out, oZone{0, 0, w, h, 0, 0}, nullptr, nullptr,
                                               resolution, 0, true, 0, true);
                const int32_t unit = port->scale;
                port->frameZone(oZone{0, 0, w, h, 0, 0}, unit, nullptr, LineStyle::DASH_SOLID,
                                TransferMode::TM_COPY);
                port->drawString("x + y", font, w / 4, h / 2);
                const oZone disc{w / 2, h / 3, w / 2 + 20 * unit, h / 3 + 20 * unit, 0, 0};
                port->paintCircle(disc);
            }
            out.close();
        }
        const test::FileText text = test::readWholeFile(path);
        ASSERT_TRUE(text.ok);
        Box declared;
        ASSERT_TRUE(declaredBox(text.text, declared)) << resolution;
        EXPECT_EQ(declared.left, 0);
        EXPECT_EQ(declared.bottom, 0);
        EXPECT_EQ(declared.right, 200) << resolution;
        EXPECT_EQ(declared.top, 120) << resolution;
        Box ink;
        ASSERT_TRUE(measuredInk(path, ink)) << resolution;
        // The frame runs along the page's edges, so the ink fills the box to within a point.
        EXPECT_NEAR(ink.left, declared.left, 1) << resolution;
        EXPECT_NEAR(ink.bottom, declared.bottom, 1) << resolution;
        EXPECT_NEAR(ink.right, declared.right, 1) << resolution;
        EXPECT_NEAR(ink.top, declared.top, 1) << resolution;
    }
}

} // namespace
} // namespace qv
