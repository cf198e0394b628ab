/*
 * Exercises the error stack through nested ErrorFrame scopes: how many may be open, which handler
 * a thrown code reaches, and what depth remains afterwards. The depth and the error parameter
 * outlive a single call, so the nesting tests expect to start at depth 0, and the parameter tests
 * clear what they set.
 */
#include "base/error_stack.h"

#include <string>

#include <gtest/gtest.h>

#include "support/assertion_expectations.h"

namespace qv {
namespace {

// Opens `remaining` nested guarded steps. A step that catches a code passes it on, as a
// step that only cleans up does; the outermost handler records what reached it.
struct Caught {
    int32_t code = 0;
    // Stays -1 when no handler ran, since 0 is a depth a handler can really see.
    int32_t depthInHandler = -1;
    int stepsRun = 0;
};

void nest(int remaining, Caught& caught, bool outermost) {
    try {
        ErrorFrame frame;
        ++caught.stepsRun;
        if (remaining > 1) {
            nest(remaining - 1, caught, /*outermost=*/false);
        }
    } catch (const QvError& e) {
        caught.code = e.code;
        caught.depthInHandler = xErrorDepth();
        // A full stack here means this step's own frame was refused, so the code goes on to the
        // step above. There unwinding has already closed a frame, the depth is one less, and the
        // code stops.
        if (!outermost && caught.depthInHandler == ERROR_STACK_FRAMES) {
            xThrowIfError(e.code);
        }
    }
}

TEST(ErrorStack, ThirtySixNestedFramesSucceed) {
    Caught caught;
    nest(ERROR_STACK_FRAMES, caught, /*outermost=*/true);
    EXPECT_EQ(caught.code, 0);
    EXPECT_EQ(caught.stepsRun, ERROR_STACK_FRAMES);
    EXPECT_EQ(xErrorDepth(), 0);
}

TEST(ErrorStack, ThirtySeventhFrameNeverStartsAndReachesTheThirtySixthStep) {
    Caught caught;
    nest(ERROR_STACK_FRAMES + 1, caught, /*outermost=*/true);
    // The refused frame throws before its step is counted, so one call more than the limit still
    // gives ERROR_STACK_FRAMES steps.
    EXPECT_EQ(caught.stepsRun, ERROR_STACK_FRAMES);
    EXPECT_EQ(caught.code, xTooDeeplyNestedError);
    EXPECT_EQ(caught.depthInHandler, ERROR_STACK_FRAMES - 1);
    EXPECT_EQ(xErrorDepth(), 0);
}

TEST(ErrorStack, ThrowResumesTheInnermostStepAndKeepsOuterFrames) {
    ErrorFrame outer;
    ErrorFrame middle;
    int32_t seen = 0;
    try {
        ErrorFrame inner;
        xThrowError(oBadEncodingError);
    } catch (const QvError& e) {
        seen = e.code;
    }
    EXPECT_EQ(seen, oBadEncodingError);
    // Unwinding closed inner before the handler ran; outer and middle are still in scope, which
    // makes 2.
    EXPECT_EQ(xErrorDepth(), 2);
}

TEST(ErrorStack, ThrowIfErrorPassesTheCodeOnOrReturnsZero) {
    EXPECT_EQ(xThrowIfError(0), 0);
    int32_t outer = 0;
    try {
        ErrorFrame frame;
        int32_t code = 0;
        try {
            ErrorFrame step;
            xThrowError(oPNGError);
        } catch (const QvError& e) {
            code = e.code;
        }
        // Thrown outside the inner try but with frame still open, so the outer handler receives
        // the code.
        xThrowIfError(code);
    } catch (const QvError& e) {
        outer = e.code;
    }
    EXPECT_EQ(outer, oPNGError);
}

TEST(ErrorStack, PopAtDepthZeroLogsUnderflowOnce) {
    // Declared beforehand, as a logged assertion that no test declared fails the test.
    test::expectAssertion("Error Stack Underflow");
    xPopErrorFrame();
    EXPECT_EQ(xErrorDepth(), 0);
}

TEST(ErrorStack, ParameterKeepsTwoHundredFiftyFiveCharacters) {
    const std::string path(300, 'p');
    xSetErrorParam(path.c_str());
    ASSERT_NE(xGetErrorParam(), nullptr);
    EXPECT_EQ(std::string(xGetErrorParam()), path.substr(0, ERROR_PARAM_MAX));
    xSetErrorParam(nullptr);
    EXPECT_EQ(xGetErrorParam(), nullptr);
}

TEST(ErrorStack, FileErrorArmsThePath) {
    // Clears what an earlier test may have left, so the path read below can only come from
    // xThrowFileError.
    xSetErrorParam(nullptr);
    try {
        ErrorFrame frame;
        xThrowFileError("/nope.pld", oFileNotFoundError);
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, oFileNotFoundError);
    }
    ASSERT_NE(xGetErrorParam(), nullptr);
    EXPECT_STREQ(xGetErrorParam(), "/nope.pld");
    xSetErrorParam(nullptr);
}

TEST(ErrorStack, CodesBelowStringIdsAreInternalErrors) {
    EXPECT_STREQ(xErrorMessageText(42), "Internal Error.");
}

} // namespace
} // namespace qv
