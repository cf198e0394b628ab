#pragma once

// A notebook with x declared and the integral table built and substituted for it, freed
// again with the match bindings when the test ends.

#include <gtest/gtest.h>

#include "inttable/int_table.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/match.h"
#include "support/notebook_fixture.h"

namespace qv::test {

class BuiltTableFixture : public SymbolsFixture {
public:
    ~BuiltTableFixture() override {
        ClearMatchBindings();
        FreeIntTable();
    }
    BuiltTableFixture(const BuiltTableFixture&) = delete;
    BuiltTableFixture& operator=(const BuiltTableFixture&) = delete;
    BuiltTableFixture(BuiltTableFixture&&) = delete;
    BuiltTableFixture& operator=(BuiltTableFixture&&) = delete;

protected:
    BuiltTableFixture() {
        DeclareVar("x", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
        BuildIntTable();
        FillIntTableSubst();
    }
};

} // namespace qv::test
