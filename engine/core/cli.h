// The command line read once into options. "--key=value" is an option with a value (everything
// after the first "="; "--key=" has an empty one), "--key" is a flag, and anything that does not
// start with "--" is a stray word. The same reader takes argv, a list of words, or key/value
// pairs (a web page's address gives `?autotest=20&seed=1`).
//
// Lookups name the key without its dashes. Where an option is given more than once, the value
// getters read the last one (later wins); first() and all() are there for callers that need the
// order. The typed getters leave their output alone when the option is absent and refuse a value
// that is not wholly a number, with a message that names the option.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zul {

// One word of the command line. A stray word has an empty key.
struct CliOption {
    std::string key;         // without the leading "--"
    std::string value;       // the text after the first "="
    bool has_value = false;  // "--key=..." rather than "--key"
    std::string text;        // the word as it was given ("--key=value")
};

// How a known option is written, for the report of what the program did not understand.
enum class CliForm { FLAG, VALUE, FLAG_OR_VALUE };
struct KnownOption {
    std::string_view key;
    CliForm form = CliForm::VALUE;
};

class CommandLine {
public:
    CommandLine() = default;
    // argv[1] .. argv[argc - 1]; argv[0] names the program and is not read.
    static CommandLine from_argv(int argc, const char* const* argv);
    static CommandLine from_args(const std::vector<std::string>& words);
    // Pairs from a page address: an empty value makes a flag (`?nohud` or `?nohud=`); a key
    // may be given with or without its leading "--".
    static CommandLine from_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);

    // Every word in the order given, stray words included (with an empty key).
    const std::vector<CliOption>& options() const { return _options; }
    // Every word again as text, in the order given ("--key=value", "--flag", "word").
    std::vector<std::string> words() const;

    // Given in any form (an empty key is never given).
    bool has(std::string_view key) const;
    // Given as "--key" without a value.
    bool flag(std::string_view key) const;
    const CliOption* first(std::string_view key) const;
    // The last "--key=value" (options given as a flag are skipped), or nullptr.
    const CliOption* last_value(std::string_view key) const;
    std::vector<const CliOption*> all(std::string_view key) const;
    // The last value given, or fallback.
    std::string value(std::string_view key, std::string_view fallback = "") const;

    // Typed values of the last "--key=value". True when it is absent (out unchanged) or reads
    // wholly as the type; false with "--key= needs ..., got 'text'" in error otherwise.
    bool read_int(std::string_view key, int64_t& out, std::string& error) const;
    bool read_uint(std::string_view key, uint64_t& out, std::string& error) const;
    bool read_real(std::string_view key, double& out, std::string& error) const;
    // "WxH" with two positive whole numbers.
    bool read_size(std::string_view key, int& w, int& h, std::string& error) const;

    // One line per word the program does not understand: an unknown option, a flag given a
    // value, an option given without its value, a stray word. Empty when all is understood.
    std::vector<std::string> problems(const std::vector<KnownOption>& known) const;

private:
    void _add(const std::string& word);
    std::vector<CliOption> _options;
};

// Plain readers of one value, shared by the getters above and by callers with text of their own.
bool parse_int(std::string_view text, int64_t& out);
bool parse_uint(std::string_view text, uint64_t& out);
bool parse_real(std::string_view text, double& out);
bool parse_size(std::string_view text, int& w, int& h);

}  // namespace zul
