/*
 * Checks the stopwatch record rules through applyPocketAction, which edits a Pocket in place at a
 * given clock reading and returns either a refusal text or nothing. A parameterised table pairs a
 * starting record, an action name, an optional value and a clock reading with either the exact
 * record expected afterwards or the expected refusal. Refused rows must also leave the record
 * untouched. Separate tests walk longer sequences (the lap cap, remove then add), the saturating
 * arithmetic helpers, and pocketWindowEffect, which maps an action and the new record to what
 * happens to the windows.
 */
#include "core/pocket_actions.h"

#include <gtest/gtest.h>
#include <limits>
#include <variant>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// A large base clock reading, kept far from zero so cases can set the clock back, as in T -
// 60'000, without wrapping.
constexpr std::uint64_t T = 1'700'000'000'000;

using Expected = std::variant<Pocket, std::string_view>;  // the new record, or the refusal text

// One table row: the record before, the action name and optional value passed on as given, the
// clock reading, and either the exact record expected afterwards or the refusal text.
struct ActionCase {
    const char* name;
    Pocket before;
    std::string action;
    std::optional<std::string> value;
    std::uint64_t now;
    Expected expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so failures show
// the case name instead of a byte dump of the whole struct.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// Shared starting records: kReady is enabled with no time; kRunning counts from T with nothing
// banked; kPaused holds 1234 banked with one lap and keeps since at T; kNotAdded has the same time
// but is disabled and detached.
const Pocket kReady{.enabled = true};
const Pocket kRunning{.base = 0, .since = T, .running = true, .enabled = true};
const Pocket kPaused{.base = 1234, .since = T, .enabled = true, .laps = {{1000, 1000}}};
const Pocket kNotAdded{.base = 1234, .since = T, .mode = PocketMode::Detached, .laps = {{1000, 1000}}};

// Takes the record by value, lets the lambda edit that copy and returns it, so a case can be
// written as a small change to a shared record without altering the shared one.
Pocket with(Pocket pocket, auto change)
{
    change(pocket);
    return pocket;
}

class PocketActionTable : public ::testing::TestWithParam<ActionCase> {};

TEST_P(PocketActionTable, Applies)
{
    const ActionCase& c = GetParam();
    Pocket pocket = c.before;
    // The call edits pocket in place and returns nullopt on success, or the refusal text.
    const auto refusal = applyPocketAction(pocket, c.action, c.value, c.now);
    // A refusal must match the text exactly and leave every field as it was, so an action that
    // half-applies before refusing fails here.
    if (const auto* text = std::get_if<std::string_view>(&c.expected)) {
        EXPECT_EQ(refusal, *text);
        EXPECT_EQ(pocket, c.before) << "a refused action must not touch the record";
    } else {
        EXPECT_EQ(refusal, std::nullopt);
        EXPECT_EQ(pocket, std::get<Pocket>(c.expected));
    }
}

using namespace pocket_messages;

// Worked numbers behind the rows: toggling kRunning at T + 1234 banks 0 + 1234 and stops, but
// leaves since at T. A lap stores {total, split} newest first, so at T + 4000 after {2500, 2500}
// it adds {4000, 1500} in front. With 1234 banked, a lap at T + 100 totals 1334. With the clock at
// T - 60'000 the running part counts 0, so the total is the banked 3000 and the split 3000 - 5000
// stops at 0. Names and values must match exactly, so other case, a trailing space or an unknown
// name is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PocketActionTable,
    ::testing::Values(
        ActionCase{"GetChangesNothing", kRunning, "get", std::nullopt, T + 5, kRunning},
        ActionCase{"ToggleStartsAtNow", kReady, "toggle", std::nullopt, T, kRunning},
        ActionCase{"ToggleBanksAndKeepsSince", kRunning, "toggle", std::nullopt, T + 1234,
                   Pocket{.base = 1234, .since = T, .enabled = true}},
        ActionCase{"ToggleResumesFromBase", kPaused, "toggle", std::nullopt, T + 9000,
                   with(kPaused, [](Pocket& p) { p.since = T + 9000, p.running = true; })},
        ActionCase{"ToggleIgnoresValue", kReady, "toggle", "paper", T, kRunning},
        ActionCase{"ToggleRefusedWhenNotAdded", kNotAdded, "toggle", std::nullopt, T, kUnavailable},
        ActionCase{"FirstLapSplitIsTotal", kRunning, "lap", std::nullopt, T + 2500,
                   with(kRunning, [](Pocket& p) { p.laps = {{2500, 2500}}; })},
        ActionCase{"NextLapGoesFirst", with(kRunning, [](Pocket& p) { p.laps = {{2500, 2500}}; }), "lap",
                   std::nullopt, T + 4000, with(kRunning, [](Pocket& p) { p.laps = {{4000, 1500}, {2500, 2500}}; })},
        ActionCase{"LapCountsBankedTime", with(kRunning, [](Pocket& p) { p.base = 1234; }), "lap", std::nullopt,
                   T + 100, with(kRunning, [](Pocket& p) { p.base = 1234, p.laps = {{1334, 1334}}; })},
        ActionCase{"LapRefusedWhilePaused", kPaused, "lap", std::nullopt, T + 10, kUnavailable},
        ActionCase{"LapRefusedWhenNotAdded", with(kRunning, [](Pocket& p) { p.enabled = false; }), "lap",
                   std::nullopt, T + 10, kUnavailable},
        ActionCase{"LapStateCheckComesBeforeCount",
                   with(kPaused, [](Pocket& p) { p.laps.assign(kMaxLaps, {1, 1}); }), "lap", std::nullopt, T,
                   kUnavailable},
        ActionCase{"LapRefusedOverCapFromHandEditedFile",
                   with(kRunning, [](Pocket& p) { p.laps.assign(kMaxLaps + 3, {1, 1}); }), "lap", std::nullopt,
                   T + 10, kLapLimit},
        ActionCase{"ClockSetBackCountsNothingAndSplitStopsAtZero",
                   Pocket{.base = 3000, .since = T, .running = true, .enabled = true, .laps = {{5000, 2000}}}, "lap",
                   std::nullopt, T - 60'000,
                   Pocket{.base = 3000, .since = T, .running = true, .enabled = true,
                          .laps = {{3000, 0}, {5000, 2000}}}},
        ActionCase{"ToggleWithClockSetBackBanksOnlyBase", with(kRunning, [](Pocket& p) { p.base = 700; }),
                   "toggle", std::nullopt, T - 1, Pocket{.base = 700, .since = T, .enabled = true}},
        ActionCase{"ToggleSaturatesAtMax", Pocket{.base = kMax - 10, .since = 0, .running = true, .enabled = true},
                   "toggle", std::nullopt, T, Pocket{.base = kMax, .since = 0, .enabled = true}},
        ActionCase{"LapSaturatesAtMax", Pocket{.base = kMax, .since = 1, .running = true, .enabled = true},
                   "lap", std::nullopt, kMax,
                   Pocket{.base = kMax, .since = 1, .running = true, .enabled = true, .laps = {{kMax, kMax}}}},
        ActionCase{"ResetEmptiesTimeAndLaps", kPaused, "reset", std::nullopt, T, kReady},
        ActionCase{"ResetAllowedWhenNotAdded", kNotAdded, "reset", std::nullopt, T,
                   Pocket{.mode = PocketMode::Detached}},
        ActionCase{"ResetRefusedWhileRunning", kRunning, "reset", std::nullopt, T + 5, kUnavailable},
        ActionCase{"AddDocksAndKeepsTime", with(kNotAdded, [](Pocket& p) { p.theme = PocketTheme::Paper; }), "add",
                   std::nullopt, T + 5,
                   with(kPaused, [](Pocket& p) { p.theme = PocketTheme::Paper; })},
        ActionCase{"AddDocksDetachedStopwatch", with(kPaused, [](Pocket& p) { p.mode = PocketMode::Detached; }),
                   "add", std::nullopt, T, kPaused},
        ActionCase{"RemoveWhileRunningBanksAndStops",
                   with(kRunning, [](Pocket& p) { p.base = 500, p.mode = PocketMode::Detached, p.laps = {{400, 400}}; }),
                   "remove", std::nullopt, T + 2000,
                   Pocket{.base = 2500, .since = T, .mode = PocketMode::Detached, .laps = {{400, 400}}}},
        ActionCase{"RemoveWhenNotAddedKeepsRecord", kNotAdded, "remove", std::nullopt, T + 5, kNotAdded},
        ActionCase{"ModeDetachedWhenNotAdded", Pocket{}, "mode", "detached", T, Pocket{.mode = PocketMode::Detached}},
        ActionCase{"ModeDocked", with(kRunning, [](Pocket& p) { p.mode = PocketMode::Detached; }), "mode", "docked",
                   T, kRunning},
        ActionCase{"ModeSameValueAccepted", kReady, "mode", "docked", T, kReady},
        ActionCase{"ModeOtherCaseRefused", kReady, "mode", "Docked", T, kInvalidMode},
        ActionCase{"ModeWithoutValueRefused", kReady, "mode", std::nullopt, T, kInvalidMode},
        ActionCase{"ModeEmptyValueRefused", kReady, "mode", "", T, kInvalidMode},
        ActionCase{"ThemePaper", kNotAdded, "theme", "paper", T,
                   with(kNotAdded, [](Pocket& p) { p.theme = PocketTheme::Paper; })},
        ActionCase{"ThemeForest", Pocket{.theme = PocketTheme::Paper}, "theme", "forest", T, Pocket{}},
        ActionCase{"ThemeWidgetChoiceRefused", kReady, "theme", "auto", T, kInvalidTheme},
        ActionCase{"ThemeOtherCaseRefused", kReady, "theme", "Paper", T, kInvalidTheme},
        ActionCase{"ThemeWithoutValueRefused", kReady, "theme", std::nullopt, T, kInvalidTheme},
        ActionCase{"EmptyNameRefused", kRunning, "", std::nullopt, T, kUnavailable},
        ActionCase{"UnknownNameRefused", kRunning, "start", std::nullopt, T, kUnavailable},
        ActionCase{"OtherCaseNameRefused", kRunning, "Toggle", std::nullopt, T, kUnavailable},
        ActionCase{"UpperCaseGetRefused", kRunning, "GET", std::nullopt, T, kUnavailable},
        ActionCase{"NameWithSpaceRefused", kReady, "add ", std::nullopt, T, kUnavailable}),
    [](const auto& info) { return std::string(info.param.name); });

