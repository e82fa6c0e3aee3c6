#include "core/system_zones.h"

#include <QTimeZone>

nlohmann::json systemZones()
{
    nlohmann::json zones = nlohmann::json::array();
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        zones.push_back(id.toStdString());
    // TZ may name a file or a zone the database lacks: the page then keeps the engine's zone.
    const QByteArray local = QTimeZone::systemTimeZoneId();
    const bool listed = !local.isEmpty() && QTimeZone::isTimeZoneIdAvailable(local);
    return {{"local", listed ? local.toStdString() : std::string()}, {"zones", std::move(zones)}};
}
