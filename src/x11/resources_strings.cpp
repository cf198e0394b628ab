#include "x11/resources_strings.h"

#include <map>
#include <string>

namespace qv {
namespace {

// Until the interface file is opened no literal can be fetched; a failed fetch is cached
// as an empty text, so every id still yields one stable pointer.
class UidStringProvider final : public StringProvider {
public:
    const char* getString(int32_t id) override { return cache[id].c_str(); }

private:
    std::map<int32_t, std::string> cache;
};

} // namespace

StringProvider& SeamDefault<StringProvider>::instance() {
    static UidStringProvider provider;
    return provider;
}

const char* xGetResString(int32_t id) {
    return seam<StringProvider>().getString(id);
}

} // namespace qv
