/*
 * Exercises PocketStore, which answers stopwatch actions through act(), keeps the current Pocket
 * record in memory and saves each committed change to a JSON file through a pluggable writer. Each
 * test builds a store over a file in a temporary folder, with a clock that returns the fixture's
 * `now`. It then drives actions and compares three things: the outcome, the record seen through
 * "get" and the bytes on disk. The tests fix when the file is written, how odd or oversized files
 * are treated at load, what a failing or throwing writer leaves behind, and that concurrent
 * callers lose no update.
 */
#include "core/pocket_actions.h"
#include "core/pocket_store.h"
#include "file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

// A fixed clock reading the tests start from; they add offsets to it and expect base and lap
// values to grow by exactly those offsets.
constexpr std::uint64_t T = 1'700'000'000'000;

// Yields an empty array when the path cannot be opened, so a missing or unreadable file just
// compares unequal to the expected bytes.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT macros in a void helper only return from the helper, not from the calling test, so a
// failed write here is reported but the test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The exact bytes the store's file must hold for a record, produced by the same serialiser the
// store's answers use.
QByteArray bytesOf(const Pocket& pocket)
{
    return QByteArray::fromStdString(writePocketJson(pocket));
}

class PocketStoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Lives inside the temporary folder, so each test starts with no file; a test may reassign it
    // before calling makeStore.
    QString path = tmp.filePath("stopwatch.json");
    // The store's clock reads this on every call, so assigning it between actions moves time for
    // the store.
    std::uint64_t now = T;

    // The clock lambda captures this, so a store must not outlive its fixture; tests pass their
    // own writer to inject failures.
    PocketStore makeStore(PocketStore::FileWriter write = replaceFileAtomically)
    {
        return PocketStore(path, [this] { return now; }, std::move(write));
    }

    // Reads the record through "get", which must succeed and commit nothing; an unparsable answer
    // becomes a Pocket with base 0xBAD so the caller's comparison fails visibly.
    static Pocket current(PocketStore& store)
    {
        const PocketActionOutcome got = store.act("get");
        EXPECT_TRUE(got.result.ok) << got.result.error;
        EXPECT_FALSE(got.committed.has_value());
        return readPocketJson(resultJson(got.result)).value_or(Pocket{.base = 0xBAD});
    }
};

TEST_F(PocketStoreTest, FreshInstallationStartsNotAddedAndGetNeverWrites)
{
    PocketStore store = makeStore();
    EXPECT_EQ(current(store), Pocket{});
    // Toggling before "add" is refused, and a refusal commits and writes nothing.
    const PocketActionOutcome refused = store.act("toggle");
    EXPECT_FALSE(refused.result.ok);
    EXPECT_EQ(refused.result.error, pocket_messages::kUnavailable);
    EXPECT_FALSE(refused.committed.has_value());
    EXPECT_FALSE(QFile::exists(path)) << "neither \"get\" nor a refusal may write the file";
}

TEST_F(PocketStoreTest, EachChangeIsSavedAnsweredAndAnnounced)
{
    PocketStore store = makeStore();
    // Traced: "add" at T enables; "toggle" at T starts running since T; "lap" at T+2500 records
    // total 2500, split 2500; "toggle" at T+4000 pauses with base 4000, which is the record
    // expected below.
    const std::pair<const char*, std::uint64_t> steps[] = {{"add", T}, {"toggle", T}, {"lap", T + 2500}, {"toggle", T + 4000}};
    for (const auto& [action, at] : steps) {
        now = at;
        const PocketActionOutcome outcome = store.act(action);
        ASSERT_TRUE(outcome.result.ok) << action << ": " << outcome.result.error;
        ASSERT_TRUE(outcome.committed.has_value()) << action;
        // The answer to each change carries the committed record in the same serialised form that
        // lands in the file.
        EXPECT_EQ(resultJson(outcome.result), writePocketJson(*outcome.committed)) << action;
        EXPECT_EQ(readAll(path), bytesOf(*outcome.committed)) << action;
    }
    const Pocket expected{.base = 4000, .since = T, .enabled = true, .laps = {{2500, 2500}}};
    EXPECT_EQ(current(store), expected);
    // A second store over the same path reads the saved file, as a restart would.
    EXPECT_EQ(resultJson(makeStore().act("get").result), writePocketJson(expected)) << "a restart reads the same record";
}

TEST_F(PocketStoreTest, UnchangedRecordIsStillSavedAndAnnounced)
{
    PocketStore store = makeStore();
    // "mode docked" on a default record changes nothing, yet it is still committed and written.
    const PocketActionOutcome outcome = store.act("mode", "docked");
    ASSERT_TRUE(outcome.committed.has_value());
    EXPECT_EQ(*outcome.committed, Pocket{});
    EXPECT_EQ(readAll(path), bytesOf(Pocket{}));
}

