// Runs the notebook test of a notebook file without a window: reads the file as opening it
// does, rebuilds the knowledge, runs the test over the rows and prints the failing row and
// its error code. Every question is answered with the dialog's defaults. Exit status 0 when
// every case passes, 1 otherwise.
//
// A notebook made for users (a starter) holds no directive comments: a cases file gives them.
// Its line for the notebook (the path ending the notebook's path, then the directives, one a
// case, separated by spaces) is read, and each directive goes in as a comment before its case,
// the statement that starts it; a line with more or fewer directives than the notebook has
// cases fails. Lines starting with "//" are comments.
//
//     notebook_test_runner FILE [CASES_FILE]

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_stack.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "dispatch/test_keys.h"
#include "display/comment_rows.h"
#include "framework/file_stream.h"
#include "math/knowledge.h"
#include "math/row_groups.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/alert_log.h"
#include "support/compiled_texts.h"
#include "support/default_answers.h"

namespace {

// The row of the first selected object, written as notebook text.
std::string SelectedRowText() {
    if (qv::CurrentSelList() == nullptr || qv::CurrentSelList()[0].obj == nullptr) {
        return "(nothing selected)";
    }
    qv::MathObj row = qv::RowOf(qv::CurrentSelList()[0].obj);
    (void)qv::OpenTextConvOutput();
    qv::TextConvWrite(row != nullptr ? row : qv::CurrentSelList()[0].obj, /*asOperand=*/false);
    return qv::TakeTextConvOutput();
}

// The directives the cases file gives the notebook at `path`; nothing when no line names it.
std::optional<std::vector<std::string>> DirectivesFor(const char* casesPath,
                                                      std::string_view path) {
    std::ifstream in(casesPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.starts_with("//")) {
            continue;
        }
        std::istringstream words(line);
        std::string named;
        words >> named;
        if (path != named && !path.ends_with("/" + named)) {
            continue;
        }
        std::vector<std::string> directives;
        for (std::string word; words >> word;) {
            directives.push_back(word);
        }
        return directives;
    }
    return std::nullopt;
}

// Puts the directives in as comments, each before the statement that starts its case, walking
// the rows as the notebook test does: a folded comment's rows and the rows of a case (its
// line, the row it expects and the rows of its group) start none. Answers the number of cases.
size_t InsertDirectives(qv::MathObj theory, const std::vector<std::string>& directives,
                        size_t next) {
    int32_t i = qv::FirstProp(theory);
    while (i < qv::SubObjCount(theory)) {
        qv::MathObj row = qv::GetSubObj(theory, i);
        const bool collapsed = (qv::Blk(row).flags & qv::OBJ_COLLAPSED) != 0;
        if (qv::ObjType(row) == qv::OBJ_SUB_THEORY) {
            next = InsertDirectives(row, directives, next);
        }
        if (qv::ObjType(row) != qv::OBJ_STATEMENT) {
            i = collapsed ? qv::RowGroupEnd(theory, i) : i + 1;
            continue;
        }
        if (next < directives.size()) {
            const std::string& text = directives[next];
            qv::InsertSubObj(theory, i, qv::NewTextComment(text, 0, qv::ORDINARY_COMMENT));
            ++i;
        }
        ++next;
        int32_t lineEnd = i + 1;
        while (lineEnd < qv::SubObjCount(theory) &&
               qv::Blk(qv::GetSubObj(theory, lineEnd)).indent == qv::ROW_CONTINUES) {
            ++lineEnd;
        }
        i = std::max(qv::RowGroupEnd(theory, i), lineEnd + 1);
    }
    return next;
}

int Run(const char* path, const char* casesPath) {
    const qv::ScopedSeam<qv::StringProvider> strings(qv::test::compiledStrings());
    const qv::test::AlertLog alerts;
    // Questions a case asks (the variables or the title of a graph) take their defaults.
    const qv::test::DefaultAnswers answers;
    auto notebook = std::make_unique<qv::Notebook>();
    int32_t code = 0;
    bool casesMatch = true;
    try {
        const qv::ErrorFrame frame;
        qv::oIFileStream in(path);
        (void)qv::ReadNotebookStream(in, *notebook);
        notebook->makeCurrent();
        qv::UndoReset();
        qv::RebuildKnowledge(notebook->root);
        if (casesPath != nullptr) {
            const auto directives = DirectivesFor(casesPath, path);
            const size_t cases = directives ? InsertDirectives(notebook->root, *directives, 0) : 0;
            if (!directives || cases != directives->size()) {
                std::printf("%s gives %zu directives for the %zu cases of %s\n", casesPath,
                            directives ? directives->size() : 0, cases, path);
                casesMatch = false;
            }
            qv::RebuildKnowledge(notebook->root);
        }
        if (casesMatch) {
            qv::RunTestAction(7);
        }
    } catch (const qv::QvError& e) {
        code = e.code;
    }
    for (const auto& entry : alerts.entries()) {
        std::printf("alert: %s\n", entry.text.c_str());
    }
    if (code != 0) {
        std::printf("failed with %d at: %s\n", code, SelectedRowText().c_str());
    }
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return code == 0 && casesMatch && alerts.entries().empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FILE [CASES_FILE]\n", argv[0]);
        return 2;
    }
    return Run(argv[1], argc == 3 ? argv[2] : nullptr);
}
