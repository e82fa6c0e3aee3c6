#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

// The operating system's time-zone database, which system updates keep newer than the web
// engine's: {"local": the local zone's id, or "" where the database does not list it,
//            "zones": every zone id it lists, sorted,
//            "countries": {zone id: the ISO 3166 code of the country it lies in}}.
nlohmann::json systemZones();

// The zone-to-country table from the texts of the database's zone1970.tab and zone.tab.
nlohmann::json zoneCountries(std::string_view zone1970, std::string_view zoneTab);