TEST_F(PocketStoreTest, MissingFoldersAreCreated)
{
    // None of these nested folders exist yet; the first write has to create them.
    path = tmp.filePath("data/com.harvella.worldclock/stopwatch.json");
    PocketStore store = makeStore();
    ASSERT_TRUE(store.act("add").result.ok);
    EXPECT_EQ(readAll(path), bytesOf(Pocket{.enabled = true}));
}

TEST_F(PocketStoreTest, LoadNormalisesWithoutWriting)
{
    // "Detached" and "dark" are not recognised texts, so they load as the default mode and theme;
    // loading normalises in memory but leaves the file bytes as they were.
    const QByteArray saved =
        R"({"mode":"Detached","theme":"dark","base":5,"since":77,"running":true,"enabled":true,"laps":[{"total":9,"split":9}]})";
    writeFile(path, saved);
    PocketStore store = makeStore();
    EXPECT_EQ(current(store), (Pocket{.base = 5, .since = 77, .running = true, .enabled = true, .laps = {{9, 9}}}));
    EXPECT_FALSE(store.detached());
    EXPECT_EQ(readAll(path), saved);
}

TEST_F(PocketStoreTest, RejectedFileGivesDefaultsAndStaysUntilTheNextChange)
{
    // A negative base rejects the whole record, so even enabled falls back to its default; the
    // file stays until a change overwrites it.
    const QByteArray saved = R"({"base":-5,"enabled":true})";
    writeFile(path, saved);
    PocketStore store = makeStore();
    EXPECT_EQ(current(store), Pocket{});
    EXPECT_EQ(readAll(path), saved);
    ASSERT_TRUE(store.act("theme", "paper").result.ok);
    EXPECT_EQ(readAll(path), bytesOf(Pocket{.theme = PocketTheme::Paper}));
}

TEST_F(PocketStoreTest, AFifoInPlaceOfTheFileIsNotWaitedFor)
{
    // Opening a FIFO for reading blocks until a writer appears, so this test finishing at all
    // shows the store does not open it that way.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    PocketStore store = makeStore();
    EXPECT_EQ(current(store), Pocket{});
    ASSERT_TRUE(store.act("theme", "paper").result.ok);  // the next change replaces it
    EXPECT_EQ(readAll(path), bytesOf(Pocket{.theme = PocketTheme::Paper}));
}

// The cap sits far above the largest record the engine can write, and a file past it is not
// parsed at all: the defaults serve, and the file stays until the next change replaces it.
TEST_F(PocketStoreTest, AFileFarLargerThanAnyRecordIsNotRead)
{
    // The biggest record possible: 13-digit values in every numeric field and kMaxLaps laps; it
    // must still be under a tenth of the cap.
    Pocket largest{.base = 9'999'999'999'999, .since = T, .running = true, .enabled = true};
    for (std::size_t n = 0; n < kMaxLaps; ++n)
        largest.laps.push_back({9'999'999'999'999, 9'999'999'999'999});
    EXPECT_LT(bytesOf(largest).size(), kMaxPocketFileBytes / 10);

    const QByteArray valid = bytesOf(Pocket{.base = 5, .enabled = true});
    QByteArray padded = valid;
    // Pads to exactly kMaxPocketFileBytes; JSON allows trailing white space, so a file at the cap
    // is still read.
    padded.append(QByteArray(kMaxPocketFileBytes - valid.size(), ' '));  // white space is allowed
    writeFile(path, padded);
    PocketStore atTheCap = makeStore();
    EXPECT_EQ(current(atTheCap), (Pocket{.base = 5, .enabled = true}));

    // One byte over the cap gives defaults, and the file is left at kMaxPocketFileBytes + 1 bytes.
    padded.append(' ');
    writeFile(path, padded);
    PocketStore store = makeStore();
    EXPECT_EQ(current(store), Pocket{});
    EXPECT_EQ(QFileInfo(path).size(), kMaxPocketFileBytes + 1);
}

TEST_F(PocketStoreTest, RunningStopwatchCountsTheTimeTheProgramWasClosed)
{
    // Saved as running since T with base 500; pausing later adds the elapsed 3,600,000 to give
    // 3,600,500.
    writeFile(path, bytesOf(Pocket{.base = 500, .since = T, .running = true, .enabled = true}));
    now = T + 3'600'000;
    PocketStore store = makeStore();
    const PocketActionOutcome paused = store.act("toggle");
    ASSERT_TRUE(paused.committed.has_value());
    EXPECT_EQ(paused.committed->base, 3'600'500u);
}

TEST_F(PocketStoreTest, DetachedQueryNeedsAddedAndDetached)
{
    PocketStore store = makeStore();
    // While the record is not added, a detached mode does not make detached() true.
    store.act("mode", "detached");
    EXPECT_FALSE(store.detached()) << "not added yet";
    store.act("add");
    EXPECT_FALSE(store.detached()) << "add docks";
    store.act("mode", "detached");
    EXPECT_TRUE(store.detached());
    store.act("remove");
    EXPECT_FALSE(store.detached());
}

