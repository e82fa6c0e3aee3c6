#pragma once

#include "core/command_table.h"

#include <cstdint>
#include <string>
#include <vector>

// UTC offsets from the operating system's time-zone database, which system updates keep
// current; the web engine's own rules can be years old.

inline constexpr std::size_t kMaxOffsetZones = 1000;
inline constexpr std::int64_t kMaxOffsetWindowMs = 800LL * 24 * 3600 * 1000;

// For each known zone: [[startMs, offsetMinutes], ...], the offset in force at `fromMs` first,
// then every change in (fromMs, toMs]. Unknown zones are left out.
nlohmann::json zoneOffsetTable(const std::vector<std::string>& zones, std::int64_t fromMs, std::int64_t toMs);

// The command: {"zones": [ids], "from": ms, "to": ms}, checked before any work.
CommandResult zoneOffsetsCommand(const nlohmann::json& args);
