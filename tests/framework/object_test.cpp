/*
 * Checks that clone duplicates a whole object as raw bytes into a new guarded block of the same
 * length. Samples are made with oMake, cloned through a base pointer and cast back, to see that
 * the class and its fields came along. Pointers inside an object are copied as they are, so
 * original and copy then share what they point to.
 */
#include "framework/object.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "framework/memory.h"
#include "framework/owned.h"

namespace qv {
namespace {

class oSample : public oObject {
public:
    oSample(int32_t number, double value, void* shared)
        : number(number)
        , value(value)
        , shared(shared) {}

    // Overridden below, so a call on the copy tells which class its dispatch pointer belongs to.
    [[nodiscard]] virtual int32_t kind() const { return 1; }

    int32_t number = 0;
    double value = 0;
    void* shared = nullptr;
};

class oDerivedSample final : public oSample {
public:
    using oSample::oSample;
    [[nodiscard]] int32_t kind() const override { return 2; }
    // Twelve characters and the NUL behind the base fields: a copy cut to the size of oSample
    // would lose them.
    char tail[13] = "trailing tex";
};

// A class whose oObject part does not start the object.
class Unrelated {
public:
    Unrelated() = default;
    virtual ~Unrelated() = default;
    // Deleted here and thereby for oMixed too; clone works on bytes and needs no copy constructor.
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
    const Owned<oSample> object = oMake<oSample>(1, 2.5, nullptr);
    EXPECT_EQ(xGuardedBlockSize(object.get()), static_cast<int32_t>(sizeof(oSample)));
}

TEST(Object, CloneIsAByteCopyOfTheWholeObject) {
    int32_t sharedBlock = 0;
    // Held as oSample but made as oDerivedSample, so the length has to follow the real class, not
    // the pointer type.
    const Owned<oSample> original = oMake<oDerivedSample>(42, -3.25, &sharedBlock);
    const Owned<oObject> copy(original->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), original.get());
    const int32_t length = xGuardedBlockSize(original.get());
    EXPECT_EQ(length, static_cast<int32_t>(sizeof(oDerivedSample)));
    EXPECT_EQ(xGuardedBlockSize(copy.get()), length);
    // The dispatch pointer came along: the copy is still the derived class. Fields are
    // compared one by one; the padding between them holds nothing defined.
    auto* sample = dynamic_cast<oDerivedSample*>(copy.get());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->kind(), 2);
    EXPECT_EQ(sample->number, 42);
    EXPECT_EQ(sample->value, -3.25);
    EXPECT_STREQ(sample->tail, "trailing tex");
    // Shallow: what the object points to is shared, not copied.
    EXPECT_EQ(sample->shared, &sharedBlock);
}

TEST(Object, CloneCopiesFromTheStartOfTheObject) {
    const Owned<oMixed> original = oMake<oMixed>();
    original->first = 5;
    original->second = 6;
    const oObject* base = original.get();
    // base points into the block, not at its start. Copying from there would miss first and run
    // past the end.
    const Owned<oObject> copy(base->clone());
    auto* mixed = dynamic_cast<oMixed*>(copy.get());
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->first, 5);
    EXPECT_EQ(mixed->second, 6);
    // Looked up from mixed, the start of the block; copy.get() is the oObject address further in.
    EXPECT_EQ(xGuardedBlockSize(mixed), static_cast<int32_t>(sizeof(oMixed)));
}

} // namespace
} // namespace qv
