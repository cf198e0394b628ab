#include "notebook/file_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/paragraph.h"
#include "editor/text_style.h"
#include "framework/at_scope_end.h"
#include "framework/memory_stream.h"
#include "framework/scoped_value.h"
#include "framework/stream.h"
#include "math/command_dispatcher.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/function_forms.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/view_services.h"
#include "notebook/comment_rows.h"
#include "notebook/edit_modes.h"
#include "notebook/file_fields.h"
#include "notebook/file_tokens.h"
#include "notebook/graph_objects.h"
#include "notebook/graph_records.h"
#include "notebook/lock_stream.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "notebook/settings_effect.h"
#include "notebook/settings_record.h"
#include "notebook/styled_comments.h"
#include "numeric/table_text.h"
#include "numeric/value_table.h"
#include "x11/alert.h"
#include "x11/process_services.h"

namespace qv {

oIStream* _textInStream = nullptr;
bool _readingNotebook = false;
NotebookReadCounts _readCounts;

namespace {

constexpr int32_t OLD_MARKER = 0xFF;
constexpr int32_t FIRST_VERSION = 100;
constexpr int32_t SAMPLE_FLAGS_VERSION = 110;
constexpr int32_t OLD_PRECEDENCE_VERSION = 150;
constexpr int32_t NEEDED_FIELD_VERSION = 200;
constexpr int32_t NEEDED_WHEN_ABSENT = 163;
constexpr size_t HEADER_TOKEN_LIMIT = 96;
constexpr size_t HEADER_TEXT_LIMIT = 31;
constexpr int32_t NIBBLE_BITS = 4;
constexpr int32_t NIBBLE_MAX = 15;
constexpr std::array<int32_t, 8> NAME_SHIFTS = {3, 1, 4, 1, 5, 9, 2, 6};
constexpr std::array<int32_t, 4> DETAIL_SHIFTS = {2, 7, 1, 8};
constexpr size_t SKIP_CHUNK = 4096;
constexpr int32_t BEHAVIOUR_DIGITS = 4;
constexpr int32_t SEL_POSITION_SHIFT = 16;
constexpr uint8_t MAX_ROW_INDENT = 254;

// One insertion point per selection entry.
struct InsertEntry {
    MathObj holder = nullptr;
    uint8_t baseIndent = 0;
    // The base of top-level row paths, fixed for the whole read.
    int32_t insertIndex = 0;
    // Sub-theories opened by records and not closed yet.
    int32_t depth = 0;
};

// The slot parentheses of rows: the "(" that opens a row slot and the ")" that closes it
// are delimiters, not typed; the closing one selects the slot's object again, so that a
// following ":" moves on to the next slot.
struct SlotPlace {
    MathObj parent = nullptr;
    int32_t index = -1;
};
struct SlotState {
    bool atSlotStart = false;
    bool inSlot = false;
    int32_t depth = 0;
    // One place per selection entry, in selection order.
    std::vector<SlotPlace> places;

