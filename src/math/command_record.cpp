/*
 * Holds the one record of the running command and resets it between commands.
 */
#include "math/command_record.h"

#include <utility>

#include "math/store.h"

namespace qv {

namespace {

CommandRecord record;

} // namespace

CommandRecord& ThisCommand() noexcept {
    return record;
}

void ForgetImproperReported() noexcept {
    DisposeObj(std::exchange(record.improperReported, nullptr));
}

void StartCommandRecord() noexcept {
    // Must precede the reset, which would overwrite the plain handle without disposing its copy.
    ForgetImproperReported();
    record = CommandRecord{};
}

} // namespace qv
