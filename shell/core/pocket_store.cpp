/*
 * Holds the stopwatch record under a mutex and writes it to its file on each change. act reads the
 * clock, locks, applies the action to a copy and serialises it. For anything but "get", it writes
 * the file before replacing the in-memory record, so a failed write leaves the record unchanged.
 * An exception inside that sequence sets broken_ through BreakOnUnwind. From then on act fails,
 * and detached and current answer as if no record existed.
 */
#include "core/pocket_store.h"

#include "core/pocket_actions.h"
#include "core/regular_file.h"

#include <chrono>
#include <exception>
#include <utility>

std::uint64_t systemWallClockMs()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // A clock set before the epoch gives a negative count, which is clamped to 0 rather than
    // wrapping to a huge unsigned value.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

Pocket loadPocketFile(const QString& path)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxPocketFileBytes);
    if (!bytes)
        return {};
    // A file the strict reader rejects falls back to the default record.
    return readPocketJson(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())))
        .value_or(Pocket{});
}

namespace {

// Marks the store broken when the scope it guards is left by an exception, so a half-done
// update is never mistaken for a committed one.
class BreakOnUnwind {
public:
    explicit BreakOnUnwind(bool& broken) : broken_(broken) {}
    ~BreakOnUnwind()
    {
        // Comparing with the count taken at construction separates an exception leaving this scope
        // from one already in flight when the guard was made.
        if (std::uncaught_exceptions() > pending_)
            broken_ = true;
    }
    BreakOnUnwind(const BreakOnUnwind&) = delete;
    BreakOnUnwind& operator=(const BreakOnUnwind&) = delete;

private:
    bool& broken_;
    const int pending_ = std::uncaught_exceptions();
};

}  // namespace

PocketStore::PocketStore(QString path, WallClock clock, FileWriter write)
    : path_(std::move(path)), clock_(std::move(clock)), write_(std::move(write)), record_(loadPocketFile(path_))
{
}

PocketActionOutcome PocketStore::act(std::string_view action, const std::optional<std::string>& value)
{
    // The clock is read before locking, so `now` is when the call began, not when it got the lock.
    const std::uint64_t now = clock_();
    const std::lock_guard lock(mutex_);
    if (broken_)
        return {CommandResult::failure(std::string(pocket_messages::kStateUnavailable)), std::nullopt};
    const BreakOnUnwind guard(broken_);

    // Changes go to a copy, so record_ stays untouched after a refusal or a failed write.
    Pocket working = record_;
    if (const auto refusal = applyPocketAction(working, action, value, now))
        return {CommandResult::failure(std::string(*refusal)), std::nullopt};
    std::string json = writePocketJson(working);
    if (isReadOnlyAction(action))
        return {CommandResult::successText(std::move(json)), std::nullopt};

    // record_ is replaced only after the write succeeds, and the write's error text becomes the
    // failure.
    if (const auto error = write_(path_, json))
        return {CommandResult::failure(error->toStdString()), std::nullopt};
    record_ = std::move(working);
    return {CommandResult::successText(std::move(json)), record_};
}

bool PocketStore::detached() const
{
    const std::lock_guard lock(mutex_);
    return !broken_ && record_.enabled && record_.mode == PocketMode::Detached;
}

Pocket PocketStore::current() const
{
    const std::lock_guard lock(mutex_);
    return broken_ ? Pocket{} : record_;
}