    // Back to no slot; the places keep their room for the next row's slot.
    void reset(bool atStart = false) {
        atSlotStart = atStart;
        inSlot = false;
        depth = 0;
        places.clear();
    }
};

struct ReaderState {
    bool reading = false;
    FileVersion version{};
    bool firstVersion = false;
    bool oldSamples = false;
    bool oldPrecedence = false;
    std::vector<InsertEntry> entries;
    size_t current = 0;
    oIStream* outer = nullptr;
    std::unique_ptr<DekryptStream> lock;
    SlotState slot;
};
ReaderState reader;

// --- Function forms --------------------------------------------------------------------------

// A function form is written as its name and every child in brackets joined by ":"
// (Integral(f):(a):(b)). Typing the name and "(" makes the object with the children the name
// gives when typed ("Integral(" one slot, "Summation(" three), so the reader keeps the count
// the text gives: a ":" after a closed slot goes on to the next slot (the key grows the object
// when the name made fewer), and a slot closed without a ":" after it is the last one, the
// unwritten slots the name made being dropped. A count no object of the kind can have is a
// damaged text.
struct TypedForm {
    MathObj form = nullptr;
    // Parentheses typed since the slot's own opening one; 0 once the slot is closed.
    int32_t open = 1;
    // The slots the text has opened.
    int32_t slots = 1;
    // A ":" took the form on to its next slot, whose "(" has not come yet.
    bool awaitingSlot = false;
};
std::vector<TypedForm> _typedForms;

// The entry the form's slot closed at: the form itself or one of its children (the
// bracketed slot), selected after. Null when no entry is there: keys of a damaged text moved
// the selection away, and the form, maybe gone, is left alone.
const SelRec* ClosedSlotEntry(const TypedForm& typed) {
    for (const SelRec& entry : CurrentSelection()) {
        if (entry.obj == typed.form || ParentOf(entry.obj) == typed.form) {
            return &entry;
        }
    }
    return nullptr;
}

// Drops the children from `keep` on; a payload after the child slots moves down with them.
void DropSlotsFrom(MathObj form, int32_t keep) {
    if (ObjType(form) == OBJ_DERIV_OP) {
        const std::array<int32_t, 2> payload{ObjPayload<int32_t>(form)[0],
                                             ObjPayload<int32_t>(form)[1]};
        DeleteSubObjs(form, keep, SubObjCount(form));
        ObjPayload<int32_t>(form)[0] = payload[0];
        ObjPayload<int32_t>(form)[1] = payload[1];
    } else {
        DeleteSubObjs(form, keep, SubObjCount(form));
    }
}

// The form's last slot is closed: it keeps the slots written, and the next key acts after it.
void FinishForm(const TypedForm& typed) {
    const SelRec* at = ClosedSlotEntry(typed);
    if (at == nullptr) {
        return;
    }
    MathObj form = typed.form;
    const std::optional<ChildRange> range = FunctionFormChildren(ObjType(form));
    if (!range || typed.slots < range->least || typed.slots > range->most ||
        typed.slots > SubObjCount(form)) {
        Malformed();
    }
    if (typed.slots < SubObjCount(form)) {
        const SelRec closed = *at;
        if (closed.obj != form && IndexInParent(closed.obj) >= typed.slots) {
            Malformed();
        }
        DropSlotsFrom(form, typed.slots);
        InvalObj(form);
        UnselectAll();
        SelectObj(form, SEL_AFTER);
    }
}

// Before each character: a form whose slot is closed goes on to its next slot at a ":" and
// is finished at anything else.
void SettleForms(int32_t next) {
    while (!_typedForms.empty() && _typedForms.back().open == 0 &&
           !_typedForms.back().awaitingSlot) {
        TypedForm& typed = _typedForms.back();
        if (next == ':') {
            ++typed.slots;
            typed.awaitingSlot = true;
            return;
        }
        const TypedForm finished = typed;
        _typedForms.pop_back();
        FinishForm(finished);
    }
}

// The form being typed was just taken on to its next slot by a ":".
bool FormAwaitingSlot() {
    return !_typedForms.empty() && _typedForms.back().awaitingSlot;
}

// A name is selected: a "(" typed now makes a function form when the name is one.
bool NameSelected() {
    return CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr &&
           ObjType(CurrentSelList()[0].obj) == OBJ_NAME;
}

// The form the "(" after its name just made: its first slot's placeholder is selected.
MathObj NewForm() {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return nullptr;
    }
    MathObj paren = ParentOf(CurrentSelList()[0].obj);
    MathObj form = paren != nullptr ? ParentOf(paren) : nullptr;
    return form != nullptr && ObjType(paren) == OBJ_PAREN && IndexInParent(paren) == 0 &&
                   FunctionFormChildren(ObjType(form))
               ? form
               : nullptr;
}

// The ":" of a slot must reach the form's next slot.
void CheckNextSlot(const TypedForm& typed) {
    for (const SelRec& entry : CurrentSelection()) {
        if (ParentOf(entry.obj) == typed.form && IndexInParent(entry.obj) == typed.slots - 1) {
            return;
        }
    }
    Malformed();
}

// After a typed key: counts the parentheses of the forms being typed and notes a new one.
void NoteForms(int32_t c, bool namedForm) {
    if (c == ':' && !_typedForms.empty() && _typedForms.back().awaitingSlot &&
        _typedForms.back().open == 0) {
        CheckNextSlot(_typedForms.back());
    }
    if (c == '(' || c == ')') {
        for (TypedForm& typed : _typedForms) {
            typed.open += c == '(' ? 1 : -1;
        }
    }
    if (c == '(' && !_typedForms.empty()) {
        _typedForms.back().awaitingSlot = false;
    }
    if (c == '(' && namedForm) {
        if (MathObj form = NewForm()) {
            _typedForms.push_back(TypedForm{form});
        }
    }
}

oIStream& In() {
    return *_textInStream;
}

// A notebook file's comments are built when first used, not while the file is read.
bool _commentTreesLater = false;

InsertEntry& Entry() {
    return reader.entries[std::min(reader.current, reader.entries.size() - 1)];
}

// --- Placing rows ---------------------------------------------------------------------------

bool IsInsidePosition(const SelRec& entry) {
    return entry.pos >= 0 && IsTheoryObj(entry.obj);
}

SelPos InsidePosition(MathObj theory) {
    const int32_t first = FirstProp(theory);
    return (first << SEL_POSITION_SHIFT) | first;
}

// After the outline group of the entry's row with that row's indent; inside a theory held
// by the entry with an inside position (or the root itself) as its next row, indent 0.
void InsertReadRow(MathObj row, const SelRec& entry) {
    OwnedObj owned(row);
    MathObj obj = entry.obj;
    if (obj != nullptr && IsTheoryObj(obj) &&
        (ParentOf(obj) == nullptr || IsInsidePosition(entry))) {
        const int32_t at = ParentOf(obj) == nullptr ? SubObjCount(obj) : FirstProp(obj);
        Blk(row).indent = 0;
        InsertSubObj(obj, at, owned.release());
        return;
    }
    MathObj reference = obj != nullptr ? GetSelProp(obj) : nullptr;
    if (reference == nullptr || ParentOf(reference) == nullptr) {
        Malformed();
    }
    // A graph's setting children are typed before its rows: the rows that follow go in as
    // the graph's rows.
    if (IsGraphObj(reference) && obj != reference) {
        Blk(row).indent = 0;
        InsertSubObj(reference, SubObjCount(reference), owned.release());
        return;
    }
    MathObj theory = ParentOf(reference);
    int32_t at = IndexInParent(reference);
    while (Blk(GetSubObj(theory, at)).indent == ROW_CONTINUES && at > FirstProp(theory)) {
        --at;
    }
    Blk(row).indent = Blk(GetSubObj(theory, at)).indent;
    InsertSubObj(theory, RowGroupEnd(theory, IndexInParent(reference)), owned.release());
}

void Select(MathObj obj, SelPos pos = SEL_WHOLE) {
    if (obj != nullptr) {
        SelectObj(obj, pos);
    }
}

void StartSlot() {
    reader.slot.reset(/*atStart=*/true);
}

// --- Typed text -----------------------------------------------------------------------------

void OpenSlot() {
    SlotState& s = reader.slot;
    s.atSlotStart = false;
    s.inSlot = true;
    s.depth = 0;
    s.places.clear();
    for (const SelRec& entry : CurrentSelection()) {
        MathObj obj = entry.obj;
        if (ParentOf(obj) != nullptr) {
            s.places.push_back(SlotPlace{ParentOf(obj), IndexInParent(obj)});
        }
    }
}

void CloseSlot() {
    SlotState& s = reader.slot;
    s.inSlot = false;
    if (s.places.empty()) {
        return;
    }
    UnselectAll();
    for (const SlotPlace& place : s.places) {
        if (place.index >= 0 && place.index < SubObjCount(place.parent)) {
            Select(GetSubObj(place.parent, place.index));
        }
    }
}

// Links up from a place in a typical row are counted at once; a deep place is counted by
// LinksFromRoot, which knows the depth of an entry the key before already counted.
constexpr int32_t NEAR_LINKS = 32;

int32_t LinksAbove(MathObj obj) {
    int32_t links = 0;
    for (MathObj up = ParentOf(obj); up != nullptr; up = ParentOf(up)) {
        if (++links > NEAR_LINKS) {
            return LinksFromRoot(obj);
        }
    }
    return links;
}

// The links from the notebook's root down to the entry's object, and from it down to its
// deepest leaf; stops counting once past MAX_TYPED_DEPTH.
bool EntryTooDeep(MathObj obj) {
    const int32_t above = LinksAbove(obj);
    if (above > MAX_TYPED_DEPTH) {
        return true;
    }
    // A leaf (the usual entry after a typed key) is as deep as its place: no walk below.
    if (IsTheoryObj(obj) || FirstSubObjIndex(obj) >= SubObjCount(obj)) {
        return false;
    }
    struct Place {
        MathObj obj;
        int32_t depth;
    };
    std::vector<Place> places{Place{obj, above}};
    while (!places.empty()) {
        const Place place = places.back();
        places.pop_back();
        if (place.depth > MAX_TYPED_DEPTH) {
            return true;
        }
        for (int32_t i = FirstSubObjIndex(place.obj); i < SubObjCount(place.obj); ++i) {
            MathObj child = GetSubObj(place.obj, i);
            if (child != nullptr) {
                places.push_back(Place{child, place.depth + 1});
            }
        }
    }
    return false;
}

// A typed key edits only around the selected entries, so checking them after each key keeps
// every expression the file builds within MAX_TYPED_DEPTH; a deeper one is a damaged file.
void CheckTypedDepth() {
    for (const SelRec& entry : CurrentSelection()) {
        if (EntryTooDeep(entry.obj)) {
            Malformed();
        }
    }
}

void ReplayCheckedKey(int32_t c) {
    ++_readCounts.keysReplayed;
    const bool namedForm = c == '(' && NameSelected();
    seam<CommandDispatcher>().replayKey(c);
    CheckTypedDepth();
    NoteForms(c, namedForm);
}

void TypeChar(int32_t c) {
    SlotState& s = reader.slot;
    if (s.atSlotStart && c == '(') {
        OpenSlot();
        return;
    }
    s.atSlotStart = false;
    if (s.inSlot) {
        if (c == ')' && s.depth == 0) {
            CloseSlot();
            return;
        }
        s.depth += c == '(' ? 1 : (c == ')' ? -1 : 0);
    } else if (c == ':') {
        // A ":" that takes a function form on to its next slot leaves the "(" that follows
        // to be typed, as the form's other brackets are; any other opens a row's next slot.
        const bool formSlot = FormAwaitingSlot();
        ReplayCheckedKey(c);
        s.atSlotStart = !formSlot;
        return;
    }
    ReplayCheckedKey(c);
}

// --- Row records ----------------------------------------------------------------------------

struct RecordContext {
    SelRec entry;
};

using RecordHandler = void (*)(RecordContext&);

void ReadStatementRecord(RecordContext& ctx) {
    MathObj placeholder = NewPlaceholderObj();
    MathObj row = NewStatementObj(placeholder);
    InsertReadRow(row, ctx.entry);
    Select(placeholder);
    StartSlot();
}

void ReadBlankRecord(RecordContext& ctx) {
    MathObj row = NewBlankRowObj();
    InsertReadRow(row, ctx.entry);
    Select(row);
}

void ReadSubTheoryRecord(RecordContext& ctx) {
    if (Entry().depth >= MAX_PATH_DEPTH) {
        Malformed();
    }
    MathObj theory = NewSubTheoryObj();
    InsertReadRow(theory, ctx.entry);
    ++Entry().depth;
    Select(theory, InsidePosition(theory));
}

void ReadEndOfTheory(RecordContext& ctx) {
    MathObj obj = ctx.entry.obj;
    Entry().depth = std::max(0, Entry().depth - 1);
    if (IsInsidePosition(ctx.entry)) {
        Select(obj);
        return;
    }
    MathObj row = obj != nullptr ? GetSelProp(obj) : nullptr;
    MathObj theory = row != nullptr ? ParentOf(row) : nullptr;
    if (theory != nullptr && ParentOf(theory) != nullptr) {
        Select(theory);
    } else {
        Select(obj, ctx.entry.pos);
    }
}

int32_t ClassFromLetter(int32_t c) {
    switch (c) {
    case 'c':
        return CLASS_CONSTANT;
    case 'v':
        return CLASS_VARIABLE;
    case 'm':
        return CLASS_MATRIX;
    case 'd':
        return CLASS_OPERATOR;
    default:
        return CLASS_FUNCTION;
    }
}

// A field that begins with a digit gives the value of its first four digits; otherwise a
// built-in symbol's name gives its code, and "normal" or an unknown name gives 0.
int32_t SymbolCodeFromText(const std::string& text) {
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) != 0) {
        int32_t value = 0;
        for (size_t i = 0; i < text.size() && i < BEHAVIOUR_DIGITS &&
                           std::isdigit(static_cast<unsigned char>(text[i])) != 0;
             ++i) {
            value = value * FIELD_DECIMAL + (text[i] - '0');
        }
        return value;
    }
    for (const SpecialSymbol& symbol : SpecialSymbols()) {
        if (symbol.defaultName != nullptr && text == symbol.defaultName) {
            return symbol.code;
        }
    }
    return 0;
}

