#include "framework/object.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "framework/memory.h"

namespace qv {
namespace {

class oSample : public oObject {
public:
    oSample(int32_t number, double value, void* shared)
        : number(number)
        , value(value)
        , shared(shared) {}

    [[nodiscard]] virtual int32_t kind() const { return 1; }

    int32_t number = 0;
    double value = 0;
    void* shared = nullptr;
};

class oDerivedSample final : public oSample {
public:
    using oSample::oSample;
    [[nodiscard]] int32_t kind() const override { return 2; }
    char tail[13] = "trailing tex";
};

// A class whose oObject part does not start the object.
class Unrelated {
public:
    Unrelated() = default;
    virtual ~Unrelated() = default;
    Unrelated(const Unrelated&) = delete;
    Unrelated& operator=(const Unrelated&) = delete;
    Unrelated(Unrelated&&) = delete;
    Unrelated& operator=(Unrelated&&) = delete;
    int64_t first = 11;
};

class oMixed final : public Unrelated, public oObject {
public:
    int64_t second = 22;
};

TEST(Object, LivesInAGuardedBlockOfItsSize) {
    oSample* object = new oSample(1, 2.5, nullptr);
    EXPECT_EQ(xGuardedBlockSize(object), static_cast<int32_t>(sizeof(oSample)));
    delete object;
}

TEST(Object, CloneIsAByteCopyOfTheWholeObject) {
    int32_t sharedBlock = 0;
    oSample* original = new oDerivedSample(42, -3.25, &sharedBlock);
    oObject* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    const int32_t length = xGuardedBlockSize(original);
    EXPECT_EQ(length, static_cast<int32_t>(sizeof(oDerivedSample)));
    EXPECT_EQ(xGuardedBlockSize(copy), length);
    EXPECT_EQ(std::memcmp(static_cast<const void*>(copy), static_cast<const void*>(original),
                          static_cast<size_t>(length)),
              0);
    // The dispatch pointer came along: the copy is still the derived class.
    auto* sample = dynamic_cast<oSample*>(copy);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->kind(), 2);
    EXPECT_EQ(sample->number, 42);
    // Shallow: what the object points to is shared, not copied.
    EXPECT_EQ(sample->shared, &sharedBlock);
    delete copy;
    delete original;
}

TEST(Object, CloneCopiesFromTheStartOfTheObject) {
    oMixed* original = new oMixed;
    original->first = 5;
    original->second = 6;
    oObject* base = original;
    oObject* copy = base->clone();
    auto* mixed = dynamic_cast<oMixed*>(copy);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->first, 5);
    EXPECT_EQ(mixed->second, 6);
    EXPECT_EQ(xGuardedBlockSize(mixed), static_cast<int32_t>(sizeof(oMixed)));
    delete mixed;
    delete original;
}

} // namespace
} // namespace qv
