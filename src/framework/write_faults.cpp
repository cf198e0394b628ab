/*
 * Supplies the default seam instance: one shared object, built on first use, that answers 0.
 */
#include "framework/write_faults.h"

namespace qv {
namespace {

class NoWriteFaults final : public FileWriteFaults {
public:
    int nextWrite(size_t /*length*/) override { return 0; }
};

} // namespace

FileWriteFaults& SeamDefault<FileWriteFaults>::instance() {
    static NoWriteFaults none;
    return none;
}

} // namespace qv
