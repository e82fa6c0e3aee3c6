#include "core/system_zones.h"
#include "temp_env.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;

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
