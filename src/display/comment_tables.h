#pragma once

// Tables in comments: a one-column matrix whose first cell is a paragraph, one row a line.
// Splitting a comment inside a table and joining comments keep the rows of both parts.

#include <cstdint>

#include "editor/forward.h"

namespace qv {

class eMatrix;

// True when `item` is a table.
[[nodiscard]] bool IsTableItem(const eExpr* item);
// True when the comment text `content` is one table and nothing else.
[[nodiscard]] bool IsCommentTable(const eExpr* content);

// Before a split: nested tables in a table's rows give their rows to that table, and a text
// holding a table and anything besides gathers everything into its first table. Text before
// the table becomes rows at its start, text after it rows at its end; a run of items between
// tables stays one row. Answers the content string, which may be a new one.
eString* GatherIntoTable(eString* content);

// Keeps rows first..end-1 of the content's table; a table left with one row gives its items
// to the content in its place. Answers the content string, which may be a new one.
eString* KeepTableRows(eString* content, int32_t first, int32_t end);

// Appends the rows of `from` to the table `to`, emptying `from`'s cells. Answers the grown
// table.
eMatrix* AppendTableRows(eMatrix& to, eMatrix& from);
// Inserts a new row holding the items of `text` at row `at` of `table`; `text` is left
// empty. Answers the grown table.
eMatrix* InsertTableRow(eMatrix& table, int32_t at, eString& text);

} // namespace qv
