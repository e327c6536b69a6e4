// Fuzz target: translations. The input is a hostile Vietnamese text for keys that the game fills
// with every kind of value it uses (whole numbers, reals, texts, two and three values); and,
// whole, a language file. Every format path through the formatting must give text no longer
// than the bounds allow or fall back to English: no crash, no exception out, no huge text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "addons/vemo_core/lang.h"
#include "tools/fuzz/fuzz_util.h"

using namespace zul;

namespace {

// The longest text a fill may give: the format, plus a bounded width for every placeholder,
// plus the values themselves once per placeholder (positions may repeat a value).
void require_bounded(const std::string& out, const std::string& format, size_t values_bytes) {
    size_t placeholders = 1;
    for (char c : format) placeholders += c == '%';
    const size_t limit = format.size() * (Language::MAX_FORMAT_WIDTH + 2) + values_bytes * placeholders + 256;
    fuzz::require(out.size() <= limit, "a filled format stays within its bounds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Language lang;
    lang.set_table("en", Json{{"I", "%d"}, {"R", "%.1f"}, {"S", "%s"}, {"IS", "%d %s"}, {"SSS", "%s %s %s"}});
    Json vi = Json::object();
    for (const char* key : {"I", "R", "S", "IS", "SSS"}) vi[key] = text;
    lang.set_table("vi", vi);
    lang.current = "vi";
    const std::string word = "Tiếng Việt";
    require_bounded(lang.trf("I", int64_t(-9223372036854775807LL)), text, 32);
    require_bounded(lang.trf("I", 42), text, 32);
    require_bounded(lang.trf("R", 1e300), text, 400);
    require_bounded(lang.trf("R", -0.5), text, 32);
    require_bounded(lang.trf("S", word), text, word.size());
    require_bounded(lang.trf("IS", 7, word), text, word.size() + 32);
    require_bounded(lang.trf("SSS", word, std::string("b"), std::string("")), text, word.size() + 8);
    lang.tr("I");
    Language::count_placeholders(text);

    // The same bytes as a whole language file.
    Json doc;
    std::string error;
    if (json_parse(text, doc, &error)) {
        lang.set_table("vi", doc);
        for (auto it = doc.begin(); doc.is_object() && it != doc.end(); ++it) {
            const std::string& key = it.key();
            require_bounded(lang.trf(key, 3), it.value().is_string() ? it.value().get<std::string>() : "", 32);
            require_bounded(lang.trf(key, word, 5), it.value().is_string() ? it.value().get<std::string>() : "",
                            word.size() + 32);
        }
    } else {
        fuzz::require_one_line(error, "a parse refusal is one line");
    }
    return 0;
}
