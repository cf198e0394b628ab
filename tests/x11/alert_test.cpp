// The name or path shown beside an alert's message goes with that one alert: a file that
// could not be opened is not named again by the next, unrelated alert.

#include "x11/alert.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"

namespace qv {
namespace {

// Notes the parameter each alert is shown with.
class ParamLog final : public AlertProvider {
public:
    int32_t showAlert(AlertKind /*kind*/, const char* /*text*/) override {
        const char* param = xGetErrorParam();
        shown.emplace_back(param != nullptr ? param : "");
        return 1;
    }
    std::vector<std::string> shown;

private:
    ScopedSeam<AlertProvider> installed{*this};
};

TEST(AlertParameter, AShownAlertDisarmsItsParameter) {
    ParamLog log;
    for (const bool info : {false, true}) {
        log.shown.clear();
        xSetErrorParam("/nowhere/missing.pld");
        (void)(info ? xInfoAlert(oFileNotFoundError) : xErrorAlert(oFileNotFoundError));
        EXPECT_EQ(xGetErrorParam(), nullptr);
        (void)xErrorAlert(CantManipNonSelError);
        EXPECT_EQ(log.shown, (std::vector<std::string>{"/nowhere/missing.pld", ""}));
    }
}

} // namespace
} // namespace qv