void ReadDeclarationRecord(RecordContext& ctx) {
    (void)In().getChar();
    const int32_t kind = ClassFromLetter(In().getChar());
    int32_t code = SymbolCodeFromText(ReadTextField(In(), BEHAVIOUR_FIELD.capacity));
    if (code != 0 && SpecialSymbolIndex(code) < 0) {
        (void)xErrorAlert(UnknownPredefinedError);
        code = 0;
    }
    MathObj placeholder = NewPlaceholderObj();
    MathObj row = NewDeclObj(placeholder, kind);
    SetDeclSymbolCode(row, code);
    InsertReadRow(row, ctx.entry);
    Select(placeholder);
    StartSlot();
}

void ReadIndependenceRecord(RecordContext& ctx) {
    const int32_t label = In().getChar() == 'a' ? 2 : 1;
    MathObj placeholder = NewPlaceholderObj();
    MathObj row = NewIndependenceRow(placeholder, label);
    InsertReadRow(row, ctx.entry);
    Select(placeholder);
    StartSlot();
}

int32_t RuleKindFromLetter(int32_t c) {
    switch (c) {
    case 's':
        return RULE_KEY_SIMPLIFY;
    case 'e':
        return RULE_KEY_EXPAND;
    case 't':
        return RULE_KEY_TRANSFORM;
    default:
        return RULE_KEY_UNKNOWN;
    }
}

void ReadRuleRecord(RecordContext& ctx) {
    const int32_t kind = RuleKindFromLetter(In().getChar());
    MathObj pattern = NewPlaceholderObj();
    MathObj row = NewRuleObj(pattern, NewPlaceholderObj());
    SetRuleKind(row, kind);
    InsertReadRow(row, ctx.entry);
    Select(pattern);
    StartSlot();
}

int32_t PackedBackground(const ExprBackground& background) {
    if (background.none) {
        return NO_COMMENT_BACKGROUND;
    }
    return (background.rgb[0] << (2 * 8)) | (background.rgb[1] << 8) | background.rgb[2];
}

// Skips n bytes of the stream, taken in chunks: the count allocates nothing ahead.
void SkipBytes(oIStream& in, int32_t n) {
    std::array<char, SKIP_CHUNK> buffer{};
    while (n > 0) {
        const size_t want = std::min<size_t>(SKIP_CHUNK, static_cast<size_t>(n));
        if (in.getBinary(buffer.data(), want) != want) {
            Malformed();
        }
        n -= static_cast<int32_t>(want);
    }
}

// n bytes as they stand in the file, taken in chunks: the count allocates nothing ahead.
// Style runs are binary, and line-end folding would turn their zero bytes into line feeds
// and shorten CR LF pairs, so neither part goes through it; the text's own CR or LF line
// ends are both taken as line breaks when the comment is rebuilt.
std::string ReadRawBytes(int32_t n) {
    std::string out;
    std::array<char, SKIP_CHUNK> buffer{};
    while (n > 0) {
        const size_t want = std::min<size_t>(SKIP_CHUNK, static_cast<size_t>(n));
        if (In().getBinary(buffer.data(), want) != want) {
            Malformed();
        }
        out.append(buffer.data(), want);
        n -= static_cast<int32_t>(want);
    }
    return out;
}

struct RawCommentHead {
    int32_t width = 0;
    int32_t textLength = 0;
    int32_t styleLength = 0;
};

RawCommentHead ReadRawCommentHead(oIStream& in) {
    RawCommentHead head;
    (void)ReadNumberField(in, RAW_COMMENT_SHORT_FIELD);
    head.width = ReadNumberField(in, RAW_COMMENT_SHORT_FIELD);
    head.textLength = ReadNumberField(in, RAW_COMMENT_LENGTH_FIELD);
    head.styleLength = ReadNumberField(in, RAW_COMMENT_LENGTH_FIELD);
    return head;
}

