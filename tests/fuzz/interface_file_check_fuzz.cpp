// Fuzz target for the check the interface file passes before the toolkit reads it: the
// checksum line and the file's header may hold anything a damaged disk leaves. The first byte
// gives the length of the checksum line (its high bit: use a line that fits the bytes, so the
// header checks are reached); the rest is the file. The check must judge, never crash.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "x11/interface_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t lineLength = std::min<size_t>(data[0] & 0x3FU, size - 1);
    const bool fitting = (data[0] & 0x80U) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string line(rest.substr(0, lineLength));
    std::string bytes(rest.substr(lineLength));
    if (fitting) {
        // The file repeated to a whole number of records, as a sound file is.
        while (!bytes.empty() && bytes.size() % 4096 != 0) {
            bytes.push_back(bytes[bytes.size() % (size - 1 - lineLength)]);
        }
        char fitted[32];
        std::snprintf(fitted, sizeof fitted, "%zu %08x\n", bytes.size(),
                      qv::xInterfaceFileCrc(bytes));
        line = fitted;
    }
    const qv::InterfaceFileState state = qv::xJudgeInterfaceFile(bytes, line);
    if (state == qv::InterfaceFileState::SOUND && (bytes.size() % 4096 != 0 || bytes.empty())) {
        __builtin_trap(); // a file that is no whole number of records is never sound
    }
    return 0;
}
