// Lang: the interface language ("en" or "vi") and the translation lookup of text keys.
// Texts come from lang/<code>.json in the resources; a key missing in the current language
// falls back to English, then to the key itself. Formats are printf-style and filled through
// fmt::sprintf, which checks types at run time: a translation whose placeholders do not fit its
// values falls back to the English format, and never crashes.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/printf.h>

#include "addons/vemo_core/settings.h"
#include "engine/core/json_read.h"
#include "engine/core/signal.h"

namespace zul {

class Language {
public:
    // settings: where the language choice is remembered (key "lang"); nullptr keeps it in
    // memory only. The store must outlive the language.
    explicit Language(SettingsStore* settings = nullptr);

    std::string current = "en";
    Signal<> changed;

    // Switches between "en" and "vi", remembers the choice and emits changed.
    void toggle();
    // Sets a language directly (no signal when it does not change).
    void set_language(const std::string& code);

    // The text of a key in the current language (English, then the key, as fallbacks).
    std::string tr(const std::string& key) const;
    // The formatted text of a key; see the header comment for the fallbacks.
    template <class... A>
    std::string trf(const std::string& key, const A&... args) const {
        std::string out;
        if (_try_format(tr(key), out, args...)) return out;
        if (_try_format(_lookup("en", key), out, args...)) return out;
        return key;
    }

    // Loads (or reloads) the text tables from the resources (lang/en.json, lang/vi.json).
    void load_tables();
    // Replaces one language's table with the texts of a document {key: text}; entries that are
    // not text are skipped. Returns the number of texts taken.
    size_t set_table(const std::string& code, const Json& texts);
    // True when the language has a text of its own for the key (no fallback).
    bool has_text(const std::string& code, const std::string& key) const;

    // The number of values a printf-style format consumes ("%%" consumes none; with positional
    // placeholders such as "%2$s" the highest position).
    static int count_placeholders(const std::string& format);
    // True when every width and precision of a format is at most MAX_FORMAT_WIDTH and none is
    // taken from a value ('*'): a translation asking for "%999999999d" would otherwise build a
    // text of gigabytes. Such a format is refused like one whose placeholders do not fit.
    static bool widths_within_bounds(const std::string& format);
    static constexpr int MAX_FORMAT_WIDTH = 64;
    // Longer texts are not taken from a table (no interface text comes near; laying out a
    // megabyte of text would stall the game).
    static constexpr size_t MAX_TEXT_BYTES = 4096;

private:
    template <class... A>
    static bool _try_format(const std::string& format, std::string& out, const A&... args) {
        if (format.empty()) return false;
        // fmt accepts surplus values silently; a translation that drops a value is wrong too
        if (count_placeholders(format) != static_cast<int>(sizeof...(A))) return false;
        if (!widths_within_bounds(format)) return false;
        try {  // the formatting library reports a mismatch only by throwing; it stops here
            out = fmt::sprintf(format, args...);
            return true;
        } catch (...) {
            return false;
        }
    }
    std::string _lookup(const std::string& code, const std::string& key) const;
    void _remember();

    SettingsStore* _settings = nullptr;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> _tables;
};

inline Language* Lang = nullptr;

// Shorthands for the game: the translated text of a key, and a filled format.
inline std::string tr(const std::string& key) { return Lang ? Lang->tr(key) : key; }
template <class... A>
std::string trf(const std::string& key, const A&... args) {
    if (Lang) return Lang->trf(key, args...);
    try {
        return fmt::sprintf(key, args...);
    } catch (...) {
        return key;
    }
}

}  // namespace zul
