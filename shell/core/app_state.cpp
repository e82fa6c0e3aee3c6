/*
 * Holds the window placement record in memory behind one mutex and writes it to a file in the data
 * folder on request. load reads the file once; update changes the record and save writes it
 * atomically, both under the lock. A change that throws poisons the record: reads then answer
 * defaults, and update and save return false. The move counters are atomics kept outside the lock.
 */
#include "core/app_state.h"

#include "core/atomic_file.h"
#include "core/window_system.h"

#include <QDir>

AppState::AppState(QString filePath, Prefs prefs) : path_(std::move(filePath)), prefs_(prefs) {}

std::unique_ptr<AppState> AppState::load(const QString& dataFolder)
{
    QString path = QDir(dataFolder).filePath(QString::fromUtf8(kWindowFileName.data(),
                                                               static_cast<qsizetype>(kWindowFileName.size())));
    Prefs prefs = readPrefsFile(path);
    return std::make_unique<AppState>(std::move(path), prefs);
}

Prefs AppState::prefs() const
{
    const std::lock_guard lock(mutex_);
    // A copy, so a caller never holds a reference into the guarded record.
    return poisoned_ ? Prefs{} : prefs_;
}

bool AppState::update(const std::function<void(Prefs&)>& change)
{
    const std::lock_guard lock(mutex_);
    if (poisoned_)
        return false;
    try {
        change(prefs_);
    } catch (...) {
        poisoned_ = true;  // the record may be half changed: nobody may trust it any more
        throw;
    }
    return true;
}

bool AppState::save()
{
    const std::lock_guard lock(mutex_);
    if (poisoned_)
        return false;
    // Folder creation and the write itself; a failure leaves the in-memory record correct and
    // the next save tries again.
    return !replaceFileAtomically(path_, formatPrefs(prefs_)).has_value();
}

bool AppState::lockUnusable() const
{
    const std::lock_guard lock(mutex_);
    return poisoned_;
}

std::atomic<std::uint64_t>& AppState::counterFor(std::string_view label)
{
    return label == kPocketWindow ? pocketMoves_ : otherMoves_;
}

const std::atomic<std::uint64_t>& AppState::counterFor(std::string_view label) const
{
    return label == kPocketWindow ? pocketMoves_ : otherMoves_;
}

std::uint64_t AppState::noteMove(std::string_view label)
{
    // fetch_add answers the old value, so the first call on a fresh counter returns 1.
    return counterFor(label).fetch_add(1) + 1;
}

std::uint64_t AppState::moveCount(std::string_view label) const
{
    return counterFor(label).load();
}
