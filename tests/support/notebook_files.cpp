/*
 * Reads notebooks from text, writes them back to text, and finds or describes objects in them for
 * file tests. Reading and writing go through state shared by the whole program: the current
 * notebook and theory, and a single text output that is opened, filled and then taken. The test
 * fixture therefore clears that state both before and after each test.
 */
#include "support/notebook_files.h"

#include <fstream>
#include <sstream>

#include "base/error_stack.h"
#include "framework/memory_stream.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/undo.h"
#include "support/math_dump.h"
#include "support/test_paths.h"

namespace qv::test {

std::string NotebookFixturePath(const std::string& name) {
    return qv::test::SourceFolder() + "/tests/fixtures/notebooks/" + name;
}

// A file that cannot be opened gives an empty string, not an error.
std::string NotebookFixtureText(const std::string& name) {
    std::ifstream file(NotebookFixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::unique_ptr<Notebook> ReadNotebookText(const std::string& text) {
    // No earlier notebook stays current while the new one is read.
    ClearCurrentNotebook();
    auto notebook = std::make_unique<Notebook>();
    oIMemoryStream in(text.data(), text.size());
    (void)ReadNotebookStream(in, *notebook);
    return notebook;
}

std::string WriteNotebookText(Notebook& notebook) {
    (void)OpenTextConvOutput();
    // The output must be open before the writer runs, and taking it afterwards yields the text.
    WriteNotebookHeader(nullptr, notebook);
    return TakeTextConvOutput();
}

std::string SavedRowsText(Notebook& notebook) {
    std::string text = WriteNotebookText(notebook);
    for (const char* record : {"~w", "~f"}) {
        const size_t at = text.find(record);
        if (at != std::string::npos) {
            // Cuts the first such record up to the next tilde: "~w12~x" becomes "~x". With no
            // further tilde, the rest of the text goes.
            text.erase(at, text.find('~', at + 2) - at);
        }
    }
    return text;
}

MathObj FirstObjWhere(MathObj root, const std::function<bool(MathObj)>& wanted) {
    MathObj found = nullptr;
    // The walk goes on after a match, but the first one is kept and `wanted` is not asked again.
    ForEachObj(root,
               [&found, &wanted](MathObj o) { found = found == nullptr && wanted(o) ? o : found; });
    return found;
}

MathObj FirstObjOfType(MathObj root, char type) {
    return FirstObjWhere(root, [type](MathObj o) { return ObjType(o) == type; });
}

std::string DescribeRows(MathObj theory) {
    std::string out;
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        out += std::to_string(Blk(row).indent) + " " + ObjType(row);
        if ((Blk(row).flags & OBJ_COLLAPSED) != 0) {
            out += " collapsed";
        }
        // Rows of other types show only their indent, type and collapsed mark.
        if (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION ||
            ObjType(row) == OBJ_DECLARATION || ObjType(row) == OBJ_RULE) {
            for (int32_t k = FirstSubObjIndex(row); k < SubObjCount(row); ++k) {
                out += " " + DumpObj(GetSubObj(row, k));
            }
        }
        out += "\n";
    }
    return out;
}

bool HasAlert(const AlertLog& log, int32_t code) {
    const std::string message = xErrorMessageText(code);
    for (const AlertLog::Entry& entry : log.entries()) {
        // Compares at most the first 24 characters of the message, so an alert that differs later
        // still counts.
        if (entry.text.find(message.substr(0, 24)) != std::string::npos) {
            return true;
        }
    }
    return false;
}

NotebookFileTest::NotebookFileTest() {
    ClearCurrentNotebook();
    ClearCurrentTheory();
}

NotebookFileTest::~NotebookFileTest() {
    // Undo is reset while the notebook and theory are still current.
    UndoReset();
    ClearCurrentNotebook();
    ClearCurrentTheory();
}

} // namespace qv::test
