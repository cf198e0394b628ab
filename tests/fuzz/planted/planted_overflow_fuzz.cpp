// A fuzz target with one planted undefined behaviour: a signed overflow on any input of four
// bytes or more whose first byte is odd. It only reports the overflow through the undefined
// behaviour sanitizer, so a fuzzing run that lets such findings pass would succeed.

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(int32_t) || (data[0] & 1) == 0) {
        return 0;
    }
    int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    volatile int32_t big = INT32_MAX;
    volatile int32_t sum = big + ((value & 0x7F) | 1);
    (void)sum;
    return 0;
}
