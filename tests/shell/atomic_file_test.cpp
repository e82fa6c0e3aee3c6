#include "core/atomic_file.h"
#include "file_size_limit.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::string_view kOld = "old";

class AtomicFileTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString folder = tmp.filePath("data");
    QString path = QDir(folder).filePath("stopwatch.json");

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFileBytes(path, kOld);
        // Others may look in: the read-only case below runs as an unprivileged user when root.
        ::chmod(tmp.path().toLocal8Bit().constData(), 0755);
    }

    QStringList folderEntries() const { return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

TEST_F(AtomicFileTest, ReplacesTheContentAndKeepsThePermissions)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(replaceFileAtomically(path, "new"), std::nullopt);
    EXPECT_EQ(readFileBytes(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(folderEntries(), QStringList{"stopwatch.json"});
}

// Runs `write` in a child process as the unprivileged "nobody" when this process is root, whom
// permission bits do not stop; otherwise here. Answers what `write` answered.
std::optional<QString> asUnprivilegedUser(const std::function<std::optional<QString>()>& write)
{
    if (::geteuid() != 0)
        return write();
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const std::string answer = write().value_or(QStringLiteral("(written)")).toStdString();
        const bool sent = ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child failed with status %1").arg(status);
    return QString::fromStdString(answer);
}

// Each failure answers the system's own short text, with no path in it, and leaves the old
// file as it was with no temporary file beside it.
TEST_F(AtomicFileTest, ReadOnlyFolderGivesTheSystemsText)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto error = asUnprivilegedUser([&] { return replaceFileAtomically(path, "new"); });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(error, QStringLiteral("Permission denied"));
    EXPECT_EQ(readFileBytes(path), kOld);
    EXPECT_EQ(folderEntries(), QStringList{"stopwatch.json"});
}

TEST_F(AtomicFileTest, FullFileSizeGivesTheSystemsText)
{
    const std::optional<QString> error = [&] {
        const ScopedFileSizeLimit limit(2);
        return replaceFileAtomically(path, "longer than two bytes");
    }();
    EXPECT_EQ(error, QStringLiteral("File too large"));
    EXPECT_EQ(readFileBytes(path), kOld);
    EXPECT_EQ(folderEntries(), QStringList{"stopwatch.json"});
}

TEST_F(AtomicFileTest, FolderInTheFilesPlaceGivesTheSystemsText)
{
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(folder).mkdir("stopwatch.json"));
    EXPECT_EQ(replaceFileAtomically(path, "new"), QStringLiteral("Is a directory"));
    EXPECT_EQ(folderEntries(), QStringList{"stopwatch.json"});
}

TEST_F(AtomicFileTest, FileInTheFoldersPlaceGivesTheSystemsText)
{
    const QString blocked = QDir(folder).filePath("stopwatch.json/inner/window.json");
    EXPECT_EQ(replaceFileAtomically(blocked, "new"), QStringLiteral("Not a directory"));
    EXPECT_EQ(readFileBytes(path), kOld);
}

// A writer killed between creating its temporary and renaming it (here by the file-size signal,
// part-way through the write) leaves the temporary; the next start removes exactly those, and
// none of the user's own files that merely look alike.
TEST_F(AtomicFileTest, AKilledWritersTemporaryIsRemovedLaterAndNothingElse)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{2, 2};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        replaceFileAtomically(path, "longer than two bytes");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const QStringList afterKill = folderEntries();
    ASSERT_EQ(afterKill.size(), 2) << afterKill.join(' ').toStdString();

    const QStringList kept{"stopwatch.json.backup",  "stopwatch.json.aB3dE9", "stopwatch.json.aB3dE.tmp",
                           "stopwatch.json.aB3-E9.tmp", "window.json.aB3dE9.tmp", "xstopwatch.json.aB3dE9.tmp"};
    for (const QString& name : kept)
        writeFileBytes(QDir(folder).filePath(name), "mine");
    ASSERT_TRUE(QDir(folder).mkdir("stopwatch.json.Folder.tmp"));
    writeFileBytes(QDir(folder).filePath("stopwatch.json.zZ0zZ0.tmp"), "stale");

    removeStaleTemporaries(path);

    QStringList expected = kept;
    expected << "stopwatch.json" << "stopwatch.json.Folder.tmp";
    expected.sort();
    QStringList entries = folderEntries();
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(readFileBytes(path), kOld);
}

}  // namespace