// The older form: plain text and its style runs, rebuilt with the fonts of the "m" record.
void ReadRawComment(RecordContext& ctx) {
    const RawCommentHead head = ReadRawCommentHead(In());
    const int32_t width = head.width;
    const std::string text = ReadRawBytes(head.textLength);
    const std::string runs = ReadRawBytes(head.styleLength);
    MathObj row =
        NewCommentRow(seam<StyledComments>().toComment(text, text.size(), runs,
                                                       width > 0 ? width : DEFAULT_COMMENT_WIDTH),
                      ORDINARY_COMMENT);
    InsertReadRow(row, ctx.entry);
    Select(row);
}

// The bytes from `start` to the stream's position: one block of expression code, or nothing
// when they are not exactly one.
std::string CodeReadSince(oIMemoryStream& file, int64_t start) {
    const int64_t end = file.tell();
    std::string code;
    if (end <= start) {
        return code;
    }
    code.resize(static_cast<size_t>(end - start));
    file.seek(start);
    const size_t got = file.getBinary(code.data(), code.size());
    file.seek(end);
    if (got != code.size() || !code.starts_with(EXPR_START_MARKER) ||
        !code.ends_with(EXPR_END_MARKER)) {
        code.clear();
    }
    return code;
}

struct CommentHead {
    char kind = ORDINARY_COMMENT;
    bool code = false; // expression code follows; else the older raw form
};

CommentHead ReadCommentHead(oIStream& in) {
    CommentHead head;
    int32_t c = in.getChar();
    if (c >= 'a' && c <= 'z') {
        head.kind = static_cast<char>(c);
        for (int32_t i = 0; i < 3; ++i) {
            (void)ReadNumberField(in, COMMENT_HEADER_FIELD);
        }
    } else {
        in.unGetChar(c);
    }
    c = in.getChar();
    if (c != TOKEN_LINE_FEED) {
        in.unGetChar(c);
    }
    c = in.getChar();
    in.unGetChar(c);
    head.code = c == ']';
    return head;
}

void ReadCommentRecord(RecordContext& ctx) {
    const CommentHead head = ReadCommentHead(In());
    const char kind = head.kind;
    if (!head.code) {
        ReadRawComment(ctx);
        return;
    }
    auto* const file = _commentTreesLater ? dynamic_cast<oIMemoryStream*>(&In()) : nullptr;
    const int64_t start = file != nullptr ? file->tell() : 0;
    OwnedItem content = etReadExprCode(In());
    const int32_t background = PackedBackground(etLastBackground());
    MathObj row = nullptr;
    if (file != nullptr) {
        // The tree was read to check the code; its memory serves the next comment, and this
        // one is built again from its code when it is first laid out or used.
        std::string code = CodeReadSince(*file, start);
        if (!code.empty()) {
            content.reset();
            row = NewWaitingCommentRow(
                std::move(code), std::string(_storedStyles[STYLE_PLAIN].name()), kind, background);
        }
    }
    if (row == nullptr) {
        row = NewCommentRow(std::move(content), kind, background);
    }
    InsertReadRow(row, ctx.entry);
    Select(row);
}

void ReadSkippedBlock(RecordContext& ctx) {
    SkipBytes(In(), ReadNumberField(In(), SKIPPED_BLOCK_FIELD));
    Select(ctx.entry.obj, ctx.entry.pos);
}

// --- Trailers, flags, steps -------------------------------------------------------------------

// The nearest earlier row of the theory whose indent is not the continuation mark.
int32_t EarlierIndent(MathObj theory, int32_t index) {
    for (int32_t j = index - 1; j >= FirstProp(theory); --j) {
        const uint8_t indent = Blk(GetSubObj(theory, j)).indent;
        if (indent != ROW_CONTINUES) {
            return indent;
        }
    }
    return 0;
}

void ReadTrailer(RecordContext& ctx) {
    const int32_t flags = ReadNumberField(In(), TRAILER_FLAGS_FIELD);
    int32_t level = ReadNumberField(In(), TRAILER_INDENT_FIELD);
    MathObj row = ctx.entry.obj != nullptr ? GetSelProp(ctx.entry.obj) : nullptr;
    if (row == nullptr || ParentOf(row) == nullptr) {
        Malformed();
    }
    uint8_t rowFlags = Blk(row).flags & static_cast<uint8_t>(~(OBJ_COLLAPSED | OBJ_LOCKED_ROW));
    rowFlags |= (flags & TRAILER_COLLAPSED) != 0 ? OBJ_COLLAPSED : 0;
    rowFlags |= (flags & TRAILER_LOCKED) != 0 ? OBJ_LOCKED_ROW : 0;
    if (level != ROW_CONTINUES && Entry().depth == 0) {
        level = std::min<int32_t>(level + Entry().baseIndent, MAX_ROW_INDENT);
    }
    MathObj theory = ParentOf(row);
    const int32_t index = IndexInParent(row);
    if (index <= FirstProp(theory)) {
        if (level != 0) {
            level = 0;
            rowFlags &= static_cast<uint8_t>(~OBJ_COLLAPSED);
        }
    } else if (level != ROW_CONTINUES && level > EarlierIndent(theory, index) + 1) {
        level = EarlierIndent(theory, index) + 1;
        rowFlags &= static_cast<uint8_t>(~OBJ_COLLAPSED);
    }
    Blk(row).indent = static_cast<uint8_t>(level);
    Blk(row).flags = rowFlags;
    Select(row);
}

void ReadStatementFlag(RecordContext& ctx) {
    MathObj row = ctx.entry.obj != nullptr ? GetSelProp(ctx.entry.obj) : nullptr;
    if (!IsStatementOrConclusion(row)) {
        Malformed();
    }
    StatementFields(row).flags |= STATEMENT_WORKING;
    Select(row);
}

void ReadStepsRecord(RecordContext& ctx) {
    MathObj row = ctx.entry.obj;
    if (!IsStatementOrConclusion(row)) {
        Malformed();
    }
    txconc(row, nullptr);
    (void)ReadSteps(row, In(), reader.version.file);
    Select(row);
}

// --- Dependencies -----------------------------------------------------------------------------

// The numbers of one path, innermost first, without its closing -1.
std::vector<int32_t> ReadPath() {
    std::vector<int32_t> path;
    for (;;) {
        const int32_t index = ReadNumberField(In(), PATH_INDEX_FIELD);
        if (index == -1) {
            return path;
        }
        if (static_cast<int32_t>(path.size()) >= MAX_PATH_DEPTH) {
            Malformed();
        }
        path.push_back(index);
    }
}

// Applied outermost first: the last number inside the entry's holder, counted from the
// insertion index; each earlier one inside the theory found, counted from its first row.
MathObj ResolvePath(const std::vector<int32_t>& path) {
    if (path.empty()) {
        Malformed();
    }
    MathObj theory = Entry().holder;
    int32_t base = Entry().insertIndex;
    MathObj found = nullptr;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (theory == nullptr || !IsTheoryObj(theory)) {
            Malformed();
        }
        const int32_t at = base + *it;
        if (at < FirstProp(theory) || at >= SubObjCount(theory)) {
            Malformed();
        }
        found = GetSubObj(theory, at);
        theory = found;
        base = found != nullptr && IsTheoryObj(found) ? FirstProp(found) : 0;
    }
    if (found == nullptr) {
        Malformed();
    }
    return found;
}

