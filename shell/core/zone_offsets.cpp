/*
 * Lists each requested zone's UTC offset changes over a time window as [ms, minutes] pairs from
 * Qt's zone data. The command checks its JSON arguments before any work: zone count, string ids,
 * and whole, bounded, ordered milliseconds.
 */
#include "core/zone_offsets.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

nlohmann::json zoneOffsetTable(const std::vector<std::string>& zones, std::int64_t fromMs, std::int64_t toMs)
{
    nlohmann::json table = nlohmann::json::object();
    // Fixed instants in UTC, so offsetFromUtc and transitions see the exact bounds.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(toMs, Qt::UTC);
    for (const std::string& id : zones) {
        const QByteArray name = QByteArray::fromStdString(id);
        // Unknown ids are left out, not reported as errors.
        if (!QTimeZone::isTimeZoneIdAvailable(name))
            continue;
        const QTimeZone zone(name);
        if (!zone.isValid())
            continue;
        nlohmann::json changes = nlohmann::json::array();
        // Seconds become minutes by integer division, e.g. 19800 s gives 330.
        changes.push_back({fromMs, zone.offsetFromUtc(from) / 60});
        for (const QTimeZone::OffsetData& change : zone.transitions(from, to)) {
            const std::int64_t at = change.atUtc.toMSecsSinceEpoch();
            // The offset in force at fromMs is already the first entry.
            if (at <= fromMs)
                continue;
            if (changes.back()[1] == change.offsetFromUtc / 60)
                continue;  // a change of name or daylight flag only
            changes.push_back({at, change.offsetFromUtc / 60});
        }
        table[id] = std::move(changes);
    }
    return table;
}

CommandResult zoneOffsetsCommand(const nlohmann::json& args)
{
    // at() throws for a missing key, and get<double> throws for a non-number; neither becomes a
    // failure result here.
    const nlohmann::json& zones = args.at("zones");
    const double from = args.at("from").get<double>();
    const double to = args.at("to").get<double>();
    if (zones.size() > kMaxOffsetZones)
        return CommandResult::failure("Too many zones for \"zone_offsets\".");
    std::vector<std::string> ids;
    ids.reserve(zones.size());
    for (const nlohmann::json& zone : zones) {
        if (!zone.is_string())
            return CommandResult::failure("Argument \"zones\" of \"zone_offsets\" must list zone names.");
        ids.push_back(zone.get<std::string>());
    }
    // Whole milliseconds well inside the range a date can take.
    constexpr double kLimit = 8.64e15;
    // The casts below run only after this check, so every value is a whole number inside int64's
    // range. Example: 1.5 fails because trunc gives 1, and a span above 69,120,000,000 ms (800
    // days) fails.
    if (!std::isfinite(from) || !std::isfinite(to) || std::trunc(from) != from || std::trunc(to) != to ||
        std::fabs(from) > kLimit || std::fabs(to) > kLimit || to < from ||
        to - from > static_cast<double>(kMaxOffsetWindowMs))
        return CommandResult::failure("\"from\" and \"to\" of \"zone_offsets\" must be whole milliseconds, "
                                      "in order, at most 800 days apart.");
    return CommandResult::success(
        zoneOffsetTable(ids, static_cast<std::int64_t>(from), static_cast<std::int64_t>(to)));
}
