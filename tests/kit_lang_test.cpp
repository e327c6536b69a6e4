// Translations: fallbacks, safe formats, the remembered choice, and the shipped text tables.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "addons/vemo_core/lang.h"
#include "engine/core/json_read.h"
#include "scripts/gear.h"

namespace zul {
namespace {

// Checks Language from three sides: lookup and formatting on small tables built in memory, the
// choice remembered through a SettingsStore, and the shipped English and Vietnamese tables. The
// settings tests work on files in a temporary directory that is removed when its owner goes out of
// scope. The shipped tables are compared with each other, with a list of the value types each
// format takes, and with the keys found by searching the game's sources.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zul_kit_lang_XXXXXX";
        const char* made = mkdtemp(tmpl);
        path = made ? made : "";
    }
    ~TempDir() {
        // The error_code form of remove_all reports a failure instead of throwing, which matters
        // in a destructor. The path is empty when the directory could not be made, and then there
        // is nothing to remove.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// Starts each test in Vietnamese with texts that disagree with the English ones on purpose: COUNT
// takes a string instead of an integer, PAIR swaps its values, and DROPS takes no value at all.
class KitLang : public ::testing::Test {
protected:
    void SetUp() override {
        lang.set_table("en", Json{{"HELLO", "Hello"}, {"ONLY_EN", "English only"}, {"COUNT", "%d tanks"},
                                  {"PAIR", "%s of %s"}, {"BAD_EN", "%d"}});
        lang.set_table("vi", Json{{"HELLO", "Xin chào"}, {"COUNT", "%s xe tăng"}, {"PAIR", "%2$s của %1$s"},
                                  {"DROPS", "thiếu"}, {"BAD_EN", "%s %s"}});
        lang.current = "vi";
    }
    Language lang{nullptr};
};

TEST_F(KitLang, LookupFallsBackToEnglishThenKey) {
    EXPECT_EQ(lang.tr("HELLO"), "Xin chào");
    EXPECT_EQ(lang.tr("ONLY_EN"), "English only");
    EXPECT_EQ(lang.tr("NOWHERE"), "NOWHERE");
    lang.current = "en";
    EXPECT_EQ(lang.tr("HELLO"), "Hello");
}

TEST_F(KitLang, FormatWithWrongPlaceholdersFallsBackToEnglish) {
    // vi "COUNT" wants text where an integer is given
    EXPECT_EQ(lang.trf("COUNT", 3), "3 tanks");
    // positional placeholders may reorder the values
    EXPECT_EQ(lang.trf("PAIR", std::string("A"), std::string("B")), "B của A");
    // too few values for vi, too many for en: nothing fits, the key comes back
    EXPECT_EQ(lang.trf("BAD_EN", std::string("x")), "BAD_EN");
    // a format that drops a value is refused as well (fmt itself would accept it)
    lang.set_table("en", Json{{"DROPS", "%d left"}});
    // The Vietnamese text has no placeholder, so using it would silently lose the 7; the English
    // one shows it.
    EXPECT_EQ(lang.trf("DROPS", 7), "7 left");
    EXPECT_EQ(lang.trf("MISSING", 1), "MISSING");
}

TEST(KitLangPlaceholders, Counts) {
    struct Case {
        const char* format;
        int count;
    };
    // The count is of values taken, not of percent signs. "%1$s %1$s" uses one value twice and
    // counts 1, "%*d" takes a width as well as a number and counts 2, and a lone percent sign at
    // the end still counts 1.
    const Case cases[] = {
        {"", 0},          {"plain", 0},      {"100%%", 0},       {"%d", 1},        {"%s and %s", 2},
        {"%5.1f%%", 1},   {"%-3d|%03d", 2},  {"%2$s %1$s", 2},   {"%1$s %1$s", 1}, {"%ld %lld", 2},
        {"%*d", 2},       {"%%d", 0},        {"tail %", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Language::count_placeholders(c.format), c.count) << c.format;
}

TEST(KitLangPlaceholders, WidthsAndPrecisionsAreBounded) {
    struct Case {
        const char* format;
        bool ok;
    };
    // Widths and precisions may be at most 64, so a short format cannot ask for an enormous text.
    // A star is refused because its size would come from a value. Flags are passed over before the
    // width is read: "%-080d" has width 80 and fails, while "%-08d" has width 8 and passes.
    const Case cases[] = {
        {"plain", true},       {"%d", true},           {"%64d", true},         {"%65d", false},
        {"%999999999d", false}, {"%100000000s", false}, {"%.64f", true},       {"%.65f", false},
        {"%5.1f%%", true},     {"%2$64s %1$s", true},  {"%2$999s", false},     {"%*d", false},
        {"%.*f", false},       {"%-080d", false},      {"%-08d", true},        {"100%% done", true},  {"%999%", false},
        {"%1$.999999999f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Language::widths_within_bounds(c.format), c.ok) << c.format;
}

TEST(KitLangPlaceholders, HostileTranslationFallsBackToEnglish) {
    Language lang;
    lang.set_table("en", Json{{"N", "%d tanks"}, {"S", "%s!"}});
    // Both formats have the right number and type of placeholders, so only the width limit can
    // turn them down. HUGE has no English text either, which leaves the key itself as the answer.
    lang.set_table("vi", Json{{"N", "%999999999d xe"}, {"S", "%100000000s"}, {"HUGE", std::string(5000, 'x')}});
    lang.current = "vi";
    EXPECT_EQ(lang.trf("N", 3), "3 tanks");
    EXPECT_EQ(lang.trf("S", std::string("go")), "go!");
    EXPECT_EQ(lang.tr("HUGE"), "HUGE");  // a text no interface needs is not taken
    EXPECT_FALSE(lang.has_text("vi", "HUGE"));
}

TEST(KitLangSetting, ToggleEmitsRemembersAndKeepsOtherSettings) {
    TempDir tmp;
    ASSERT_FALSE(tmp.path.empty());
    const std::string settings = tmp.path + "/sub/settings.json";
    std::filesystem::create_directories(tmp.path + "/sub");
    {
        std::FILE* f = std::fopen(settings.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("{\"sfx\": false}", f);
        std::fclose(f);
    }
    // Lives outside the inner block because the slot connected there writes to it by reference.
    int emitted = 0;
    {
        SettingsStore store(settings);
        Language lang(&store);
        EXPECT_EQ(lang.current, "en");
        lang.changed.connect([&] { ++emitted; });
        lang.toggle();
        EXPECT_EQ(lang.current, "vi");
        EXPECT_EQ(emitted, 1);
        // Setting the language already in use, or one without a table, must leave both the choice
        // and the signal count alone.
        lang.set_language("vi");  // no change, no signal
        lang.set_language("fr");  // unknown, ignored
        EXPECT_EQ(lang.current, "vi");
        EXPECT_EQ(emitted, 1);
    }
    Json doc;
    ASSERT_TRUE(json_read_file(settings, doc));
    EXPECT_EQ(json_text_at(doc, "lang"), "vi");
    // The fallback is true, so false can only have come from the file: saving the language kept
    // the setting it did not own.
    EXPECT_EQ(json_bool_at(doc, "sfx", true), false);

    // Opens a fresh store on each call, so the answer comes from the file and not from what
    // another store holds in memory.
    auto language_in_file = [&] {
        SettingsStore store(settings);
        return Language(&store).current;
    };
    SettingsStore store(settings);
    Language again(&store);
    EXPECT_EQ(again.current, "vi");
    again.toggle();
    EXPECT_EQ(again.current, "en");
    // The store used by the toggle is still open here, so the choice must reach the file during
    // the toggle and not when the store is destroyed.
    EXPECT_EQ(language_in_file(), "en");
}

TEST(KitLangSetting, BrokenSettingsFileStartsInEnglish) {
    TempDir tmp;
    const std::string settings = tmp.path + "/settings.json";
    std::FILE* f = std::fopen(settings.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The closing brace is missing. The language can still be made out in the text, but a file
    // that does not parse as a whole counts for nothing.
    std::fputs("{\"lang\": \"vi\"", f);  // cut short
    std::fclose(f);
    SettingsStore store(settings);
    EXPECT_EQ(Language(&store).current, "en");
}

// The value types that each format key is filled with, in order: d integer, s text.
const std::map<std::string, std::string> FORMAT_KEYS = {
    {"AD_FREE_BOLTS", "d"}, {"AD_SKIP", "s"},       {"AD_WAIT", "s"},       {"AUTO_EQUIPPED", "ss"},
    {"AUTO_LOCKED", "d"},   {"BOSS_POWER", "ss"},   {"FACTORY_LOCKED", "s"}, {"FACTORY_UP", "d"},
    {"FALL_BACK", "s"},     {"FLOOR", "d"},         {"INCOME_LOCKED", "d"}, {"INCOME_RATE", "ss"},
    {"INCOME_TIME", "ss"},  {"LEFT_TODAY", "d"},    {"LEVEL_UP", "d"},      {"LV_SHORT", "d"},
    {"MENU_INFO", "ssds"},  {"NEXT_RANK", "sd"},    {"PAY", "sdd"},         {"PROMOTED", "s"},
    {"Q_FORGE", "d"},       {"Q_LEVEL", "d"},       {"Q_STAGE", "s"},       {"RAID_LOCKED", "d"},
    {"RANK_CAP", "dd"},     {"RANK_INCOME", "ss"},  {"RANK_LINE", "sdd"},   {"RECORD", "dddd"},
    {"SHOP_LOCKED", "d"},   {"SKIPPED", "s"},       {"SOLD_OLD", "s"},      {"EXPORT_DONE", "s"},   {"IMPORT_HOLDS", "sss"}, {"IMPORT_NO_FILE", "s"},      {"STAGE_CLEARED", "s"},
    {"STAY_AT_STAGE", "s"},
    {"SWEEP_INFO", "d"},    {"THEME", "s"},         {"UPGRADE_INFO", "ds"}, {"UPGRADE_INFO_NOW", "d"}, {"UPGRADING", "s"},
    {"USE_TURBO", "d"},     {"WAVE_LINE", "dddd"},  {"WORLD_N", "ds"},
};

// The conversion letters of a format in the order of the values they take ("%2$s %1$d" -> "ds").
// Written independently of the kit's own counter, to check the shipped texts against it.
std::string value_types(const std::string& f) {
    // Keyed by value position, so the letters come out in value order whatever their order in the
    // text. A position used twice fills one entry and counts once.
    std::map<int, char> by_position;
    int next = 1;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        int pos = 0;
        while (j < f.size() && isdigit(static_cast<unsigned char>(f[j]))) pos = pos * 10 + (f[j++] - '0');
        // Digits are a position only when a dollar sign follows. Otherwise they were a width, so
        // the scan goes back to just after the percent sign and takes the next position: for
        // "%5.1f" the 5 is read, rejected as a position, then skipped with the rest of the width
        // and precision up to the f.
        if (j < f.size() && f[j] == '$' && pos > 0) {
            ++j;
        } else {
            j = i + 1;
            pos = next++;
        }
        while (j < f.size() && std::string("-+ #0123456789.l").find(f[j]) != std::string::npos) ++j;
        // A format that ends before its letter is recorded as '?', which matches no entry in
        // FORMAT_KEYS and so fails the comparison.
        by_position[pos] = j < f.size() ? f[j] : '?';
        i = j;
    }
    std::string out;
    for (const auto& [pos, c] : by_position) out += c;
    return out;
}

Json read_table(const std::string& code) {
    Json doc;
    std::string error;
    // A failed read is reported but does not stop the test, so callers get whatever the document
    // then holds.
    EXPECT_TRUE(json_read_file(std::string(ZUL_SOURCE_DIR) + "/lang/" + code + ".json", doc, &error)) << error;
    return doc;
}

namespace fs = std::filesystem;

std::string upper_key(std::string s) {
    // toupper is undefined for negative values, which a plain char may hold for bytes above 127,
    // hence the cast.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The text keys the game's code and kit name: every word in capitals written as a text in their
// sources ("VICTORY", the "ON" of tr(on ? "ON" : "OFF"), a table's "NAV_SHOP"), and the names put
// together from the game's own tables ("SLOT_" and a slot, "SUB_" and a sub-stat, "R_" and a
// tier, "ST_" and one of the four stats). `asked` gets the keys handed to tr() or trf() as they
// are written, which must exist.
std::set<std::string> keys_in_code(std::set<std::string>* asked) {
    std::set<std::string> named;
    // This is a plain text search that does not parse C++, so a quoted word in capitals counts
    // even inside a comment. That is loose enough to find keys kept in tables or chosen by a
    // condition.
    const std::regex literal("\"([A-Z][A-Z0-9_]*)\"");
    // A whole key handed over (not the start of one put together: tr("R_" + tier)).
    const std::regex call("\\btrf?\\(\\s*\"([A-Z][A-Z0-9_]*)\"\\s*[,)]");
    // Only these two folders are searched, so a key named solely in another one would be reported
    // as unused.
    for (const char* folder : {"scripts", "addons/vemo_core"}) {
        for (const auto& entry : fs::recursive_directory_iterator(std::string(ZUL_SOURCE_DIR) + "/" + folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) named.insert((*it)[1]);
            if (asked)
                for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
                    asked->insert(std::string((*it)[1]) + "  (" + entry.path().filename().string() + ")");
        }
    }
    // These keys never stand whole in the sources, so they are built here from the same tables the
    // game uses. A new slot, sub-stat or tier is then covered without a change to this function.
    for (const char* slot : SLOTS) named.insert("SLOT_" + upper_key(slot));
    for (const char* sub : ALL_SUBS) named.insert("SUB_" + upper_key(sub));
    for (const char* tier : TIER_KEYS) named.insert("R_" + upper_key(tier));
    for (const char* stat : {"hp", "atk", "def", "agl"}) named.insert("ST_" + upper_key(stat));
    return named;
}

TEST(KitLangTables, EveryKeyInBothLanguagesWithMatchingPlaceholders) {
    const Json en = read_table("en");
    const Json vi = read_table("vi");
    ASSERT_TRUE(en.is_object() && vi.is_object());
    for (const auto& [key, types] : FORMAT_KEYS) {
        for (const Json* table : {&en, &vi}) {
            const char* code = table == &en ? "en" : "vi";
            // Stops the test before the text is read, since a missing key or a value that is no
            // string has nothing to compare.
            ASSERT_TRUE(table->contains(key) && (*table)[key].is_string()) << code << " lacks " << key;
            const std::string text = (*table)[key].get<std::string>();
            EXPECT_EQ(value_types(text), types) << code << " " << key << ": " << text;
            // The kit's own counter must agree with the list as well; for MENU_INFO, "ssds" means
            // four values.
            EXPECT_EQ(Language::count_placeholders(text), static_cast<int>(types.size())) << code << " " << key;
        }
    }
    // Both tables hold the same keys; a text that is no format has no '%' and is not empty.
    for (const auto& [a, b, a_code, b_code] : {std::tuple{&en, &vi, "en", "vi"}, std::tuple{&vi, &en, "vi", "en"}}) {
        // Each pass looks for one table's keys in the other, so the two passes together show that
        // the key sets are equal.
        for (auto it = a->begin(); it != a->end(); ++it) {
            EXPECT_TRUE(b->contains(it.key())) << b_code << " lacks " << it.key() << " (" << a_code << " has it)";
            ASSERT_TRUE(it.value().is_string()) << a_code << " " << it.key();
            // Formats were checked above. In any other text a percent sign suggests a format that
            // is missing from FORMAT_KEYS.
            if (FORMAT_KEYS.count(it.key())) continue;
            const std::string text = it.value().get<std::string>();
            EXPECT_FALSE(text.empty()) << a_code << " " << it.key();
            EXPECT_EQ(text.find('%'), std::string::npos) << a_code << " " << it.key() << " is not a format";
        }
    }
}

TEST(KitLangTables, EveryKeyTheCodeAsksForExistsAndEveryKeyIsUsed) {
    const Json en = read_table("en");
    std::set<std::string> asked;
    const std::set<std::string> named = keys_in_code(&asked);
    // With nothing found the loop below would pass without checking a thing, for instance if the
    // pattern stopped matching.
    ASSERT_FALSE(asked.empty());
    for (const std::string& where : asked) {
        // Each entry is the key, two spaces and the file name in brackets. Keys hold no spaces, so
        // cutting at the first one gives the key back.
        const std::string key = where.substr(0, where.find(' '));
        EXPECT_TRUE(en.contains(key)) << "the code asks for " << where << ", which no language table has";
    }
    // Walking the English table is enough, because the test before this one requires both tables
    // to hold the same keys.
    for (auto it = en.begin(); it != en.end(); ++it)
        EXPECT_TRUE(named.count(it.key())) << it.key() << " is a key that nothing looks up";
}

TEST(KitLangTables, LoadedTablesFormatRealValues) {
    Language lang(nullptr);
    lang.load_tables();
    lang.set_language("en");
    EXPECT_EQ(lang.trf("WAVE_LINE", 1, 3, 0, 30), "Wave 1/3  ·  Round 0/30");
    EXPECT_EQ(lang.trf("MENU_INFO", std::string("Dust Flats"), std::string("1-5"), 12, std::string("4.56K")),
              "Dust Flats  ·  Stage 1-5  ·  Lv 12  ·  Power 4.56K");
    lang.set_language("vi");
    EXPECT_EQ(lang.tr("VICTORY"), "Chiến thắng!");
    // The values are passed in the same order for both languages, item first and slot second. The
    // Vietnamese text puts the slot first, which its positional placeholders allow.
    EXPECT_EQ(lang.trf("AUTO_EQUIPPED", std::string("Thép +1"), std::string("Pháo")), "Tự động trang bị: Pháo Thép +1");
    EXPECT_EQ(lang.trf("WAVE_LINE", 2, 3, 7, 30), "Đợt 2/3  ·  Hiệp 7/30");
}

TEST(KitLangGlobal, ShorthandsWithoutLanguage) {
    // Lang is shared by the whole test program, so it is put back at the end. The checks between
    // are EXPECTs, which do not leave the test early and skip that step.
    Language* saved = Lang;
    Lang = nullptr;
    EXPECT_EQ(tr("VICTORY"), "VICTORY");
    // With no language set the key itself serves as the format. When the values do not fit it, as
    // on the next line, it comes back unchanged.
    EXPECT_EQ(trf("+%d %s", 30, std::string("bolts")), "+30 bolts");
    EXPECT_EQ(trf("%d", std::string("x")), "%d");
    Lang = saved;
}

}  // namespace
}  // namespace zul
