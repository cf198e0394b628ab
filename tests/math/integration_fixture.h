#pragma once

// A notebook for integration tests: the built-in symbols declared (the differential d among
// them), x and y variables and a a constant, no arbitrary constants, and the integral table
// and the integration state cleared again afterwards.

#include "inttable/int_table.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/match.h"
#include "support/notebook_fixture.h"

namespace qv::test {

class IntegrationFixture : public SymbolsFixture {
public:
    ~IntegrationFixture() override {
        ClearMatchBindings();
        FreeIntTable();
        ResetIntegrationState();
        _arbitraryConstants = false;
    }
    IntegrationFixture(const IntegrationFixture&) = delete;
    IntegrationFixture& operator=(const IntegrationFixture&) = delete;
    IntegrationFixture(IntegrationFixture&&) = delete;
    IntegrationFixture& operator=(IntegrationFixture&&) = delete;

protected:
    IntegrationFixture() {
        ResetIntegrationState();
        _arbitraryConstants = false;
        for (const char* name : {"x", "y"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        DeclareVar("a", CLASS_CONSTANT, root());
        RebuildKnowledge(root());
    }

    // For the tests of definite integrals: the knowledge made again and the table of integrals
    // built, which answers what the per-type rules leave (arctan for 1/(1+x^2)).
    void BuildKnowledgeAndTable() {
        RebuildKnowledge(root());
        BuildIntTable();
    }
};

} // namespace qv::test
