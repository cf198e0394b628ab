/*
 * Checks that a picture record is read to its end even when, with no X display, no picture can be
 * made from it.
 */
#include "x11/picture_port.h"

#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "framework/memory_stream.h"
#include "framework/picture_record.h"
#include "framework/png_codec.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

TEST(PictureRecordWithoutDisplay, ReadsTheRecordAndMakesNoPicture) {
    // The test rests on no display being open in this process when it runs.
    ASSERT_EQ(xgGraph.xoDisplay, nullptr);
    const uint8_t rgb[3] = {1, 2, 3};
    const std::vector<uint8_t> png = oPNGEncode(rgb, 1, 1, 3, "", PngAlpha::RGB);
    oOMemoryStream out(0);
    oWritePictureRecord(out, "\n", 1, 1, png);
    // The added text shows where reading stops: the next character must be its `r`, not a
    // remainder of the record.
    const std::string text = out.takeData() + "rest";
    oIMemoryStream in(text.data(), text.size());
    int32_t code = 0;
    try {
        (void)oReadPixMapRecord(in);
    } catch (const QvError& e) {
        code = e.code;
    }
    EXPECT_EQ(code, oBadEncodingError);
    // The whole record was read: the stream stands after its end mark.
    EXPECT_EQ(in.getChar(), 'r');
}

} // namespace
} // namespace qv
