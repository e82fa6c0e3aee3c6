/*
 * Tests zoneOffsetTable and zoneOffsetsCommand. The table maps each known zone name to a list of
 * [milliseconds since epoch, offset in minutes] pairs: the first entry gives the offset at the
 * start of the range, and each later entry is a change within it. offsetAt replays such a list to
 * read the offset at one instant. The command tests check that malformed requests fail with a
 * message naming what is wrong.
 */
#include "core/zone_offsets.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;

std::int64_t utc(int year, int month, int day, int hour = 0)
{
    // Builds the instant in UTC, so the result does not depend on the host's own zone; for
    // example, utc(2026, 3, 29, 1) is 01:00 UTC on that day.
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC).toMSecsSinceEpoch();
}

// The offset in force at `at` according to a table's entries.
int offsetAt(const json& changes, std::int64_t at)
{
    // Starts from the first entry, so an instant before the range still gets a value, and at(0)
    // throws on an empty list. The loop then keeps the last entry whose time is not after `at`,
    // which assumes the entries are in ascending time order.
    int offset = changes.at(0).at(1).get<int>();
    for (const json& change : changes)
        if (change.at(0).get<std::int64_t>() <= at)
            offset = change.at(1).get<int>();
    return offset;
}

TEST(ZoneOffsets, FollowTheSystemDatabaseWhereOldRulesWereWrong)
{
    const std::int64_t from = utc(2026, 1, 1);
    const json table = zoneOffsetTable({"Africa/Cairo", "America/Mexico_City", "Asia/Almaty", "Europe/Berlin"},
                                       from, utc(2027, 1, 1));
    const std::int64_t midsummer = utc(2026, 7, 1, 12);
    EXPECT_EQ(offsetAt(table["Africa/Cairo"], midsummer), 180);  // summer time again since 2023
    EXPECT_EQ(offsetAt(table["America/Mexico_City"], midsummer), -360);  // no summer time since 2022
    EXPECT_EQ(offsetAt(table["Asia/Almaty"], midsummer), 300);  // one zone for Kazakhstan since 2024
    // Berlin: the offset at the start, then exactly the two changes of 2026.
    EXPECT_EQ(table["Europe/Berlin"], json::parse(R"([[)" + std::to_string(from) + R"(, 60], [)" +
                                                  std::to_string(utc(2026, 3, 29, 1)) + R"(, 120], [)" +
                                                  std::to_string(utc(2026, 10, 25, 1)) + R"(, 60]])"));
}

TEST(ZoneOffsets, LeavesOutZonesTheSystemDoesNotKnow)
{
    // Unknown, empty and path-like names are dropped without failing the whole table, so only the
    // one real zone remains.
    const json table = zoneOffsetTable({"Mars/Olympus_Mons", "", "../../etc/passwd", "Asia/Kolkata"},
                                       utc(2026, 1, 1), utc(2026, 2, 1));
    EXPECT_EQ(table.size(), 1u);
    // A zone with no change in the range has a single entry: its offset at the start.
    EXPECT_EQ(table["Asia/Kolkata"], json::parse("[[" + std::to_string(utc(2026, 1, 1)) + ", 330]]"));
}

TEST(ZoneOffsets, CommandRejectsMalformedRequestsBeforeAnyWork)
{
    const std::string from = std::to_string(utc(2026, 1, 1));
    // Each request is paired with a fragment that its error must contain. 69120000001 is one
    // millisecond over 800 days (800 × 86,400,000 = 69,120,000,000), which the accepted request
    // below reaches exactly.
    const std::vector<std::pair<const char*, const char*>> rejected = {
        {R"({"zones": ["UTC", 3], "from": 0, "to": 1})", "must list zone names"},
        {R"({"zones": ["UTC"], "from": 10, "to": 5})", "in order"},
        {R"({"zones": ["UTC"], "from": 0.5, "to": 5})", "whole milliseconds"},
        {R"({"zones": ["UTC"], "from": 0, "to": 1e18})", "at most 800 days"},
        {R"({"zones": ["UTC"], "from": 0, "to": 69120000001})", "at most 800 days"},
    };
    for (const auto& [args, fragment] : rejected) {
        const CommandResult result = zoneOffsetsCommand(json::parse(args));
        EXPECT_FALSE(result.ok) << args;
        EXPECT_NE(result.error.find(fragment), std::string::npos) << args << " -> " << result.error;
    }
    json tooMany = {{"zones", json::array()}, {"from", 0}, {"to", 1}};
    // Pushes kMaxOffsetZones + 1 names, one over the limit; repeated names are enough, since the
    // count is what is tested.
    for (std::size_t i = 0; i <= kMaxOffsetZones; ++i)
        tooMany["zones"].push_back("UTC");
    EXPECT_FALSE(zoneOffsetsCommand(tooMany).ok);

    // A span of exactly 800 days passes, so the limit is inclusive. UTC has no changes, which
    // gives the single entry at `from`.
    const CommandResult ok = zoneOffsetsCommand(json::parse(R"({"zones": ["UTC"], "from": 0, "to": 69120000000})"));
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.value, json::parse(R"({"UTC": [[0, 0]]})"));
}

}  // namespace
