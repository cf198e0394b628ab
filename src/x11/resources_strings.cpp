// The program's string resources: each text fetched from the interface file once.

#include <cstring>
#include <deque>
#include <string>

#include "base/assert_log.h"
#include "base/string_resources.h"
#include "x11/resources.h"
#include "x11/resources_internal.h"

namespace qv {
namespace {

constexpr const char* EMPTY_TEXT = "";

// Each string is fetched from the interface file on first use and kept, in the record's
// internal, for the program's life: later calls return the same pointer. A failed fetch is
// kept as an empty text; before the file is open nothing is kept, so the text is fetched
// once the file is there.
class UidStringProvider final : public StringProvider {
public:
    const char* getString(int32_t id) override {
        if (extractType(id) != RT_String) {
            xAssertFailed("xresmgr", 0, "extractType(rid) == RT_String");
            return EMPTY_TEXT;
        }
        ResRecord* record = xResTableEntry(id);
        if (record == nullptr) {
            return EMPTY_TEXT;
        }
        if (record->internal != nullptr) {
            return static_cast<const char*>(record->internal);
        }
        if (!xResMgrIsOpen() || record->name == nullptr) {
            return EMPTY_TEXT;
        }
        char* literal = xFetchStringLiteral(record->name);
        std::string& kept = texts.emplace_back(literal != nullptr ? literal : EMPTY_TEXT);
        if (literal != nullptr) {
            xFreeLiteral(literal);
        }
        record->internal = kept.data();
        return kept.c_str();
    }

private:
    // A deque never moves its elements, so the kept texts stay where the records point.
    std::deque<std::string> texts;
};

} // namespace

StringProvider& SeamDefault<StringProvider>::instance() {
    static UidStringProvider provider;
    return provider;
}

} // namespace qv