void ReadDependencyRecord(RecordContext& ctx) {
    const int32_t count = ReadNumberField(In(), DEPENDENCY_COUNT_FIELD);
    MathObj conclusion = ResolvePath(ReadPath());
    if (!IsStatementOrConclusion(conclusion)) {
        Malformed();
    }
    if (ObjType(conclusion) == OBJ_STATEMENT) {
        txconc(conclusion, nullptr);
    }
    bool failed = false;
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<int32_t> path = ReadPath();
        if (failed) {
            continue;
        }
        try {
            ErrorFrame frame;
            (void)ContingIndex(conclusion, ResolvePath(path));
        } catch (const QvError&) {
            (void)ReportErrorObj(ContingencyBugError, conclusion);
            failed = true;
        }
    }
    Select(ctx.entry.obj, ctx.entry.pos);
}

// --- Other records ----------------------------------------------------------------------------

void ReadLockRecord(RecordContext& ctx) {
    const int32_t key = ReadNumberField(In(), LOCK_KEY_FIELD);
    (void)ReadNumberField(In(), LOCK_RESERVED_FIELD);
    if (key == 0) {
        if (reader.lock == nullptr) {
            Malformed();
        }
        _textInStream = reader.outer;
        reader.outer = nullptr;
        reader.lock.reset();
    } else {
        if (reader.lock != nullptr) {
            Malformed();
        }
        reader.outer = _textInStream;
        reader.lock = std::make_unique<DekryptStream>(*_textInStream, key);
        _textInStream = reader.lock.get();
        if (CurrentNotebook() != nullptr) {
            CurrentNotebook()->locked = true;
            CurrentNotebook()->lockKey = key;
        }
    }
    Select(ctx.entry.obj, ctx.entry.pos);
}

void ReadSettingsFields(RecordContext& ctx) {
    if (_curSettings == nullptr) {
        Malformed();
    }
    ReadSettingsRecord(In(), *_curSettings);
    _curSettings->measureFonts(/*checkScript=*/false);
    Select(ctx.entry.obj, ctx.entry.pos);
    if (_curSettings->useSymbolFont != 0) {
        seam<SettingsEffect>().applySettings();
        // The rest of the file is typed as it was written, whatever entry mode the notebook
        // keeps for its user.
        _fortranish = true;
    }
}

void ReadVersionRecord(RecordContext& ctx) {
    (void)CheckFileVersion(In());
    std::string name;
    std::string detail;
    ReadHeaderStrings(In(), name, detail);
    if (CurrentNotebook() != nullptr) {
        TakeHeaderTexts(*CurrentNotebook(), name, detail);
    }
    Select(ctx.entry.obj, ctx.entry.pos);
}

void ReadWindowRecord(RecordContext& ctx) {
    (void)ReadWindowFields(In());
    Select(ctx.entry.obj, ctx.entry.pos);
}

void ReadEndRecord(RecordContext& /*ctx*/) {
    reader.reading = false;
    (void)In().getChar();
}

// --- Graphs and their elements ----------------------------------------------------------------

void ReadGraphRecord(RecordContext& ctx, bool solid) {
    if (Entry().depth >= MAX_PATH_DEPTH) {
        Malformed();
    }
    OwnedObj graph(solid ? NewGraph3DObj(nullptr, nullptr, nullptr)
                         : NewGraphObj(nullptr, nullptr));
    const GraphRecordNews news = ReadGraphFields(In(), graph.get(), reader.version.file);
    MathObj row = graph.get();
    InsertReadRow(graph.release(), ctx.entry);
    // A graph holds plot elements, never another graph.
    if (GraphOf(ParentOf(row)) != nullptr) {
        Malformed();
    }
    if (CurrentNotebook() != nullptr && news.animating) {
        CurrentNotebook()->pendingAnimation = row;
    }
    if (CurrentNotebook() != nullptr && news.spinning) {
        CurrentNotebook()->pendingGraphScales = row;
    }
    ++Entry().depth;
    Select(GetSubObj(row, GraphSettingsIndex(row)));
    StartSlot();
}
// A real field: "?" is the undefined value, the infinity byte infinity.
double ReadRealField(oIStream& in) {
    double value = 0;
    if (!ParseTableToken(ReadToken(in, REAL_TOKEN_LIMIT), &value)) {
        Malformed();
    }
    return value;
}

struct TableHead {
    int32_t kind = 'R';
    int32_t flags = 0;
    double start = 0;
    double step = 0;
    double count = 0;
};

// The header line of a table, through its end.
TableHead ReadTableHead(oIStream& in) {
    TableHead head;
    head.kind = in.getChar();
    if (head.kind != 'R' && head.kind != 'C') {
        Malformed();
    }
    (void)ReadNumberField(in, TABLE_KIND_FIELD);
    head.flags = ReadNumberField(in, TABLE_FLAGS_FIELD);
    head.start = ReadRealField(in);
    head.step = ReadRealField(in);
    head.count = ReadRealField(in);
    if (!(head.count >= 0 && head.count <= MAX_STORED_TABLE_COUNT) ||
        head.count != std::floor(head.count)) {
        Malformed();
    }
    SkipRestOfLine(in);
    return head;
}

// The header line, then the values, read up to the stored count; the definition follows as
// the table's first slot.
void ReadTableRecord(RecordContext& ctx) {
    const TableHead head = ReadTableHead(In());
    const int32_t kind = head.kind;
    const int32_t flags = head.flags;
    const double start = head.start;
    const double step = head.step;
    const double count = head.count;
    OwnedObj table(NewTable(1, kind == 'C', 0));
    TablePayload& fields = TableFields(table.get());
    fields.start = start;
    fields.step = step;
    fields.flags |=
        ((flags & 1) != 0 ? TABLE_HEADER_SHOWN : 0) | ((flags & 2) != 0 ? TABLE_ALT_TITLE : 0);
    TableReadValues(table.get(), static_cast<int32_t>(count), In());
    MathObj row = table.release();
    InsertReadRow(row, ctx.entry);
    Select(GetSubObj(row, TABLE_HEADING));
    StartSlot();
}

void ReadGraph2DRecord(RecordContext& ctx) {
    ReadGraphRecord(ctx, /*solid=*/false);
}

void ReadGraph3DRecord(RecordContext& ctx) {
    ReadGraphRecord(ctx, /*solid=*/true);
}

// The drawing mode of the graph the entry's rows go into; a graph row selected as a whole
// takes rows after it, in its own theory.
int32_t EntryDrawMode(const SelRec& entry) {
    MathObj obj = entry.obj;
    if (obj != nullptr && IsGraphObj(obj) && !IsInsidePosition(entry)) {
        obj = ParentOf(obj);
    }
    return GraphDrawMode(GraphOf(obj));
}

