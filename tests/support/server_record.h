#pragma once

// The server's own account, by its clock, of the keys pressed on its keyboard and of the
// changes of one property, read through the server's recording extension by connections of
// the test's own: when typed keys reached the server, and when a program run as a process of
// its own marked a moment by changing a property, without selecting anything on the program's
// windows (a second client selecting keys there could take them from it). X tests only.

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv::test {

class ServerRecord {
public:
    // Starts recording every key press and every change of the property named `property`, on
    // any window; `recording()` tells whether the server started.
    explicit ServerRecord(const std::string& property);
    ~ServerRecord();
    ServerRecord(const ServerRecord&) = delete;
    ServerRecord& operator=(const ServerRecord&) = delete;
    ServerRecord(ServerRecord&&) = delete;
    ServerRecord& operator=(ServerRecord&&) = delete;

    [[nodiscard]] bool recording() const { return started; }

    // Stops recording and reads all that was recorded; false when its end did not come within
    // the bound of every wait.
    [[nodiscard]] bool finish();

    // The key code of a key symbol on the server's keyboard; 0 when none has it.
    [[nodiscard]] unsigned keyCode(unsigned long keysym) const;

    struct Press {
        unsigned keycode = 0;
        uint32_t time = 0;
    };
    // In the order the server saw them.
    std::vector<Press> presses;
    // The times the property was given a value (its deletion is no change of interest).
    std::vector<uint32_t> propertyChanges;

    // What the recording library hands over (a record of its own kind), with this as `closure`.
    static void Intercept(char* closure, void* recorded) noexcept;

private:
    void take(const unsigned char* event);

    _XDisplay* control = nullptr;
    _XDisplay* data = nullptr;
    unsigned long context = 0;
    unsigned long atom = 0;
    bool started = false;
    bool ended = false;
};

// The server's time `later` after `earlier`, in milliseconds, negative when it came before
// (its 32-bit clock wraps around).
[[nodiscard]] inline int32_t ServerTimeSince(uint32_t later, uint32_t earlier) {
    return static_cast<int32_t>(later - earlier);
}

} // namespace qv::test
