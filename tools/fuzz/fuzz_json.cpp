// Fuzz target: the JSON reader. An input whose first byte is even is a text, read both by the
// reader and by the library's own parser: within the bounds they must agree on every text (the
// same document, key order included, or both refuse), a refusal is one line, and refusing
// repeated keys refuses exactly the texts whose maps name a key twice. An odd first byte makes
// the next bytes the shape of a large document (nesting, maps of many keys): it must be refused
// exactly when it passes a bound, and built whole otherwise.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/json_read.h"
#include "tools/fuzz/fuzz_util.h"

using namespace zul;

namespace {

// The deepest nesting of brackets outside strings (the library's own copy of a deeper document
// would exhaust the stack when it is destroyed, so it is only asked about shallow texts).
size_t bracket_depth(std::string_view text) {
    size_t depth = 0, deepest = 0;
    bool in_text = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_text) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_text = false;
        } else if (c == '"') {
            in_text = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// A refusal for passing one of the reader's bounds (the library itself has none).
bool is_bound_refusal(const std::string& error) {
    return error.find("nested deeper than") != std::string::npos || error.find("more than") != std::string::npos;
}

void text_case(std::string_view text) {
    Json mine = Json::object();
    std::string error;
    const bool ok = json_parse(text, mine, &error);
    if (!ok) {
        fuzz::require_one_line(error, "a refusal is one line");
        fuzz::require(mine.is_object() && mine.empty(), "a refusal leaves the document unchanged");
    }
    Json strict;
    std::string strict_error;
    const bool strict_ok = json_parse(text, strict, &strict_error, DuplicateKeys::REFUSE);
    fuzz::require(!strict_ok || (ok && strict == mine), "what is read refusing repeated keys is read without refusing too");
    if (ok && !strict_ok) fuzz::require(strict_error.find("appears twice") != std::string::npos, "only a repeated key is refused");

    if (bracket_depth(text) > JSON_MAX_DEPTH) {
        fuzz::require(!ok, "a text nested too deeply is refused");
        return;
    }
    const Json theirs = Json::parse(text.begin(), text.end(), nullptr, false);
    if (ok) {
        fuzz::require(!theirs.is_discarded() && theirs == mine, "the reader reads what the library reads");
    } else if (!is_bound_refusal(error)) {
        fuzz::require(theirs.is_discarded(), "the reader refuses only what the library refuses, or what is past a bound");
    }
}

void shape_case(const uint8_t* data, size_t size) {
    if (size < 5) return;
    const size_t wrap = data[0] % 80;                       // lists around it all
    const size_t maps = data[1] % 24 + 1;                   // maps in the outer list
    const size_t keys = ((size_t(data[2]) << 8) | data[3]) % 12001;  // keys in each map
    const bool repeat = data[4] & 1;                        // the last map names its first key twice
    std::string text(wrap, '[');
    text += '[';
    for (size_t m = 0; m < maps; ++m) {
        text += m ? ",{" : "{";
        for (size_t k = 0; k < keys; ++k) text += (k ? ",\"" : "\"") + std::to_string(k) + "\":" + std::to_string(m);
        if (repeat && m + 1 == maps && keys > 0) text += ",\"0\":-1";
        text += '}';
    }
    text += ']';
    text += std::string(wrap, ']');
    const size_t entries = wrap + maps + maps * keys + (repeat && keys > 0 ? 1 : 0);
    const bool within = wrap + 2 <= JSON_MAX_DEPTH && keys <= JSON_MAX_MAP_KEYS && entries <= JSON_MAX_ENTRIES;
    Json doc;
    std::string error;
    const bool ok = json_parse(text, doc, &error);
    fuzz::require(ok == within, "a document is refused exactly when it passes a bound");
    if (!ok) {
        fuzz::require_one_line(error, "a refusal is one line");
        return;
    }
    const Json* at = &doc;
    for (size_t w = 0; w < wrap; ++w) at = &(*at)[0];
    fuzz::require(at->is_array() && at->size() == maps, "every map is read");
    const Json& last = (*at)[maps - 1];
    fuzz::require(last.size() == keys, "a repeated key keeps one place");
    if (keys > 0) fuzz::require(last.begin().key() == "0" && last["0"] == (repeat ? Json(-1) : Json(maps - 1)), "the last value wins");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0)
        text_case(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    else
        shape_case(data + 1, size - 1);
    return 0;
}
