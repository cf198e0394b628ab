#pragma once

// A bell that counts its rings instead of sounding, installed for the scope of a test.

#include <cstdint>

#include "base/bell.h"
#include "base/seam.h"

namespace qv::test {

class BellCount final : public Bell {
public:
    BellCount()
        : scope(*this) {}

    void ring() override { ++rings; }

    int32_t rings = 0;

private:
    ScopedSeam<Bell> scope;
};

} // namespace qv::test