// Laps at T + 10i for i = 1 to kMaxLaps fill the list: the newest entry, at the front, totals 10 ×
// 500 = 5000, the oldest totals 10, and every split is 10.
TEST(PocketActions, LapCapAcceptsThe500thAndRefusesThe501st)
{
    Pocket pocket{.since = T, .running = true, .enabled = true};
    for (std::uint64_t i = 1; i <= kMaxLaps; ++i)
        ASSERT_EQ(applyPocketAction(pocket, "lap", std::nullopt, T + 10 * i), std::nullopt) << "lap " << i;
    ASSERT_EQ(pocket.laps.size(), kMaxLaps);
    EXPECT_EQ(pocket.laps.front(), (Lap{5000, 10}));
    EXPECT_EQ(pocket.laps.back(), (Lap{10, 10}));

    const Pocket full = pocket;
    // One lap more is refused with kLapLimit and changes nothing.
    EXPECT_EQ(applyPocketAction(pocket, "lap", std::nullopt, T + 6000), pocket_messages::kLapLimit);
    EXPECT_EQ(pocket, full);

    // Only a reset, which needs a pause, frees the list again.
    ASSERT_EQ(applyPocketAction(pocket, "toggle", std::nullopt, T + 6000), std::nullopt);
    ASSERT_EQ(applyPocketAction(pocket, "reset", std::nullopt, T + 6000), std::nullopt);
    // Restarting at T + 7000 makes the lap at T + 7300 the first again, with total and split both
    // 300.
    ASSERT_EQ(applyPocketAction(pocket, "toggle", std::nullopt, T + 7000), std::nullopt);
    EXPECT_EQ(applyPocketAction(pocket, "lap", std::nullopt, T + 7300), std::nullopt);
    EXPECT_EQ(pocket.laps, (std::vector<Lap>{{300, 300}}));
}