MathObj NewReadElem(char type, int32_t mode) {
    switch (type) {
    case OBJ_CURVE:
        return NewLineElem(nullptr, nullptr, mode);
    case OBJ_AXES:
        return NewXElem(nullptr, nullptr, nullptr, mode);
    case OBJ_TITLE_TAG:
        return NewYElem(nullptr, nullptr, mode);
    case OBJ_GRID_LINES:
        return NewRElem(nullptr, nullptr, nullptr, nullptr);
    case OBJ_POINT_SET:
        return NewPointSetObj(nullptr, nullptr, nullptr, mode);
    case OBJ_VECTOR_FIELD:
        return NewFieldElem(nullptr, nullptr, nullptr, mode);
    case OBJ_SURFACE:
        return NewDataObj(nullptr, nullptr, nullptr, nullptr, mode);
    default:
        return NewContourElem(nullptr, nullptr, nullptr, nullptr, mode);
    }
}

template <char Type>
void ReadElemRecord(RecordContext& ctx) {
    OwnedObj elem(NewReadElem(Type, EntryDrawMode(ctx.entry)));
    ReadElemFields(In(), elem.get());
    MathObj row = elem.get();
    InsertReadRow(elem.release(), ctx.entry);
    Select(GetSubObj(row, FirstSubObjIndex(row)));
    StartSlot();
}

void ReadSamples(RecordContext& ctx) {
    MathObj row = ctx.entry.obj != nullptr ? GetSelProp(ctx.entry.obj) : nullptr;
    ReadSampleRecord(In(), row, reader.oldSamples);
    Select(ctx.entry.obj, ctx.entry.pos);
}
// Fonts of older comments by number: pairs of code and name up to the code -1, then one
// character.
void ReadFontTable(RecordContext& ctx) {
    for (int32_t entries = 0;; ++entries) {
        const int32_t code = ReadNumberField(In(), FONT_CODE_FIELD);
        if (code == -1) {
            break;
        }
        if (entries >= MAX_FONT_TABLE_ENTRIES) {
            Malformed();
        }
        seam<StyledComments>().addFontName(code, ReadTextField(In(), FONT_NAME_FIELD.capacity));
    }
    (void)In().getChar();
    Select(ctx.entry.obj, ctx.entry.pos);
}

// Records are looked up by the letter after the marker, "@" to "w"; the records of kinds
// this program cannot keep yet come in as entries here.
constexpr int32_t FIRST_RECORD_LETTER = '@';
constexpr int32_t LAST_RECORD_LETTER = 'w';
constexpr size_t RECORD_TABLE_SIZE = 128;

void SetHandler(std::array<RecordHandler, RECORD_TABLE_SIZE>& table, std::string_view letters,
                RecordHandler handler) {
    for (const char c : letters) {
        table[static_cast<unsigned char>(c)] = handler;
    }
}

std::array<RecordHandler, RECORD_TABLE_SIZE> MakeRecordTable() {
    std::array<RecordHandler, RECORD_TABLE_SIZE> table{};
    SetHandler(table, "A", &ReadStatementRecord);
    SetHandler(table, "B", &ReadBlankRecord);
    SetHandler(table, "T", &ReadSubTheoryRecord);
    SetHandler(table, "t", &ReadEndOfTheory);
    SetHandler(table, "V", &ReadDeclarationRecord);
    SetHandler(table, "I", &ReadIndependenceRecord);
    SetHandler(table, "H", &ReadRuleRecord);
    SetHandler(table, "Q", &ReadCommentRecord);
    SetHandler(table, "P`", &ReadSkippedBlock);
    SetHandler(table, "p", &ReadTrailer);
    SetHandler(table, "d", &ReadStatementFlag);
    SetHandler(table, "s", &ReadStepsRecord);
    SetHandler(table, "c", &ReadDependencyRecord);
    SetHandler(table, "k", &ReadLockRecord);
    SetHandler(table, "f", &ReadSettingsFields);
    SetHandler(table, "v", &ReadVersionRecord);
    SetHandler(table, "w", &ReadWindowRecord);
    SetHandler(table, "e", &ReadEndRecord);
    SetHandler(table, "G", &ReadGraph2DRecord);
    SetHandler(table, "Z", &ReadGraph3DRecord);
    SetHandler(table, "N", &ReadTableRecord);
    SetHandler(table, "L", &ReadElemRecord<OBJ_CURVE>);
    SetHandler(table, "X", &ReadElemRecord<OBJ_AXES>);
    SetHandler(table, "Y", &ReadElemRecord<OBJ_TITLE_TAG>);
    SetHandler(table, "R", &ReadElemRecord<OBJ_GRID_LINES>);
    SetHandler(table, "S", &ReadElemRecord<OBJ_POINT_SET>);
    SetHandler(table, "F", &ReadElemRecord<OBJ_VECTOR_FIELD>);
    SetHandler(table, "D", &ReadElemRecord<OBJ_SURFACE>);
    SetHandler(table, "O", &ReadElemRecord<OBJ_CONTOUR>);
    SetHandler(table, "g", &ReadSamples);
    SetHandler(table, "m", &ReadFontTable);
    return table;
}

RecordHandler HandlerOf(int32_t letter) {
    static const std::array<RecordHandler, RECORD_TABLE_SIZE> table = MakeRecordTable();
    if (letter < FIRST_RECORD_LETTER || letter > LAST_RECORD_LETTER) {
        return nullptr;
    }
    return table[static_cast<size_t>(letter)];
}

// What follows a record marker: the record's letter, or 0 for a marker that only selects the
// entry again (a blank, or a line feed and the blanks after it). Anything else is malformed.
int32_t ReadRecordLetter(oIStream& in) {
    const int32_t c = in.getChar();
    if (c == TOKEN_LINE_FEED) {
        if (in.getChar() != TOKEN_BLANK) {
            Malformed();
        }
        int32_t next = in.getChar();
        while (next == TOKEN_BLANK) {
            next = in.getChar();
        }
        in.unGetChar(next);
        return 0;
    }
    if (c == TOKEN_BLANK) {
        return 0;
    }
    if (HandlerOf(c) == nullptr) {
        Malformed();
    }
    return c;
}

void ReadRecord(const SelRec& entry) {
    const int32_t c = ReadRecordLetter(In());
    if (c == 0) {
        Select(entry.obj, entry.pos);
        return;
    }
    RecordHandler handler = HandlerOf(c);
    reader.slot.reset();
    RecordContext ctx{entry};
    ++_readCounts.records;
    handler(ctx);
}

MathObj LastRowOrRoot(MathObj root) {
    return SubObjCount(root) > FirstProp(root) ? GetSubObj(root, SubObjCount(root) - 1) : root;
}