TEST_F(PocketStoreTest, WriteFailureKeepsStateAndAnnouncesNothing)
{
    PocketStore store = makeStore();
    ASSERT_TRUE(store.act("add").result.ok);
    // A folder in the file's place cannot be replaced by a file, not even by root.
    ASSERT_TRUE(QFile::remove(path));
    // The error text checked below is the system's message for writing to a directory.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("stopwatch.json"));

    const PocketActionOutcome failed = store.act("theme", "paper");
    EXPECT_FALSE(failed.result.ok);
    EXPECT_EQ(failed.result.error, "Is a directory");
    EXPECT_FALSE(failed.committed.has_value());
    EXPECT_EQ(current(store), Pocket{.enabled = true});
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Besides the failed answer and the unchanged record, the folder must hold nothing but the
    // obstacle.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"stopwatch.json"})
        << "no temporary file may be left behind";
}

TEST_F(PocketStoreTest, InterruptedWriteKeepsThePreviousFile)
{
    PocketStore store = makeStore();
    ASSERT_TRUE(store.act("add").result.ok);
    ASSERT_TRUE(store.act("toggle").result.ok);
    const QByteArray before = readAll(path);

    now = T + 1000;
    const PocketActionOutcome failed = [&] {
        // Caps file size at the current file's length only while `limit` lives, so the lap's
        // longer text cannot be written.
        const ScopedFileSizeLimit limit(static_cast<rlim_t>(before.size()));
        return store.act("lap");  // one lap makes the text longer than the limit
    }();
    EXPECT_FALSE(failed.result.ok);
    EXPECT_EQ(failed.result.error, "File too large");
    EXPECT_FALSE(failed.committed.has_value());
    // The failed lap leaves both the file and the in-memory record as they were.
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(current(store).laps.empty());

    ASSERT_TRUE(store.act("lap").result.ok) << "a later write succeeds again";
    // Running since T and asked at T+1000 again, so the lap is total 1000, split 1000; the failed
    // lap left no trace.
    EXPECT_EQ(current(store).laps, (std::vector<Lap>{{1000, 1000}}));
}

TEST_F(PocketStoreTest, FailureWhileHoldingTheRecordBreaksTheStore)
{
    bool failWrites = false;
    // Wraps the real writer so the test can make one write throw instead of returning a failure.
    PocketStore store = makeStore([&](const QString& target, std::string_view bytes) {
        if (failWrites)
            throw std::runtime_error("interrupted");
        return replaceFileAtomically(target, bytes);
    });
    ASSERT_TRUE(store.act("add").result.ok);
    ASSERT_TRUE(store.act("mode", "detached").result.ok);
    ASSERT_TRUE(store.detached());

    failWrites = true;
    // The exception escapes act itself rather than being turned into an error answer.
    EXPECT_THROW(store.act("theme", "paper"), std::runtime_error);
    failWrites = false;

    // After the throw, every action, "get" and an unknown one included, answers kStateUnavailable
    // and commits nothing.
    for (const char* action : {"get", "add", "mode", "nonsense"}) {
        const PocketActionOutcome outcome = store.act(action, "docked");
        EXPECT_FALSE(outcome.result.ok) << action;
        EXPECT_EQ(outcome.result.error, pocket_messages::kStateUnavailable) << action;
        EXPECT_FALSE(outcome.committed.has_value());
    }
    EXPECT_FALSE(store.detached());
    // The file keeps the last successful write: enabled and detached, without the paper theme.
    EXPECT_EQ(readAll(path), bytesOf(Pocket{.enabled = true, .mode = PocketMode::Detached}));
}

TEST_F(PocketStoreTest, ConcurrentActionsNeverLoseAnUpdate)
{
    std::atomic<std::uint64_t> clock{T};
    // An atomic counter that advances on each read, so every call sees a distinct, rising time
    // even across threads; this store uses the default writer.
    PocketStore store(path, [&] { return clock++; });
    ASSERT_TRUE(store.act("add").result.ok);
    ASSERT_TRUE(store.act("toggle").result.ok);

    constexpr int kThreads = 4;
    constexpr int kLapsEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread makes 25 laps interleaved with detached() queries; 4 × 25 gives the 100 laps
        // expected after the join.
        threads.emplace_back([&store] {
            for (int i = 0; i < kLapsEach; ++i) {
                store.act("lap");
                store.detached();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Taken before current() so the file can be compared with an answer from the same settled
    // state.
    const PocketActionOutcome got = store.act("get");
    EXPECT_EQ(current(store).laps.size(), static_cast<std::size_t>(kThreads * kLapsEach));
    EXPECT_EQ(readAll(path).toStdString(), resultJson(got.result))
        << "the file holds the last committed state";
}

}  // namespace
