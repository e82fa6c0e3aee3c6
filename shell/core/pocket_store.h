#pragma once

#include "core/atomic_file.h"
#include "core/command_table.h"
#include "core/pocket.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Milliseconds since the Unix epoch from the system's wall clock; 0 before the epoch.
std::uint64_t systemWallClockMs();

// A full record (500 laps of the largest times) is far smaller; a file of this size is no
// record of ours, and parsing it would stall start-up and every later toggle.
inline constexpr std::int64_t kMaxPocketFileBytes = 1 << 20;

// The record saved at `path`, or the default record when the file is missing, not a regular
// file, unreadable, larger than kMaxPocketFileBytes or rejected by the strict reader. Never writes.
Pocket loadPocketFile(const QString& path);

struct PocketActionOutcome {
    CommandResult result;  // the new record's JSON text, or the refusal or write error text
    // Set after every successful action other than "get", even one that changed nothing: send
    // the result's text as "pocket:state" to every page, then apply pocketWindowEffect.
    std::optional<Pocket> committed;
};

// Owns the stopwatch record and its file. Every action runs under one lock from reading the
// record to committing it, the file write included, so the file always matches the last
// committed state and two actions never start from the same record.
class PocketStore {
public:
    using WallClock = std::function<std::uint64_t()>;
    using FileWriter = std::function<std::optional<QString>(const QString& path, std::string_view bytes)>;

    // Loads the record from `path`; nothing is written until the first action.
    explicit PocketStore(QString path, WallClock clock = systemWallClockMs,
                         FileWriter write = replaceFileAtomically);

    // Applies a "pocket_action". An exception thrown while the record is held propagates
    // and leaves the store broken: from then on every action fails with "Stopwatch state
    // unavailable" and detached() answers false, until the program restarts.
    PocketActionOutcome act(std::string_view action, const std::optional<std::string>& value = std::nullopt);

    // Whether the stopwatch window belongs on screen: added and detached, and never once the
    // store is broken.
    bool detached() const;

    // The record as last committed (the default one once the store is broken).
    Pocket current() const;

    const QString& path() const { return path_; }

private:
    const QString path_;
    const WallClock clock_;
    const FileWriter write_;
    mutable std::mutex mutex_;
    Pocket record_;
    bool broken_ = false;
};
