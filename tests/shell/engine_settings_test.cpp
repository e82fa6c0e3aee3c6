/*
 * Tests mergeEngineFlags, engineEnvironment and quickBackendIsSoftware. mergeEngineFlags joins the
 * user's engine flags with ours: the user's tokens come first, blanks collapse to single spaces,
 * and a switch the user already gave keeps the user's value. engineEnvironment turns a variable
 * lookup into settings to apply, with the flags first. It then adds the software Quick backend and
 * GL integration "none" only where the user set no non-empty value of their own. The settingsFor
 * helper feeds a map into engineEnvironment so each case can list its environment directly.
 */
#include "core/engine_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct MergeCase {
    const char* name;
    // Lets gtest name a failing parameter by its case name instead of dumping raw bytes.
    friend void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }
    std::string_view user;
    std::string_view ours;
    std::string_view merged;
};

class EngineFlagMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(EngineFlagMerge, KeepsTheUsersAndAddsOurs)
{
    const MergeCase& c = GetParam();
    EXPECT_EQ(mergeEngineFlags(c.user, c.ours), c.merged);
}

// Feature lists put ours first and then append the user's items not already present. For example,
// "Baz,Foo" with the user's "Foo,Bar" gives "Baz,Foo,Bar". When the user repeats a list switch,
// only the last one is joined with ours, and the earlier one stays as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFlagMerge,
    ::testing::Values(
        MergeCase{"nothingFromTheUser", "", "--a --b=1", "--a --b=1"},
        MergeCase{"onlyBlanksFromTheUser", "  \t ", "--a", "--a"},
        MergeCase{"usersFirstThenOurs", "--x --y=2", "--a", "--x --y=2 --a"},
        MergeCase{"extraBlanksAndTabs", "  --x \t--y  ", "--a   --b", "--x --y --a --b"},
        MergeCase{"sameSwitchOnce", "--disable-gpu", "--disable-gpu --a", "--disable-gpu --a"},
        MergeCase{"usersValueWins", "--renderer-process-limit=4", "--renderer-process-limit=1 --a",
                  "--renderer-process-limit=4 --a"},
        MergeCase{"usersValueWinsOverOurBareSwitch", "--js-flags=--x", "--js-flags --a", "--js-flags=--x --a"},
        MergeCase{"featureListsJoined", "--disable-features=Foo,Bar", "--disable-features=Baz,Foo",
                  "--disable-features=Baz,Foo,Bar"},
        MergeCase{"eachFeatureListOnItsOwn", "--enable-features=Foo", "--disable-features=Bar --enable-features=Baz",
                  "--enable-features=Baz,Foo --disable-features=Bar"},
        MergeCase{"lastOfRepeatedListIsTheOneJoined", "--disable-features=Old --disable-features=New",
                  "--disable-features=Ours", "--disable-features=Old --disable-features=Ours,New"},
        MergeCase{"emptyListItemsDropped", "--disable-features=,Foo,,", "--disable-features=Bar",
                  "--disable-features=Bar,Foo"},
        MergeCase{"argumentsThatAreNotSwitchesKept", "--x somefile", "--a", "--x somefile --a"}));

using Environment = std::map<std::string, std::string, std::less<>>;

// std::less<> in Environment lets find take the string_view name directly, without building a
// std::string.
std::vector<EnvironmentSetting> settingsFor(const Environment& environment)
{
    return engineEnvironment([&](std::string_view name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        if (found == environment.end())
            return std::nullopt;
        return found->second;
    });
}

TEST(EngineEnvironment, OursAloneAndSoftwareDrawingWhenTheUserSetNothing)
{
    // With nothing set, exactly these three settings come out, in this order.
    EXPECT_EQ(settingsFor({}), (std::vector<EnvironmentSetting>{{"QTWEBENGINE_CHROMIUM_FLAGS", std::string(kEngineFlags)},
                                                                {"QT_QUICK_BACKEND", "software"},
                                                                {"QT_XCB_GL_INTEGRATION", "none"}}));
}

TEST(EngineEnvironment, TheUsersFlagsKeepOurs)
{
    const auto settings = settingsFor({{"QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging --v=1"}});
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(settings[0], (EnvironmentSetting{"QTWEBENGINE_CHROMIUM_FLAGS",
                                               mergeEngineFlags("--enable-logging --v=1", kEngineFlags)}));
    // rfind at position 0 tests for a prefix: the user's flags come first, followed by a space
    // before ours.
    EXPECT_EQ(settings[0].value.rfind("--enable-logging --v=1 ", 0), 0u);
    EXPECT_NE(settings[0].value.find("--process-per-site"), std::string::npos);
}

// The user's own choices of backend and GL integration stand; OpenGL stays off only while
// Quick draws in software.
struct ChoiceCase {
    const char* name;
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
    Environment environment;
    std::vector<EnvironmentSetting> added;  // besides the flags
    bool software;
};

class EngineChoices : public ::testing::TestWithParam<ChoiceCase> {};

// The first setting is always the flags, so it is checked by name and removed, leaving only the
// extra settings to compare.
TEST_P(EngineChoices, UsersChoiceWins)
{
    const ChoiceCase& c = GetParam();
    std::vector<EnvironmentSetting> settings = settingsFor(c.environment);
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(settings.front().name, "QTWEBENGINE_CHROMIUM_FLAGS");
    settings.erase(settings.begin());
    EXPECT_EQ(settings, c.added);
    // The lookup prefers values that engineEnvironment would set, then falls back to the user's
    // own. This mimics the environment after the settings are applied, and that environment is
    // what quickBackendIsSoftware is judged on.
    EXPECT_EQ(quickBackendIsSoftware([&](std::string_view name) -> std::optional<std::string> {
                  for (const EnvironmentSetting& s : settingsFor(c.environment))
                      if (s.name == name)
                          return s.value;
                  const auto found = c.environment.find(name);
                  return found == c.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
              }),
              c.software);
}

const EnvironmentSetting kSoftware{"QT_QUICK_BACKEND", "software"};
const EnvironmentSetting kNoGl{"QT_XCB_GL_INTEGRATION", "none"};

// The legacy QMLSCENE_DEVICE counts only when QT_QUICK_BACKEND is absent. GL integration is turned
// off only when the backend ends up in software. An empty value of either variable is treated as
// unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineChoices,
    ::testing::Values(ChoiceCase{"glBackend", {{"QT_QUICK_BACKEND", "rhi"}}, {}, false},
                      ChoiceCase{"legacyGlName", {{"QMLSCENE_DEVICE", "opengl"}}, {}, false},
                      ChoiceCase{"theirSoftware", {{"QT_QUICK_BACKEND", "software"}}, {kNoGl}, true},
                      ChoiceCase{"legacySoftwareName", {{"QMLSCENE_DEVICE", "softwarecontext"}}, {kNoGl}, true},
                      ChoiceCase{"newNameOverLegacy", {{"QT_QUICK_BACKEND", "rhi"}, {"QMLSCENE_DEVICE", "software"}}, {}, false},
                      ChoiceCase{"emptyIsNoChoice", {{"QT_QUICK_BACKEND", ""}}, {kSoftware, kNoGl}, true},
                      ChoiceCase{"theirGlIntegration", {{"QT_XCB_GL_INTEGRATION", "xcb_egl"}}, {kSoftware}, true},
                      ChoiceCase{"emptyGlIntegrationIsNoChoice", {{"QT_XCB_GL_INTEGRATION", ""}}, {kSoftware, kNoGl}, true}));

}  // namespace
