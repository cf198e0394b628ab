// The views' part of freeing an object: what they cached for it goes with it.

#include "display/pix_hash.h"
#include "display/theory_layout.h"
#include "math/store_hooks.h"

namespace qv {
namespace {

class FreedRowCaches final : public ViewStoreHooks {
public:
    void rowFreed(MathObj row) override { PixHashForget(row); }
    void theoryFreed(MathObj theory) noexcept override { ForgetRowLayout(theory); }
    void rowSlotChanged(MathObj theory, int32_t index) override {
        NoteRowSlotChanged(theory, index);
    }
};

// Never destroyed: objects are freed until the process ends, static destructors included.
union FreedRowCachesHolder {
    FreedRowCaches caches;
    FreedRowCachesHolder()
        : caches() {}
    ~FreedRowCachesHolder() {}
    FreedRowCachesHolder(const FreedRowCachesHolder&) = delete;
    FreedRowCachesHolder& operator=(const FreedRowCachesHolder&) = delete;
    FreedRowCachesHolder(FreedRowCachesHolder&&) = delete;
    FreedRowCachesHolder& operator=(FreedRowCachesHolder&&) = delete;
};

} // namespace

ViewStoreHooks& SeamDefault<ViewStoreHooks>::instance() {
    static FreedRowCachesHolder holder;
    return holder.caches;
}

} // namespace qv
