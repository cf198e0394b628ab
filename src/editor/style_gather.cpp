#include "editor/style_gather.h"

#include <cstddef>

#include "base/assert_log.h"
#include "editor/expr.h"
#include "editor/layout.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "editor/traverse.h"
#include "framework/scoped_value.h"

namespace qv {

namespace {

TextStyle noStyle() {
    TextStyle s = tsMixedStyle();
    s.size = SIZE_NO_STYLE;
    return s;
}

// The gathering style and whether an element was merged into it yet.
class Gathering {
public:
    Gathering(const TextStyle& start, bool compare)
        : style(start)
        , compareNamed(compare) {}

    void merge(const eExpr* item) {
        const auto* text = dynamic_cast<const eChar*>(item);
        if (text == nullptr) {
            return;
        }
        if (firstItem) {
            style = text->textStyle();
            firstItem = false;
        } else {
            tsMergeMixed(style, text->textStyle());
        }
        if (compareNamed) {
            againstNamedStyles();
        }
    }

    // The text just before `at` in `owner`: the style a caret there continues.
    void mergeBefore(const eExpr* owner, int32_t at) {
        if (owner == nullptr) {
            return;
        }
        if (owner->isWord()) {
            if (at > 0) {
                merge(owner);
                return;
            }
            mergeBefore(owner->parent, owner->index);
            return;
        }
        if (!owner->isString()) {
            QV_CHECK(false, "getStartOfStringFont");
            return;
        }
        if (at > 0) {
            merge(owner->getSlot(at - 1));
            return;
        }
        // At the very start of a string: the item before the structure that holds it.
        const eExpr* holder = owner->parent;
        if (holder != nullptr && holder->parent != nullptr && holder->parent->isString() &&
            holder->index > 0) {
            merge(holder->parent->getSlot(holder->index - 1));
        }
    }

    TextStyle style;

private:
    // A style that a named stored style describes is kept as the change from it.
    void againstNamedStyles() {
        for (size_t n = 1; n < STORED_STYLE_COUNT; ++n) {
            const TextStyle& stored = _storedStyles[n];
            if (stored.named != 0 && tsMatchStyle(style, stored)) {
                tsStyleDelta(style, stored);
            }
        }
    }

    bool compareNamed = false;
    bool firstItem = true;
};

// `s` laid over `base`, its mixed fields kept mixed: laying over takes only set fields, and
// a field the selection mixes must still show as mixed.
TextStyle overPosition(const TextStyle& base, const TextStyle& s) {
    TextStyle out = base;
    tsApplyStyle(out, s);
    if (s.name() == FONT_MIXED) {
        out.setName(FONT_MIXED);
    }
    if (s.size == SIZE_MIXED) {
        out.size = SIZE_MIXED;
    }
    for (size_t f = 0; f < STYLE_FIELD_COUNT; ++f) {
        if (s.fields[f] == FIELD_MIXED) {
            out.fields[f] = FIELD_MIXED;
        }
    }
    if (s.italicMode() == FIELD_MIXED) {
        out.setItalicMode(FIELD_MIXED);
    }
    if (s.measureMode() == FIELD_MIXED) {
        out.setMeasureMode(FIELD_MIXED);
    }
    return out;
}

} // namespace

TextStyle _currentStyle = noStyle();
TextStyle _lastShownStyle = noStyle();

void tsGatherStyle(const eSelection& record, TextStyle& s, bool first, bool compareNamed) {
    Gathering g(first ? tsUnchangedStyle() : s, compareNamed);
    // A caret continues the text before it; a range is the style of what it covers.
    const bool caret = record.start == record.end && record.rowStart == record.rowEnd;
    if (caret) {
        g.mergeBefore(record.owner, record.start);
    } else if (record.owner != nullptr) {
        // The walk reports where it went through _lastInsertion; the editing state keeps its own.
        const ScopedValue<eSelection> kept(_lastInsertion);
        eTraversal t;
        t.recurse = true;
        t.post = [&g](eExpr& item) {
            g.merge(&item);
        };
        eTraverseSel(record, t);
    }
    if (_editContext != nullptr) {
        tsApplyStyle(g.style, _editContext->insertionStyle);
    }
    s = g.style;
}

void tsComputeCurrentStyle() {
    _currentStyle = noStyle();
    if (_editContext == nullptr) {
        return;
    }
    bool first = true;
    for (const eSelection& record : _editContext->records()) {
        if (record.owner == nullptr) {
            continue;
        }
        TextStyle gathered;
        tsGatherStyle(record, gathered, /*first=*/true, /*compareNamed=*/false);
        TextStyle position;
        {
            const DrawStateSaver saved;
            applyAncestorSizeSteps(*record.owner);
            position = _layoutStyle;
        }
        const TextStyle here = overPosition(position, gathered);
        if (first) {
            _currentStyle = here;
            first = false;
        } else {
            tsMergeMixed(_currentStyle, here);
        }
    }
}

bool tsStyleChanged(bool test) {
    if (test && tsSameStyle(_currentStyle, _lastShownStyle)) {
        return true;
    }
    _lastShownStyle = _currentStyle;
    return false;
}

} // namespace qv