void ReadRecordForSelection() {
    const int32_t count =
        CurrentNotebook() != nullptr && CurrentSelList() != nullptr ? SelectionCount() : 0;
    if (count == 1) {
        // The usual record, read at one place: no list copied for it.
        const SelRec only = CurrentSelList()[0];
        UnselectAll();
        reader.current = 0;
        ReadRecord(only);
        return;
    }
    // Only the live entries are copied: a whole list per record cost more than the record.
    std::vector<SelRec> selection;
    if (count > 0) {
        selection.assign(CurrentSelList(), CurrentSelList() + count);
    }
    UnselectAll();
    if (count == 0) {
        MathObj root = CurrentNotebook() != nullptr ? CurrentNotebook()->root : nullptr;
        if (root == nullptr) {
            Malformed();
        }
        reader.current = 0;
        reader.entries.resize(1);
        reader.entries[0] = InsertEntry{root, 0, SubObjCount(root), 0};
        ReadRecord(SelRec{LastRowOrRoot(root), SEL_WHOLE});
        return;
    }
    // Records of the whole notebook (lock, settings, version, window, end) apply once; the
    // lock record in particular switches the stream, which a replay must not do twice.
    const int32_t letter = In().getChar();
    In().unGetChar(letter);
    if (letter != END_OF_STREAM &&
        std::string_view("kfvwe").find(static_cast<char>(letter)) != std::string_view::npos) {
        reader.current = 0;
        ReadRecord(selection[0]);
        for (int32_t i = 1; i < count; ++i) {
            Select(selection[static_cast<size_t>(i)].obj, selection[static_cast<size_t>(i)].pos);
        }
        return;
    }
    const int64_t position = In().tell();
    for (int32_t i = 0; i < count; ++i) {
        In().seek(position);
        reader.current = static_cast<size_t>(i);
        ReadRecord(selection[static_cast<size_t>(i)]);
    }
}

InsertEntry EntryFor(const SelRec& entry) {
    MathObj obj = entry.obj;
    if (ParentOf(obj) == nullptr) {
        return InsertEntry{obj, 0, IsTheoryObj(obj) ? SubObjCount(obj) : 0, 0};
    }
    MathObj row = GetSelProp(obj);
    if (row == nullptr || ParentOf(row) == nullptr) {
        Malformed();
    }
    MathObj theory = ParentOf(row);
    int32_t at = IndexInParent(row);
    while (Blk(GetSubObj(theory, at)).indent == ROW_CONTINUES && at > FirstProp(theory)) {
        --at;
    }
    row = GetSubObj(theory, at);
    if (IsTheoryObj(row) && SubObjCount(row) <= FirstProp(row)) {
        return InsertEntry{row, 0, FirstProp(row), 0};
    }
    return InsertEntry{theory, Blk(row).indent, RowGroupEnd(theory, at), 0};
}

void BuildInsertionTable() {
    reader.entries.clear();
    reader.current = 0;
    for (const SelRec& entry : CurrentSelection()) {
        reader.entries.push_back(EntryFor(entry));
    }
    if (reader.entries.empty()) {
        reader.entries.push_back(InsertEntry{});
    }
}

void ClearOldFileState() {
    seam<StyledComments>().freeFontNames();
    reader.firstVersion = false;
    reader.oldSamples = false;
    reader.oldPrecedence = false;
    SelectPrecedenceTable(false);
    EndReadLock();
    reader.slot.reset();
    reader.entries.clear();
}

// --- Head ---------------------------------------------------------------------------------------

std::string DecodeNameToken(const std::string& token) {
    std::string text;
    for (size_t i = 0; i + 1 < token.size() && text.size() < HEADER_TEXT_LIMIT; i += 2) {
        const int32_t high = token[i] - 'a';
        const int32_t low = token[i + 1] - 'a';
        if (high < 0 || high > NIBBLE_MAX || low < 0 || low > NIBBLE_MAX) {
            Malformed();
        }
        const int32_t shift = NAME_SHIFTS[(i / 2) % NAME_SHIFTS.size()];
        text.push_back(
            static_cast<char>((((high << NIBBLE_BITS) | low) - shift) & FIELD_BYTE_MASK));
    }
    return text;
}

std::string DecodeDetailToken(const std::string& token) {
    std::string text;
    for (size_t i = 0; i < token.size() && text.size() < HEADER_TEXT_LIMIT; ++i) {
        const int32_t shift = DETAIL_SHIFTS[i % DETAIL_SHIFTS.size()];
        text.push_back(
            static_cast<char>((static_cast<unsigned char>(token[i]) - shift) & FIELD_BYTE_MASK));
    }
    return text;
}

} // namespace

FileVersion CheckFileVersion(oIStream& in) {
    FileVersion version;
    version.file = ReadNumberField(in, FILE_VERSION_FIELD);
    version.needed = version.file >= NEEDED_FIELD_VERSION
                         ? ReadNumberField(in, NEEDED_VERSION_FIELD)
                         : NEEDED_WHEN_ABSENT;
    const int32_t program = ProgramFileVersion();
    if (version.file < FIRST_VERSION && version.file <= program) {
        (void)xErrorAlert(OlderVersionFileError);
    }
    // A newer file is announced even when it claims to be readable here, since what it
    // holds beyond this version would be lost on saving.
    if (version.file > program || program < version.needed) {
        (void)xErrorAlert(NewerVersionFileError);
    }
    reader.version = version;
    reader.firstVersion = version.file == FIRST_VERSION;
    reader.oldSamples = version.file <= SAMPLE_FLAGS_VERSION;
    reader.oldPrecedence = version.file <= OLD_PRECEDENCE_VERSION;
    SelectPrecedenceTable(reader.oldPrecedence);
    return version;
}

void ReadHeaderStrings(oIStream& in, std::string& first, std::string& second) {
    first.clear();
    second.clear();
    for (int32_t c = in.getChar(); c != END_OF_STREAM; c = in.getChar()) {
        if (c == '~') {
            in.unGetChar(c);
            return;
        }
        if (c == '$') {
            first = DecodeNameToken(ReadToken(in, HEADER_TOKEN_LIMIT));
        } else if (c == '#') {
            second = DecodeDetailToken(ReadToken(in, HEADER_TOKEN_LIMIT));
        }
    }
}

WindowFields ReadWindowFields(oIStream& in) {
    WindowFields w;
    w.top = ReadNumberField(in, WINDOW_EDGE_FIELD);
    w.left = ReadNumberField(in, WINDOW_EDGE_FIELD);
    w.height = ReadNumberField(in, WINDOW_EDGE_FIELD);
    w.width = ReadNumberField(in, WINDOW_EDGE_FIELD);
    w.vScroll = ReadNumberField(in, WINDOW_SCROLL_FIELD);
    w.vRange = std::max(1, ReadNumberField(in, WINDOW_SCROLL_FIELD));
    w.hScroll = ReadNumberField(in, WINDOW_SCROLL_FIELD);
    w.hRange = std::max(1, ReadNumberField(in, WINDOW_SCROLL_FIELD));
    return w;
}

FileHead ReadNotebookHead(oIStream& in) {
    FileHead head;
    int32_t c = in.getChar();
    if (c == END_OF_STREAM) {
        xThrowError(BadPLPEmptyError);
    }
    if (c == 'x') {
        c = in.getChar();
    }
    if (c == OLD_MARKER) {
        if (in.getChar() != 'v') {
            Malformed();
        }
        head.version = CheckFileVersion(in);
        (void)in.skipTo(static_cast<char>(OLD_MARKER));
    } else {
        if (c != '~') {
            (void)in.skipTo('~');
        }
        while (in.getChar() != 'v') {
            (void)in.skipTo('~');
        }
        head.version = CheckFileVersion(in);
        ReadHeaderStrings(in, head.userName, head.userDetail);
    }
    (void)in.skipTo('w');
    head.window = ReadWindowFields(in);
    return head;
}

