/*
 * Splits command-line words into options and answers lookups on them. All three factories feed one
 * splitting routine, so each source follows the same rules, and the options keep the order given.
 * Typed getters take the last option that carries a value, run it through the matching text parser
 * and write the output only on success. Checking for words that were not understood is a separate
 * pass, which compares the stored options with a table from the caller.
 */
#include "engine/core/cli.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zul {

namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string dashed(std::string_view key) { return "--" + std::string(key); }

}  // namespace

bool parse_uint(std::string_view text, uint64_t& out) {
    // Checking digits first matters because strtoull accepts leading spaces and signs, and would
    // wrap "-1" to the largest value.
    if (!all_digits(text)) return false;
    const std::string s(text);
    // strtoull sets errno on overflow but never clears it, so a stale ERANGE would reject a good
    // number. 18446744073709551616, one past the maximum, is refused this way.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    out = static_cast<uint64_t>(v);
    return true;
}

bool parse_int(std::string_view text, int64_t& out) {
    const bool negative = !text.empty() && text[0] == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    if (!all_digits(digits)) return false;
    // The sign stays in the converted text so that -9223372036854775808 reads, although its digits
    // alone would overflow. A lone "-" has already failed as empty digits, and "+5" is refused.
    const std::string s(text);
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    out = static_cast<int64_t>(v);
    return true;
}

bool parse_real(std::string_view text, double& out) {
    // strtod alone would also take leading spaces, "inf", "nan" and hexadecimal.
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The character filter lets malformed text such as "1e" or "1-2" through; strtod then stops
    // early and the end check refuses it. "1e999" overflows to infinity and fails the finite
    // check.
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parse_size(std::string_view text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    uint64_t a = 0, b = 0;
    // The split is at the first "x": "1280x720" gives 1280 and 720, while "1280x720x2" leaves
    // "720x2", which is not all digits.
    if (!parse_uint(text.substr(0, x), a) || !parse_uint(text.substr(x + 1), b)) return false;
    // The range is checked while the values are still 64-bit, so narrowing to int cannot change
    // them.
    if (a == 0 || b == 0 || a > uint64_t(INT_MAX) || b > uint64_t(INT_MAX)) return false;
    w = int(a);
    h = int(b);
    return true;
}

void CommandLine::_add(const std::string& word) {
    CliOption o;
    o.text = word;
    // A word that yields no key is still stored, as a stray. A bare "--" fails the length test,
    // and "--=x" gets an empty key, so its value is not recorded either.
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
        const size_t eq = word.find('=');
        // Here eq counts from the start of the word, so the two dashes come off the length: in
        // "--seed=1" eq is 6 and the key is 4 characters long.
        o.key = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        if (!o.key.empty() && eq != std::string::npos) {
            o.value = word.substr(eq + 1);
            o.has_value = true;
        }
    }
    _options.push_back(std::move(o));
}

CommandLine CommandLine::from_argv(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i)
        if (argv[i]) cl._add(argv[i]);
    return cl;
}

CommandLine CommandLine::from_args(const std::vector<std::string>& words) {
    CommandLine cl;
    for (const std::string& w : words) cl._add(w);
    return cl;
}

CommandLine CommandLine::from_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    CommandLine cl;
    for (const auto& [key, value] : pairs) {
        const std::string bare = key.compare(0, 2, "--") == 0 ? key.substr(2) : key;
        // Pairs are rebuilt as words so that splitting stays in one place and the stored text
        // looks like a typed argument: ("seed", "1") becomes "--seed=1".
        cl._add(value.empty() ? "--" + bare : "--" + bare + "=" + value);
    }
    return cl;
}

std::vector<std::string> CommandLine::words() const {
    std::vector<std::string> out;
    out.reserve(_options.size());
    for (const CliOption& o : _options) out.push_back(o.text);
    return out;
}

bool CommandLine::has(std::string_view key) const { return first(key) != nullptr; }

