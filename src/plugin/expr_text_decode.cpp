/*
 * Copies the text from the marker on, the marker included, in one pass that drops line breaks and
 * turns four entities into their characters. Output is never scanned again, so "&amp;lt;" becomes
 * "&lt;" and not "<".
 */
#include "plugin/expr_text_decode.h"

#include <array>

namespace qv {
namespace {

struct Entity {
    char first;
    std::string_view rest;
    char decoded;
};

constexpr std::array<Entity, 4> ENTITIES{{
    {'a', "mp;", '&'},
    {'q', "uot;", '"'},
    {'l', "t;", '<'},
    {'g', "t;", '>'},
}};

} // namespace

std::optional<std::string> xnDecodeExprText(std::string_view text) {
    const size_t marker = text.find(EXPR_CODE_MARKER);
    if (marker == std::string_view::npos) {
        return std::nullopt;
    }
    std::string out;
    size_t pos = marker;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '\r' || c == '\n') {
            continue;
        }
        // An '&' as the last character has no letter to test, so it is kept as it is.
        if (c != '&' || pos >= text.size()) {
            out += c;
            continue;
        }
        const Entity* entity = nullptr;
        // The first letters all differ, so one letter decides the entity: "&ltx" gives "<x", the
        // missing ';' costing nothing.
        for (const Entity& candidate : ENTITIES) {
            if (text[pos] == candidate.first) {
                entity = &candidate;
            }
        }
        if (entity == nullptr) {
            out += c;
            continue;
        }
        out += entity->decoded;
        ++pos;
        for (const char expected : entity->rest) {
            if (pos >= text.size() || text[pos] != expected) {
                break;
            }
            ++pos;
        }
    }
    return out;
}

} // namespace qv