void EndReadLock() {
    if (reader.lock != nullptr) {
        _textInStream = reader.outer;
        reader.outer = nullptr;
        reader.lock.reset();
    }
}

namespace {

// The walk of a text that counts its rows: the reader's own framing and field readers, so
// that every byte the reader takes as a record's field (a comment's expression code, a skipped
// block, a locked part's coding) is taken so here, and every other byte is typed text, which
// makes no row. Fields of numbers alone are left to be passed over as typed text.
class RowRecordScan {
public:
    explicit RowRecordScan(std::string_view text)
        : plain(text.data(), text.size()) {}

    int32_t count() {
        try {
            const ErrorFrame frame;
            for (;;) {
                const int32_t c = in->getChar();
                if (c == END_OF_STREAM) {
                    break;
                }
                if (c != '~' && c != OLD_MARKER) {
                    continue;
                }
                const int32_t letter = ReadRecordLetter(*in);
                noteRow(letter);
                if (letter == 'e') {
                    break;
                }
                skipFields(letter);
            }
        } catch (const QvError& e) {
            // The reader stops where the text is malformed, and reads nothing after it.
            if (e.code == oOutOfMemoryError) {
                throw;
            }
        }
        return rows;
    }

private:
    void noteRow(int32_t letter) {
        // The records that make a row where they are read; 'T' also opens a group.
        constexpr std::string_view ROW_LETTERS = "ABTVIHQGZN";
        if (letter == 't') {
            depth = std::max(0, depth - 1);
        } else if (letter != 0 && ROW_LETTERS.find(static_cast<char>(letter)) != ROW_LETTERS.npos) {
            rows += depth == 0 ? 1 : 0;
            depth += letter == 'T' ? 1 : 0;
        }
    }

    void skipFields(int32_t letter) {
        switch (letter) {
        case 'Q': {
            if (ReadCommentHead(*in).code) {
                etSkipExprCode(*in);
                break;
            }
            const RawCommentHead head = ReadRawCommentHead(*in);
            SkipBytes(*in, head.textLength);
            SkipBytes(*in, head.styleLength);
            break;
        }
        case 'P':
        case '`':
            SkipBytes(*in, ReadNumberField(*in, SKIPPED_BLOCK_FIELD));
            break;
        case 'V':
            (void)in->getChar();
            (void)in->getChar();
            (void)ReadTextField(*in, BEHAVIOUR_FIELD.capacity);
            break;
        case 'I':
        case 'H':
            (void)in->getChar();
            break;
        case 'N':
            (void)ReadTableHead(*in);
            break;
        case 'm':
            skipFontTable();
            break;
        case 'v': {
            if (ReadNumberField(*in, FILE_VERSION_FIELD) >= NEEDED_FIELD_VERSION) {
                (void)ReadNumberField(*in, NEEDED_VERSION_FIELD);
            }
            std::string name;
            std::string detail;
            ReadHeaderStrings(*in, name, detail);
            break;
        }
        case 'k':
            switchLock();
            break;
        default:
            break;
        }
    }

    void skipFontTable() {
        for (int32_t entries = 0;; ++entries) {
            if (ReadNumberField(*in, FONT_CODE_FIELD) == -1) {
                break;
            }
            if (entries >= MAX_FONT_TABLE_ENTRIES) {
                Malformed();
            }
            (void)ReadTextField(*in, FONT_NAME_FIELD.capacity);
        }
        (void)in->getChar();
    }

    // A locked part is read through its decoder, as the reader reads it.
    void switchLock() {
        const int32_t key = ReadNumberField(*in, LOCK_KEY_FIELD);
        (void)ReadNumberField(*in, LOCK_RESERVED_FIELD);
        if ((key == 0) != (lock != nullptr)) {
            Malformed();
        }
        if (key == 0) {
            in = &plain;
            lock.reset();
        } else {
            lock = std::make_unique<DekryptStream>(plain, key);
            in = lock.get();
        }
    }

    oIMemoryStream plain;
    std::unique_ptr<DekryptStream> lock;
    oIStream* in = &plain;
    int32_t depth = 0;
    int32_t rows = 0;
};

} // namespace

int32_t CountRowRecords(std::string_view text) {
    return RowRecordScan(text).count();
}

void ReadIntoSelection() {
    // Keys typed on many deep entries find each entry's row and depth kept from the key
    // before.
    const SelectionFactsScope kept;
    BuildInsertionTable();
    reader.reading = true;
    reader.slot.reset();
    _typedForms.clear();
    while (reader.reading) {
        const int32_t c = In().getChar();
        SettleForms(c);
        if (c == END_OF_STREAM) {
            break;
        }
        if (c == '~' || c == OLD_MARKER) {
            ReadRecordForSelection();
        } else {
            TypeChar(c);
        }
        xCheckAbort();
    }
    reader.reading = false;
}

// The edit modes of a read: typed text builds expressions the way files were written
// (Fortran-like entry), quietly, without an undo entry per step. The file-reading flag stays
// set after the read until the next command clears it.
class ReadingModes {
public:
    ReadingModes()
        : undoEachStep(_undoEachStep)
        , fortranish(_fortranish)
        , reading(_readingNotebook) {
        _readingNotebook = true;
        _quietEdit = true;
        _undoEachStep = false;
        _fortranish = true;
    }
    ~ReadingModes() {
        _undoEachStep = undoEachStep;
        _fortranish = fortranish;
        _readingNotebook = reading;
    }
    ReadingModes(const ReadingModes&) = delete;
    ReadingModes& operator=(const ReadingModes&) = delete;
    ReadingModes(ReadingModes&&) = delete;
    ReadingModes& operator=(ReadingModes&&) = delete;

private:
    bool undoEachStep = true;
    bool fortranish = false;
    bool reading = false;
};

void ReadNotebook() {
    {
        const ScopedValue<oIStream*> plain(_textInStream);
        seam<StyledComments>().freeFontNames();
        const AtScopeEnd cleared([] { ClearOldFileState(); });
        const ReadingModes modes;
        const ScopedValue treesLater(_commentTreesLater, true);
        ErrorFrame frame;
        ReadIntoSelection();
    }
    // The entry mode follows the settings again; applying them invalidates the notebook
    // (one walk over it less, when they are there to apply).
    seam<SettingsEffect>().applySettings();
    if (CurrentNotebook() != nullptr && _curSettings == nullptr) {
        InvalNotebook(CurrentNotebook());
    }
    UnselectAll();
}

bool KeepPartlyReadNotebook(int32_t code) {
    return FileRecoveryMode() && code != NotYetImplementedError;
}

FileHead ReadNotebookStream(oIStream& in, Notebook& notebook) {
    notebook.makeCurrent();
    const ScopedValue<oIStream*> stream(_textInStream, &in);
    // Read whole or not, the notebook holds no change of the user's.
    const AtScopeEnd unchanged([&notebook] { notebook.changed = false; });
    FileHead head = ReadNotebookHead(in);
    TakeHeaderTexts(notebook, head.userName, head.userDetail);
    UnselectAll();
    SelectObj(notebook.root, SEL_WHOLE);
    ReadNotebook();
    return head;
}

} // namespace qv
