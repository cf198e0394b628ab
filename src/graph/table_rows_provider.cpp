// Value-table rows as the views reach them.

#include <string>

#include "display/row_kinds.h"
#include "graph/table_edit.h"
#include "graph/table_transfer.h"
#include "graph/table_view.h"

namespace qv {
namespace {

// Connects value tables to the generic row interface: each override passes its arguments on to a
// free function of the table modules, and measure copies the resulting size over field by field.
class ValueTableRows final : public TableRowKind {
public:
    RowSize measure(MathObj table) override {
        const TableSize size = SizeTable(table);
        return RowSize{size.height, size.width, size.baseline};
    }
    void draw(MathObj table) override { DrawTable(table); }
    bool press(MathObj table, oPoint anchor, oPoint current, SelRec* result) override {
        return TableClick(table, anchor, current, result);
    }
    void cellKey(const SelRec& entry) override { TableCellKey(entry); }
    void pasteText(const std::string& text) override { PasteTableText(text); }
};

} // namespace

TableRowKind& SeamDefault<TableRowKind>::instance() {
    // Built on the first call and then shared by later ones; the class has no fields, so nothing
    // carries over between tables.
    static ValueTableRows rows;
    return rows;
}

} // namespace qv