// Starting at T and removing at T + 4500 banks 4500 and stops the count. Adding again at T +
// 90'000 docks without restarting, so the laps are kept and the elapsed time stays 4500 at any
// later clock reading.
TEST(PocketActions, RemoveThenAddShowsTheSamePausedTime)
{
    Pocket pocket;
    for (const auto& [action, now] : std::vector<std::pair<const char*, std::uint64_t>>{
             {"add", T}, {"toggle", T}, {"lap", T + 2500}, {"lap", T + 4000}, {"remove", T + 4500}, {"add", T + 90'000}})
        ASSERT_EQ(applyPocketAction(pocket, action, std::nullopt, now), std::nullopt) << action;
    EXPECT_EQ(pocket, (Pocket{.base = 4500, .since = T, .enabled = true, .laps = {{4000, 1500}, {2500, 2500}}}));
    EXPECT_EQ(elapsedAt(pocket, T + 1'000'000), 4500u);
}

// Both helpers clamp instead of wrapping: kMax + 1 stays kMax and 3 - 5 gives 0. elapsedAt with 1
// banked, running since 0 and read at kMax gives kMax rather than wrapping to 0.
TEST(PocketArithmetic, SaturatesAtBothEnds)
{
    EXPECT_EQ(addSaturating(kMax, 1), kMax);
    EXPECT_EQ(addSaturating(kMax - 1, 1), kMax);
    EXPECT_EQ(addSaturating(kMax / 2 + 1, kMax / 2 + 1), kMax);
    EXPECT_EQ(addSaturating(2, 3), 5u);
    EXPECT_EQ(subtractSaturating(3, 5), 0u);
    EXPECT_EQ(subtractSaturating(5, 3), 2u);
    EXPECT_EQ(subtractSaturating(0, kMax), 0u);
    EXPECT_EQ(elapsedAt(Pocket{.base = 1, .since = 0, .running = true}, kMax), kMax);
}

// One row: the action just applied, the new record's enabled flag and mode, and the expected
// effect on the pocket window and on showing the widget.
struct WindowCase {
    const char* action;
    bool enabled;
    PocketMode mode;
    PocketWindowEffect::Visibility pocketWindow;
    bool showWidget;
};

TEST(PocketWindowRule, FollowsTheActionAndTheNewRecord)
{
    using V = PocketWindowEffect::Visibility;
    constexpr auto Detached = PocketMode::Detached;
    constexpr auto Docked = PocketMode::Docked;
    // Per the table, an enabled detached record shows the pocket window after mode or toggle and
    // leaves it as it is after lap, theme or reset. A docked record hides it, and a mode action
    // that ends docked also shows the widget, even when disabled. add, remove and a disabled mode
    // change hide it.
    const WindowCase cases[] = {
        {"mode", true, Detached, V::Show, false},  {"toggle", true, Detached, V::Show, false},
        {"lap", true, Detached, V::Keep, false},   {"theme", true, Detached, V::Keep, false},
        {"reset", true, Detached, V::Keep, false}, {"mode", true, Docked, V::Hide, true},
        {"mode", false, Docked, V::Hide, true},    {"mode", false, Detached, V::Hide, false},
        {"add", true, Docked, V::Hide, false},     {"remove", false, Detached, V::Hide, false},
        {"theme", true, Docked, V::Hide, false},
    };
    for (const WindowCase& c : cases) {
        // The record carries only enabled and mode; every other field keeps its default.
        const PocketWindowEffect effect = pocketWindowEffect(c.action, Pocket{.enabled = c.enabled, .mode = c.mode});
        EXPECT_EQ(effect.pocketWindow, c.pocketWindow) << c.action << " enabled=" << c.enabled;
        EXPECT_EQ(effect.showWidget, c.showWidget) << c.action << " enabled=" << c.enabled;
    }
}

}  // namespace
