#pragma once

#include <nlohmann/json.hpp>

// The operating system's time-zone database, which system updates keep newer than the web
// engine's: {"local": the local zone's id, or "" where the database does not list it,
//            "zones": every zone id it lists, sorted}.
nlohmann::json systemZones();
