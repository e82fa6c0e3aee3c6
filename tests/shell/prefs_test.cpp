/*
 * Tests the window preferences format and the AppState object that loads, edits under a lock and
 * saves window.json. formatPrefs writes a fixed indented layout with null for absent positions.
 * parsePrefs accepts one JSON object with a required boolean always_on_top, positions that are
 * 32-bit integers or null, and any unknown keys; it rejects any other text as a whole. The
 * AppState tests cover loading from missing, malformed, non-regular and linked files, saving by
 * whole-file replacement, the lock turning unusable after a throwing update, and the window move
 * counters.
 */
#include "core/app_state.h"
#include "core/prefs.h"
#include "core/strict_json.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <stdexcept>

namespace {

// A typical record, used as the writer's expected output, as reader input and as a file on disk.
constexpr std::string_view kSettledOnTop =
    "{\n"
    "  \"px\": 1133,\n"
    "  \"py\": 38,\n"
    "  \"always_on_top\": true,\n"
    "  \"pocket_px\": null,\n"
    "  \"pocket_py\": null\n"
    "}";

// --- the writer ---------------------------------------------------------------------------

TEST(FormatPrefs, MatchesTheDocumentedBytes)
{
    // Prefs is built positionally: px, py, always_on_top, pocket_px, pocket_py.
    EXPECT_EQ(formatPrefs(Prefs{1133, 38, true, std::nullopt, std::nullopt}), kSettledOnTop);
}

TEST(FormatPrefs, DefaultsNegativesAndLimits)
{
    EXPECT_EQ(formatPrefs(Prefs{}),
              "{\n  \"px\": null,\n  \"py\": null,\n  \"always_on_top\": false,\n  \"pocket_px\": null,\n"
              "  \"pocket_py\": null\n}");
    // The minimum is spelled -2147483647 - 1 because the literal 2147483648 does not fit in int
    // before it is negated.
    EXPECT_EQ(formatPrefs(Prefs{-2147483647 - 1, 2147483647, false, -1920, 0}),
              "{\n  \"px\": -2147483648,\n  \"py\": 2147483647,\n  \"always_on_top\": false,\n"
              "  \"pocket_px\": -1920,\n  \"pocket_py\": 0\n}");
}

// --- the reader: accepted -----------------------------------------------------------------

struct AcceptCase {
    const char* name;
    // Makes gtest print only the case name when a parameter is shown.
    friend void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }
    // A string_view, so cases can point at kSettledOnTop or at literals without copying.
    std::string_view text;
    Prefs expected;
};

