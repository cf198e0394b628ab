/*
 * Serves a text by its id's offset from the first entry, so the generated table must hold
 * consecutive ids in rising order, without gaps.
 */
#include "support/compiled_texts.h"

namespace qv::test {

const char* CompiledStringProvider::getString(int32_t id) {
    const std::span<const CompiledText> texts = xCompiledEnglishTexts();
    if (texts.empty() || id < texts.front().id || id > texts.back().id) {
        return "";
    }
    return texts[static_cast<size_t>(id - texts.front().id)].text;
}

CompiledStringProvider& compiledStrings() {
    static CompiledStringProvider provider;
    return provider;
}

} // namespace qv::test
