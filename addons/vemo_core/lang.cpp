// Lang: the language choice, remembered in a small settings file, and the text tables.
#include "addons/vemo_core/lang.h"

#include <cstdio>

#include "addons/vemo_core/save.h"
#include "engine/core/res.h"
#include "engine/os/os.h"

namespace zul {

namespace {

// known_language accepts these codes and load_tables reads one file for each. toggle and the
// fallback in tr spell their codes out themselves, so a new entry here is loaded and can be set,
// but toggle never switches to it.
const char* const LANGS[] = {"en", "vi"};
constexpr const char* SETTING_KEY = "lang";

bool known_language(const std::string& code) {
    for (const char* l : LANGS)
        if (code == l) return true;
    return false;
}

}  // namespace

Language::Language(SettingsStore* settings) : _settings(settings) {
    if (_settings) {
        const std::string code = _settings->get_text(SETTING_KEY, "en");
        // A missing or unknown stored code leaves current at its default "en".
        if (known_language(code)) current = code;
    }
    load_tables();
}

void Language::toggle() {
    current = (current == "vi") ? "en" : "vi";
    // current is set and stored before the signal, because listeners read it: Kit's handler passes
    // lang->current on to the news line.
    _remember();
    changed.emit();
}

void Language::set_language(const std::string& code) {
    if (!known_language(code) || code == current) return;
    current = code;
    _remember();
    changed.emit();
}

std::string Language::tr(const std::string& key) const {
    // An empty text counts as missing, since _lookup returns "" in both cases.
    std::string text = _lookup(current, key);
    if (!text.empty()) return text;
    if (current != "en") {
        text = _lookup("en", key);
        if (!text.empty()) return text;
    }
    return key;
}

void Language::load_tables() {
    for (const char* code : LANGS) {
        Json doc;
        if (res_read_json(std::string("lang/") + code + ".json", doc, nullptr))
            set_table(code, doc);
        else
            _tables[code].clear();
    }
}

size_t Language::set_table(const std::string& code, const Json& texts) {
    // Creates the table when the code is new. It is emptied before the document is checked, so one
    // that is not an object leaves no old texts behind.
    auto& table = _tables[code];
    table.clear();
    if (!texts.is_object()) return 0;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (it.value().is_string() && it.value().get_ref<const std::string&>().size() <= MAX_TEXT_BYTES)
            table[it.key()] = it.value().get<std::string>();
    return table.size();
}

bool Language::has_text(const std::string& code, const std::string& key) const {
    return !_lookup(code, key).empty();
}

// _try_format compares this with the number of values passed. "%d of %*d" gives 3, because the '*'
// takes a value too; "%2$s %1$s" gives 2. Once a position appears, the sequential count is
// ignored.
int Language::count_placeholders(const std::string& format) {
    int sequential = 0;
    int highest_position = 0;
    const size_t n = format.size();
    for (size_t i = 0; i < n; ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < n && format[i] == '%') continue;
        // optional position "N$"
        size_t j = i;
        int number = 0;
        while (j < n && format[j] >= '0' && format[j] <= '9') {
            // The bound stops number at 9999 at most, so a long run of digits cannot overflow it,
            // while j still walks past the whole run.
            if (number < 1000) number = number * 10 + (format[j] - '0');
            ++j;
        }
        // Digits without a '$' are a width, as in "%5d": i stays put and the loop below skips
        // them.
        if (j < n && format[j] == '$' && j > i) {
            if (number > highest_position) highest_position = number;
            i = j + 1;
        } else {
            ++sequential;
        }
        // flags, width, precision and length; a '*' takes a value of its own
        while (i < n) {
            const char c = format[i];
            const bool part = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' ||
                              c == '\'' || c == 'h' || c == 'l' || c == 'L' || c == 'j' || c == 'z' || c == 't' ||
                              c == '*' || c == '$';
            if (!part) break;
            if (c == '*') ++sequential;
            ++i;
        }
        // format[i] is the conversion letter (the loop's ++i steps over it)
    }
    return highest_position > 0 ? highest_position : sequential;
}

bool Language::widths_within_bounds(const std::string& format) {
    const size_t n = format.size();
    // Reads a run of digits from i; false when the number passes the bound.
    auto number_ok = [&](size_t& i) {
        long long v = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
            v = v * 10 + (format[i] - '0');
            // Checked after each digit, so v is refused long before it could overflow: "%100d"
            // stops at 100. With no digits v stays 0 and passes.
            if (v > MAX_FORMAT_WIDTH) return false;
            ++i;
        }
        return true;
    };
    for (size_t i = 0; i < n; ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < n && format[i] == '%') continue;
        // a position "N$" is not a width; look past it first
        size_t j = i;
        while (j < n && format[j] >= '0' && format[j] <= '9') ++j;
        if (j < n && format[j] == '$' && j > i) i = j + 1;
        // A leading '0' is a flag here, so "%05d" is read as width 5.
        while (i < n && (format[i] == '-' || format[i] == '+' || format[i] == ' ' || format[i] == '#' ||
                         format[i] == '0' || format[i] == '\''))
            ++i;
        if (i < n && format[i] == '*') return false;
        if (!number_ok(i)) return false;
        if (i < n && format[i] == '.') {
            ++i;
            if (i < n && format[i] == '*') return false;
            if (!number_ok(i)) return false;
        }
        // format[i] is the length or conversion letter; the loop's ++i steps over it
    }
    return true;
}

std::string Language::_lookup(const std::string& code, const std::string& key) const {
    // find adds no entry for an unknown code or key. The "" it leads to makes _try_format refuse
    // the format, which sends trf on to its next fallback.
    auto t = _tables.find(code);
    if (t == _tables.end()) return "";
    auto it = t->second.find(key);
    if (it == t->second.end()) return "";
    return it->second;
}

// Hands the choice to the settings store, which writes the file.
void Language::_remember() {
    if (_settings) _settings->set_text(SETTING_KEY, current);
}

}  // namespace zul