class ParsePrefsAccepts : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(ParsePrefsAccepts, Reads)
{
    const std::optional<Prefs> prefs = parsePrefs(GetParam().text);
    ASSERT_TRUE(prefs.has_value());
    EXPECT_EQ(*prefs, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePrefsAccepts,
    ::testing::Values(
        AcceptCase{"writerOutput", kSettledOnTop, Prefs{1133, 38, true, std::nullopt, std::nullopt}},
        AcceptCase{"onlyFlag", R"({"always_on_top":false})", Prefs{}},
        AcceptCase{"anyOrderAndWhiteSpace",
                   " \t\r\n{ \"pocket_py\" :7,\"always_on_top\"\n:\ttrue , \"px\":-5,\"py\": 6 ,\"pocket_px\":-8}\n\n ",
                   Prefs{-5, 6, true, -8, 7}},
        AcceptCase{"unknownKeysIgnored",
                   R"({"always_on_top": true, "version": 3, "extra": {"px": "x", "list": [1, {"a": null}]}, "px": 4})",
                   Prefs{4, std::nullopt, true, std::nullopt, std::nullopt}},
        AcceptCase{"sameKeyInDifferentObjects", R"({"always_on_top": true, "a": {"k": 1}, "b": {"k": 2}, "k": 3})",
                   Prefs{std::nullopt, std::nullopt, true, std::nullopt, std::nullopt}},
        AcceptCase{"nullPositionsAreAbsent", R"({"px": null, "py": 40, "always_on_top": false, "pocket_px": null})",
                   Prefs{std::nullopt, 40, false, std::nullopt, std::nullopt}},
        AcceptCase{"int32Limits", R"({"px": -2147483648, "py": 2147483647, "always_on_top": false})",
                   Prefs{-2147483647 - 1, 2147483647, false, std::nullopt, std::nullopt}},
        AcceptCase{"negativeZero", R"({"px": -0, "always_on_top": false})",
                   Prefs{0, std::nullopt, false, std::nullopt, std::nullopt}},
        AcceptCase{"utf8InUnknownKey", "{\"name\": \"Z\xC3\xBCrich \xE2\x80\x94 \xF0\x9F\x95\x90\", \"always_on_top\": true}",
                   Prefs{std::nullopt, std::nullopt, true, std::nullopt, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the reader: rejected -----------------------------------------------------------------

struct RejectCase {
    const char* name;
    friend void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }
    std::string_view text;
};

class ParsePrefsRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ParsePrefsRejects, WholeFile)
{
    EXPECT_FALSE(parsePrefs(GetParam().text).has_value()) << GetParam().text;
}

using namespace std::string_view_literals;

// "missingFlag" shows always_on_top is required while every position may be omitted; numbers must
// be plain integers in the signed 32-bit range.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePrefsRejects,
    ::testing::Values(
        RejectCase{"empty", ""}, RejectCase{"whiteSpaceOnly", " \n"},
        RejectCase{"truncated", R"({"px": 1133, "py": 38, "always_on_top": tr)"},
        RejectCase{"truncatedAfterValue", R"({"always_on_top": true,)"},
        RejectCase{"twoValues", R"({"always_on_top": true} {})"},
        RejectCase{"trailingGarbage", R"({"always_on_top": true}x)"},
        RejectCase{"trailingComma", R"({"always_on_top": true,})"},
        RejectCase{"comment", R"({"always_on_top": true /* on */})"},
        RejectCase{"singleQuotes", R"({'always_on_top': true})"},
        RejectCase{"array", R"([{"always_on_top": true}])"}, RejectCase{"scalar", "true"}, RejectCase{"null", "null"},
        RejectCase{"missingFlag", R"({"px": 1, "py": 2, "pocket_px": 3, "pocket_py": 4})"},
        RejectCase{"duplicatePosition", R"({"px": 1, "px": 1, "py": 2, "always_on_top": false})"},
        RejectCase{"duplicateFlag", R"({"always_on_top": true, "always_on_top": true})"},
        RejectCase{"duplicateUnknown", R"({"always_on_top": true, "x": 1, "x": 1})"},
        RejectCase{"duplicateNested", R"({"always_on_top": true, "x": {"a": 1, "a": 2}})"},
        RejectCase{"fraction", R"({"px": 100.5, "py": 2, "always_on_top": false})"},
        RejectCase{"wholeFloat", R"({"px": 100.0, "py": 2, "always_on_top": false})"},
        RejectCase{"exponent", R"({"px": 1e2, "py": 2, "always_on_top": false})"},
        RejectCase{"aboveInt32", R"({"px": 2147483648, "always_on_top": false})"},
        RejectCase{"belowInt32", R"({"pocket_py": -2147483649, "always_on_top": false})"},
        RejectCase{"aboveInt64", R"({"py": 99999999999999999999, "always_on_top": false})"},
        RejectCase{"positionString", R"({"px": "100", "always_on_top": false})"},
        RejectCase{"positionBoolean", R"({"pocket_px": true, "always_on_top": false})"},
        RejectCase{"positionArray", R"({"px": [1], "always_on_top": false})"},
        RejectCase{"positionObject", R"({"py": {}, "always_on_top": false})"},
        RejectCase{"flagNumber", R"({"always_on_top": 1})"}, RejectCase{"flagString", R"({"always_on_top": "true"})"},
        RejectCase{"flagNull", R"({"always_on_top": null})"},
        RejectCase{"invalidUtf8InString", "{\"name\": \"\xFF\", \"always_on_top\": true}"sv},
        RejectCase{"overlongUtf8", "{\"name\": \"\xC0\xAF\", \"always_on_top\": true}"sv},
        RejectCase{"surrogateUtf8", "{\"name\": \"\xED\xA0\x80\", \"always_on_top\": true}"sv},
        RejectCase{"latin1", "{\"name\": \"Z\xFCrich\", \"always_on_top\": true}"sv},
        RejectCase{"byteOrderMark", "\xEF\xBB\xBF{\"always_on_top\": true}"sv},
        RejectCase{"nulByte", "{\"always_on_top\": true}\0"sv},
        RejectCase{"nulThenGarbage", "{\"always_on_top\": true}\0{]"sv},
        RejectCase{"nulInString", "{\"n\": \"a\0b\", \"always_on_top\": true}"sv}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParsePrefs, RejectsAMegabyteOfGarbage)
{
    // A fixed seed gives the same garbage on each run, so a failure can be reproduced.
    std::mt19937 random(20240601);
    std::string garbage(1 << 20, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random() & 0xFF);
    EXPECT_FALSE(parsePrefs(garbage).has_value());

    // Deep nesting neither exhausts the stack nor builds a tree: past the shared reader's depth
    // limit the whole file is rejected, even inside a key the reader ignores.
    EXPECT_FALSE(parsePrefs(std::string(1 << 20, '[')).has_value());
    // The top object plus depth - 1 arrays makes depth levels in all, so kMaxJsonDepth is accepted
    // and one more is rejected.
    const auto nested = [](std::size_t depth) {
        return parsePrefs("{\"always_on_top\": true, \"x\": " + std::string(depth - 1, '[') +
                          std::string(depth - 1, ']') + "}");
    };
    EXPECT_FALSE(nested(1 << 19).has_value());
    EXPECT_FALSE(nested(kMaxJsonDepth + 1).has_value());
    ASSERT_TRUE(nested(kMaxJsonDepth).has_value());
    EXPECT_TRUE(nested(kMaxJsonDepth)->always_on_top);
}

// --- AppState: load, save, lock -----------------------------------------------------------

class AppStateTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // A nested path that does not exist in the fresh temporary home.
    QString folder() const { return home.filePath("data/com.harvella.worldclock"); }
    QString file() const { return QDir(folder()).filePath("window.json"); }
};

TEST_F(AppStateTest, MissingFileGivesDefaultsAndWritesNothing)
{
    // With no file, load gives defaults and creates neither the file nor its folder; both move
    // counters start at zero.
    const auto state = AppState::load(folder());
    EXPECT_EQ(state->path(), file());
    EXPECT_EQ(state->prefs(), Prefs{});
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_FALSE(QDir(folder()).exists());
    EXPECT_EQ(state->moveCount("main"), 0u);
    EXPECT_EQ(state->moveCount("pocket"), 0u);
}

TEST_F(AppStateTest, SaveCreatesFoldersWritesExactBytesAndRestores)
{
    {
        const auto state = AppState::load(folder());
        // update runs the mutator under the state's lock and reports whether it could; compare the
        // refusal after a throwing holder below.
        ASSERT_TRUE(state->update([](Prefs& p) {
            p.px = 1133;
            p.py = 38;
            p.always_on_top = true;
        }));
        EXPECT_TRUE(state->save());
        EXPECT_EQ(readFileBytes(file()), std::string(kSettledOnTop));
    }
    const auto restarted = AppState::load(folder());
    EXPECT_EQ(restarted->prefs(), (Prefs{1133, 38, true, std::nullopt, std::nullopt}));
}

TEST_F(AppStateTest, EachSaveReplacesTheWholeFile)
{
    QDir().mkpath(folder());
    // Leading white space makes the file longer than any record yet still valid, so a save that
    // merely wrote over the start would leave bytes behind.
    writeFileBytes(file(), std::string(4096, ' ') + std::string(kSettledOnTop));  // longer than any record
    const auto state = AppState::load(folder());
    ASSERT_EQ(state->prefs().px, 1133);
    state->update([](Prefs& p) { p.pocket_px = -3; });
    state->save();
    EXPECT_EQ(readFileBytes(file()), formatPrefs(Prefs{1133, 38, true, -3, std::nullopt}));
    // Hidden is included so a leftover temporary file with a leading dot would also show up.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"window.json"});
}

struct MalformedCase {
    const char* name;
    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
};

// Combines the folder helpers of AppStateTest with a parameter, which TestWithParam alone would
// not give.
class AppStateMalformed : public AppStateTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(AppStateMalformed, DefaultsAndFileUntouchedUntilNextSave)
{
    QDir().mkpath(folder());
    writeFileBytes(file(), GetParam().bytes);
    const auto state = AppState::load(folder());
    EXPECT_EQ(state->prefs(), Prefs{});
    // Loading a bad file answers defaults and leaves the bytes alone; only the next save replaces
    // them.
    EXPECT_EQ(readFileBytes(file()), GetParam().bytes);

    state->update([](Prefs& p) { p.always_on_top = true; });
    state->save();
    EXPECT_EQ(readFileBytes(file()), formatPrefs(Prefs{std::nullopt, std::nullopt, true, std::nullopt, std::nullopt}));
}

std::string megabyteOfGarbage()
{
    std::mt19937 random(7);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    // Starts the garbage with an object and an open key string, so the parser gets past the first
    // bytes before failing.
    bytes.replace(0, 2, "{\"");
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppStateMalformed,
    ::testing::Values(
        MalformedCase{"empty", ""}, MalformedCase{"truncated", std::string(kSettledOnTop.substr(0, 40))},
        MalformedCase{"wrongTypes", R"({"px": "1133", "py": 38.5, "always_on_top": "yes"})"},
        MalformedCase{"missingFlag", R"({"px": 1133, "py": 38})"},
        MalformedCase{"duplicateKeys", R"({"px": 1, "py": 2, "always_on_top": true, "px": 3})"},
        MalformedCase{"megabyteOfGarbage", megabyteOfGarbage()},
        MalformedCase{"invalidUtf8", "{\"px\": 1, \"py\": 2, \"always_on_top\": true, \"n\": \"\xC3\x28\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStateTest, OnlyARegularFileIsRead)
{
    // A FIFO would block the reader until someone writes to it; start-up must not wait.
    QDir().mkpath(folder());
    // A FIFO would block a blocking open until a writer appeared, so load must skip anything that
    // is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    EXPECT_EQ(AppState::load(folder())->prefs(), Prefs{});

    // A link to a regular file is read like the file.
    QFile::remove(file());
    writeFileBytes(home.filePath("elsewhere.json"), kSettledOnTop);
    // A symbolic link to a valid file counts as the file, so here always_on_top is read as true.
    ASSERT_TRUE(QFile::link(home.filePath("elsewhere.json"), file()));
    EXPECT_TRUE(AppState::load(folder())->prefs().always_on_top);
}

TEST_F(AppStateTest, AFolderInPlaceOfTheFileIsUnreadable)
{
    // A folder at the file's path makes load answer defaults and save return false, with the
    // in-memory prefs untouched.
    QDir().mkpath(file());
    const auto state = AppState::load(folder());
    EXPECT_EQ(state->prefs(), Prefs{});
    EXPECT_FALSE(state->save());  // and the failure is only reported to the caller
    EXPECT_EQ(state->prefs(), Prefs{});
}

TEST_F(AppStateTest, AThrowingHolderMakesTheLockUnusable)
{
    QDir().mkpath(folder());
    writeFileBytes(file(), kSettledOnTop);
    const auto state = AppState::load(folder());
    ASSERT_TRUE(state->prefs().always_on_top);

    // The holder changes px and then throws; the exception reaches the caller.
    EXPECT_THROW(state->update([](Prefs& p) {
        p.px = 5;
        throw std::runtime_error("holder failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(state->lockUnusable());
    // Once unusable, reads give the defaults rather than the loaded or half-edited values, updates
    // and saves are refused, and the file stays as loaded.
    EXPECT_EQ(state->prefs(), Prefs{});  // reads answer the defaults
    EXPECT_FALSE(state->update([](Prefs& p) { p.py = 9; }));
    EXPECT_FALSE(state->save());
    EXPECT_EQ(readFileBytes(file()), std::string(kSettledOnTop));
}

TEST_F(AppStateTest, MoveCountersPocketAndEveryOtherWindow)
{
    const auto state = AppState::load(folder());
    // "pocket" has its own counter and every other name shares the main one, so two "main" moves
    // and one "anything-else" move leave main at 3.
    EXPECT_EQ(state->noteMove("main"), 1u);
    EXPECT_EQ(state->noteMove("main"), 2u);
    EXPECT_EQ(state->noteMove("pocket"), 1u);
    EXPECT_EQ(state->noteMove("anything-else"), 3u);  // shares the widget window's counter
    EXPECT_EQ(state->moveCount("main"), 3u);
    EXPECT_EQ(state->moveCount("pocket"), 1u);
}

}  // namespace
