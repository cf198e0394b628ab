// The views' part of freeing an object: what they cached for it goes with it.

#include "display/pix_hash.h"
#include "math/store_hooks.h"
#include "math/theory.h"

namespace qv {
namespace {

class ViewCaches final : public ViewStoreHooks {
public:
    void rowFreed(MathObj row) override { PixHashForget(row); }
    void theoryFreed(MathObj theory) noexcept override { ForgetRowLayout(theory); }
};

// Never destroyed: objects are freed until the process ends, static destructors included.
union ViewCachesHolder {
    ViewCaches caches;
    ViewCachesHolder()
        : caches() {}
    ~ViewCachesHolder() {}
    ViewCachesHolder(const ViewCachesHolder&) = delete;
    ViewCachesHolder& operator=(const ViewCachesHolder&) = delete;
    ViewCachesHolder(ViewCachesHolder&&) = delete;
    ViewCachesHolder& operator=(ViewCachesHolder&&) = delete;
};

} // namespace

ViewStoreHooks& SeamDefault<ViewStoreHooks>::instance() {
    static ViewCachesHolder holder;
    return holder.caches;
}

} // namespace qv
