// Fuzz target for the text catalog reader: a catalog file is outside data. Every input must
// read or stop with a program error, leaving a catalog whose every block is whole, and the
// catalog must then generate the text of a small string without crashing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/error_stack.h"
#include "editor/expr.h"
#include "editor/text_catalog.h"
#include "editor/text_generate.h"
#include "editor/text_items.h"
#include "editor/text_style.h"
#include "framework/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TextCatalog catalog;
    qv::etInitCatalog(catalog);
    try {
        const qv::ErrorFrame frame;
        qv::oIMemoryStream in(data, size);
        qv::etReadCatalog(catalog, in);
    } catch (const qv::QvError&) {
        // Bad compact integers or expression code stop the read; what was read stays.
    }
    for (const auto& block : catalog.blocks) {
        if (block.size() != qv::CATALOG_ENTRIES) {
            std::abort();
        }
    }
    qv::Owned<qv::eSimpString> s = qv::eNewEmptyString();
    qv::eString* grown = s->replaceRange(0, 0, 1);
    grown->setSlot(0, qv::oMake<qv::eWord>("a\x07?", 0, qv::tsUnchangedStyle(), 0));
    try {
        const qv::ErrorFrame frame;
        (void)qv::etGenerate(*s, qv::ExprBackground{}, catalog);
    } catch (const qv::QvError&) {
        // A template that pops more styles than it pushed is refused.
    }
    qv::etFreeCatalog(catalog);
    return 0;
}
