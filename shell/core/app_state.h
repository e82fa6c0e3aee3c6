#pragma once

#include "core/prefs.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

// The shared window placement store: the path of "window.json", the two move
// counters and the current Prefs behind one lock. Lives for the whole process.
//
// The lock becomes unusable ("poisoned") when a change handed to update() throws while
// holding it: from then on reads answer the defaults and updates and saves do nothing.
class AppState {
public:
    AppState(QString filePath, Prefs prefs);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Load: `dataFolder` joined with "window.json", read leniently (Prefs defaults when it is
    // missing, unreadable or rejected), counters at 0. Writes nothing.
    static std::unique_ptr<AppState> load(const QString& dataFolder);

    const QString& path() const { return path_; }

    // A copy of the record; the defaults when the lock is unusable.
    Prefs prefs() const;

    // Applies `change` to the record under the lock. False (nothing changed) when the lock is
    // unusable. If `change` throws, the lock becomes unusable and the exception propagates.
    bool update(const std::function<void(Prefs&)>& change);

    // Writes "window.json" from the record, holding the lock for the whole write. Nothing is
    // written when the lock is unusable; write failures are ignored. True when the file was
    // written (for tests and diagnostics only).
    bool save();

    bool lockUnusable() const;

    // Move counters: the stopwatch window's for "pocket", a shared one for every other label.
    // noteMove adds 1 atomically and answers the new value.
    std::uint64_t noteMove(std::string_view label);
    std::uint64_t moveCount(std::string_view label) const;

private:
    std::atomic<std::uint64_t>& counterFor(std::string_view label);
    const std::atomic<std::uint64_t>& counterFor(std::string_view label) const;

    const QString path_;
    std::atomic<std::uint64_t> pocketMoves_{0};
    std::atomic<std::uint64_t> otherMoves_{0};
    mutable std::mutex mutex_;
    bool poisoned_ = false;  // guarded by mutex_
    Prefs prefs_;            // guarded by mutex_
};
