// The picture cache with real off-screen pictures.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "display/pix_hash.h"
#include "framework/pixel_format.h"
#include "support/x_display.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

std::unique_ptr<oPixMap> Picture() {
    return xNewPixMap(oZone{0, 0, 4, 4, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
}

// Keys are only compared, never followed: handle values that share a slot.
std::vector<MathObj> CollidingKeys(size_t count) {
    std::vector<MathObj> keys;
    const size_t slot = PixHashIndex(0x10000);
    for (uintptr_t a = 0x10000; keys.size() < count; a += 16) {
        if (PixHashIndex(a) == slot) {
            keys.push_back(reinterpret_cast<MathObj>(a));
        }
    }
    return keys;
}

class PixHashX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::openTestDisplay()) << "no X display";
        PixHashFlush();
    }
    void TearDown() override { PixHashFlush(); }
};

TEST_F(PixHashX11, SixCollidingKeysEvictTheLeastRecentlyUsed) {
    const std::vector<MathObj> keys = CollidingKeys(6);
    for (size_t i = 0; i < 5; ++i) {
        PixHashPut(keys[i], Picture());
    }
    EXPECT_EQ(PixHashCount(), 5U);
    // Key 0 was stored first, but a lookup makes it recent again: key 1 is now the least
    // recently used of the five probed slots.
    for (const size_t i : {0, 2, 3, 4}) {
        (void)PixHashGet(keys[i]);
    }
    PixHashPut(keys[5], Picture());
    EXPECT_EQ(PixHashGet(keys[1]), nullptr);
    for (const size_t i : {0, 2, 3, 4, 5}) {
        EXPECT_NE(PixHashGet(keys[i]), nullptr) << i;
    }
    EXPECT_EQ(PixHashCount(), 5U);
}

TEST_F(PixHashX11, TakeHandsThePictureOverAndForgetDeletesIt) {
    const std::vector<MathObj> keys = CollidingKeys(2);
    PixHashPut(keys[0], Picture());
    PixHashPut(keys[1], Picture());
    std::unique_ptr<oPixMap> taken = PixHashTake(keys[0]);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(PixHashGet(keys[0]), nullptr);
    PixHashForget(keys[1]);
    EXPECT_EQ(PixHashGet(keys[1]), nullptr);
    EXPECT_EQ(PixHashCount(), 0U);
    // Storing again for the same key replaces the picture in its slot.
    PixHashPut(keys[0], std::move(taken));
    PixHashPut(keys[0], Picture());
    EXPECT_EQ(PixHashCount(), 1U);
}

} // namespace
} // namespace qv