// One bare occurrence is enough, even if the same key also appears with a value.
bool CommandLine::flag(std::string_view key) const {
    for (const CliOption& o : _options)
        if (!key.empty() && o.key == key && !o.has_value) return true;
    return false;
}

// Stray words carry an empty key, so without the empty-key test a lookup for "" would match them.
// The pointer refers into this object's option list and must not outlive it.
const CliOption* CommandLine::first(std::string_view key) const {
    for (const CliOption& o : _options)
        if (!key.empty() && o.key == key) return &o;
    return nullptr;
}

const CliOption* CommandLine::last_value(std::string_view key) const {
    for (auto it = _options.rbegin(); it != _options.rend(); ++it)
        if (!key.empty() && it->key == key && it->has_value) return &*it;
    return nullptr;
}

std::vector<const CliOption*> CommandLine::all(std::string_view key) const {
    std::vector<const CliOption*> out;
    for (const CliOption& o : _options)
        if (!key.empty() && o.key == key) out.push_back(&o);
    return out;
}

std::string CommandLine::value(std::string_view key, std::string_view fallback) const {
    const CliOption* o = last_value(key);
    // "--key=" counts as a value and gives an empty string; the fallback applies only when no
    // occurrence has an "=".
    return o ? o->value : std::string(fallback);
}

namespace {

// The shared shape of the typed getters: absent is fine, a value must read wholly.
template <typename T, typename Parse>
bool read_typed(const CommandLine& cl, std::string_view key, T& out, std::string& error, const char* what,
                Parse parse) {
    const CliOption* o = cl.last_value(key);
    if (!o) return true;
    // Parsing goes into a local, so a refused value leaves the caller's default intact. An empty
    // value, as in "--key=", is refused too, since the parsers reject empty text.
    T v{};
    if (!parse(o->value, v)) {
        error = dashed(key) + "= needs " + what + ", got '" + o->value + "'";
        return false;
    }
    out = v;
    return true;
}

}  // namespace

bool CommandLine::read_int(std::string_view key, int64_t& out, std::string& error) const {
    return read_typed(*this, key, out, error, "a whole number", [](std::string_view t, int64_t& v) { return parse_int(t, v); });
}

bool CommandLine::read_uint(std::string_view key, uint64_t& out, std::string& error) const {
    return read_typed(*this, key, out, error, "a whole number",
                      [](std::string_view t, uint64_t& v) { return parse_uint(t, v); });
}

bool CommandLine::read_real(std::string_view key, double& out, std::string& error) const {
    return read_typed(*this, key, out, error, "a number", [](std::string_view t, double& v) { return parse_real(t, v); });
}

bool CommandLine::read_size(std::string_view key, int& w, int& h, std::string& error) const {
    const CliOption* o = last_value(key);
    if (!o) return true;
    int a = 0, b = 0;
    if (!parse_size(o->value, a, b)) {
        error = dashed(key) + "= needs a size as WxH, got '" + o->value + "'";
        return false;
    }
    w = a;
    h = b;
    return true;
}

std::vector<std::string> CommandLine::problems(const std::vector<KnownOption>& known) const {
    std::vector<std::string> out;
    for (const CliOption& o : _options) {
        if (o.key.empty()) {
            out.push_back("unexpected argument '" + o.text + "'");
            continue;
        }
        const KnownOption* match = nullptr;
        // The scan does not stop at a match, so if the table lists a key twice, the later entry
        // decides. FLAG_OR_VALUE passes both form checks below.
        for (const KnownOption& s : known)
            if (s.key == o.key) match = &s;
        if (!match)
            out.push_back("unknown option " + dashed(o.key));
        else if (match->form == CliForm::FLAG && o.has_value)
            out.push_back("option " + dashed(o.key) + " takes no value, got '" + o.text + "'");
        else if (match->form == CliForm::VALUE && !o.has_value)
            out.push_back("option " + dashed(o.key) + " needs a value, as " + dashed(o.key) + "=...");
    }
    return out;
}

}  // namespace zul
