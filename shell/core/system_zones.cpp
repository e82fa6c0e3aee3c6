#include "core/system_zones.h"

#include <QFile>
#include <QTimeZone>
#include <cstdlib>
#include <string>

namespace {

std::string readTable(const char* name)
{
    const char* dir = std::getenv("TZDIR");
    QFile file(QString::fromUtf8(dir && *dir ? dir : "/usr/share/zoneinfo") + '/' + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

}  // namespace

nlohmann::json zoneCountries(std::string_view zone1970, std::string_view zoneTab)
{
    nlohmann::json out = nlohmann::json::object();
    // zone1970.tab first: where a zone covers several countries it lists the most populous
    // first. zone.tab (one country a zone) adds the zones kept only as links since 1970.
    for (const std::string_view table : {zone1970, zoneTab}) {
        size_t at = 0;
        while (at < table.size()) {
            size_t end = table.find('\n', at);
            if (end == std::string_view::npos)
                end = table.size();
            const std::string_view line = table.substr(at, end - at);
            at = end + 1;
            if (line.empty() || line.front() == '#')
                continue;
            const size_t tab1 = line.find('\t');
            const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
            if (tab2 == std::string_view::npos || tab1 < 2)
                continue;
            const size_t zoneEnd = line.find('\t', tab2 + 1);
            const std::string zone(line.substr(tab2 + 1, zoneEnd == std::string_view::npos ? zoneEnd : zoneEnd - tab2 - 1));
            const std::string code(line.substr(0, 2));
            const bool isCode = code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
            if (isCode && !zone.empty() && !out.contains(zone))
                out[zone] = code;
        }
    }
    return out;
}

nlohmann::json systemZones()
{
    nlohmann::json zones = nlohmann::json::array();
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        zones.push_back(id.toStdString());
    // TZ may name a file or a zone the database lacks: the page then keeps the engine's zone.
    const QByteArray local = QTimeZone::systemTimeZoneId();
    const bool listed = !local.isEmpty() && QTimeZone::isTimeZoneIdAvailable(local);
    return {{"local", listed ? local.toStdString() : std::string()},
            {"zones", std::move(zones)},
            {"countries", zoneCountries(readTable("zone1970.tab"), readTable("zone.tab"))}};
}
