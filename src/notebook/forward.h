#pragma once

// Forward declarations of notebook documents.

namespace qv {

struct ExprSizes;
class Notebook;
struct NotebookSettings;
struct Range;
struct SelBlock;
struct SelRec;
struct StandardFont;
struct UndoEntry;

} // namespace qv
