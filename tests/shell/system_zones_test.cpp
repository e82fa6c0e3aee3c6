/*
 * Tests the system time zone answer and the zoneCountries parser. The answer is a JSON object with
 * a sorted "zones" list, a "local" zone taken from TZ, and a "countries" map. The parser builds
 * such a map from the texts of the two zone tables. The system tests read the zone database
 * installed on the machine, so they pass only where it lists the newer names. TZ is set per case
 * through ScopedEnv, so each case gets its own value back out.
 */
#include "core/system_zones.h"
#include "temp_env.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// True when id appears as a string element of the zones array.
bool lists(const json& zones, const char* id)
{
    return std::find(zones.begin(), zones.end(), json(id)) != zones.end();
}

TEST(SystemZones, ListsTodaysNamesTheEngineMayLack)
{
    const json answer = systemZones();
    const json& zones = answer.at("zones");
    ASSERT_GT(zones.size(), 300u);
    EXPECT_TRUE(std::is_sorted(zones.begin(), zones.end()));
    for (const char* id : {"America/Ciudad_Juarez", "Europe/Kyiv", "Asia/Yangon", "America/Nuuk", "Pacific/Kanton",
                           "Atlantic/Faroe", "Pacific/Pohnpei"})
        EXPECT_TRUE(lists(zones, id)) << id;
}

TEST(SystemZones, LocalZoneFromTzWhereTheDatabaseListsIt)
{
    // A leading colon is stripped, while a TZ that names no listed zone, or a relative path, gives
    // an empty local zone.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"America/Ciudad_Juarez", "America/Ciudad_Juarez"},
        {":Asia/Yangon", "Asia/Yangon"},
        {"Mars/Olympus_Mons", ""},
        {"../../etc/passwd", ""},
    };
    for (const auto& [tz, local] : cases) {
        const ScopedEnv env("TZ", tz);
        EXPECT_EQ(systemZones().at("local"), local) << tz;
    }
}

}  // namespace

namespace {

TEST(SystemZones, CountryOfAZoneFromTheZoneTables)
{
    const char* zone1970 =
        "# comment\tline\tEurope/Nowhere\n"
        "GB,GG,IM,JE\t+513030-0000731\tEurope/London\n"
        "CH,DE,LI\t+4723+00832\tEurope/Zurich\n"
        "IN\t+2232+08822\tAsia/Kolkata\n"
        "broken line\n"
        "\n"
        "DE,DK,NO,SE,SJ\t+5230+01322\tEurope/Berlin\tmost of Germany";
    const char* zoneTab =
        "NO\t+5955+01045\tEurope/Oslo\n"
        "DE\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
        "GG\t+492717-0023210\tEurope/Guernsey\n";
    // From zone1970 only the first country of each line counts, and the comment and short lines
    // are skipped. zone.tab adds Oslo and Guernsey, which zone1970 lacks as zones.
    const nlohmann::json table = zoneCountries(zone1970, zoneTab);
    const nlohmann::json want = {{"Europe/London", "GB"}, {"Europe/Zurich", "CH"}, {"Asia/Kolkata", "IN"},
                                 {"Europe/Berlin", "DE"}, {"Europe/Oslo", "NO"}, {"Europe/Guernsey", "GG"}};
    EXPECT_EQ(table, want);
    EXPECT_EQ(zoneCountries("", ""), nlohmann::json::object());
}

TEST(SystemZones, AnswersTheSystemsCountries)
{
    const nlohmann::json countries = systemZones().at("countries");
    EXPECT_EQ(countries.value("Europe/London", ""), "GB");
    EXPECT_EQ(countries.value("Asia/Yangon", ""), "MM");
    EXPECT_EQ(countries.value("Europe/Oslo", ""), "NO");
}

}  // namespace
