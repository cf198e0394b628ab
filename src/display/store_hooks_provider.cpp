// The views' part of freeing an object: what they cached for it goes with it.

#include "display/pix_hash.h"
#include "display/theory_layout.h"
#include "math/store_hooks.h"

namespace qv {
namespace {

class ViewCaches final : public ViewStoreHooks {
public:
    void rowFreed(MathObj row) override { PixHashForget(row); }
    void theoryFreed(MathObj theory) noexcept override { ForgetRowLayout(theory); }
    void rowSlotChanged(MathObj theory, int32_t index) override {
        NoteRowSlotChanged(theory, index);
    }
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
