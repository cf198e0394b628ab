// The built-in table as the engine reaches it.

#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "math/integral_table.h"

namespace qv {
namespace {

// Stateless adapter: whether the table exists is read from a global flag, so the object can be
// made before anything is built.
class BuiltInTable final : public IntegralTable {
public:
    [[nodiscard]] bool built() const override { return _intTableBuilt; }
    void build() override {
        BuildIntTable();
        FillIntTableSubst();
    }
    [[nodiscard]] MathObj search(MathObj integral) override {
        PrepareIntTableSearch();
        const IntTableMatch found = SearchIntTable(integral);
        // Rule number 0 stands for no match and is turned into null for the caller.
        return found.rule != 0 ? found.result : nullptr;
    }
};

} // namespace

IntegralTable& SeamDefault<IntegralTable>::instance() {
    static BuiltInTable table;
    return table;
}

} // namespace qv
