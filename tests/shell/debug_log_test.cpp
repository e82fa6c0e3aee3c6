/*
 * Checks that debug_log appends lines to world-clock-debug.log in the folder named by TMPDIR, but
 * only while WC_DEBUG is set, even to an empty value. It also checks that the call stays silent
 * when that folder is missing or is really a file. The fixture points TMPDIR at a fresh temporary
 * directory, so each test starts with no log. debugLogPath and formatLogNumber are checked on
 * their own.
 */
#include "core/debug_log.h"
#include "temp_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An unopenable or absent file reads as an empty array, so a missing log shows up as a content
// mismatch rather than an error.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DebugLogTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // tmp is declared before this member, so the directory exists when its path is read here.
    ScopedEnv tmpdir{"TMPDIR", tmp.path().toUtf8().constData()};
    QString logPath() const { return tmp.filePath("world-clock-debug.log"); }
};

TEST_F(DebugLogTest, WritesNothingWithoutSwitch)
{
    // With WC_DEBUG given no value at all, logging must leave no file behind.
    ScopedEnv off("WC_DEBUG", nullptr);
    debug_log("fit 1x2 -> 45x46; outer 0,0 45x46");
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(DebugLogTest, EmptyValueSwitchesOnAndLinesAppend)
{
    // Only presence counts: an empty value switches logging on. Each call adds exactly one line
    // ending in a newline.
    ScopedEnv on("WC_DEBUG", "");
    debug_log("default place 1536,-14");
    debug_log("prefs px=- py=-");
    EXPECT_EQ(readAll(logPath()), QByteArray("default place 1536,-14\nprefs px=- py=-\n"));
}

TEST_F(DebugLogTest, KeepsEarlierContentAndRecreatesARemovedFile)
{
    ScopedEnv on("WC_DEBUG", "1");
    {
        QFile seed(logPath());
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("from an earlier run\n");
    }
    debug_log("one");
    EXPECT_EQ(readAll(logPath()), QByteArray("from an earlier run\none\n"));
    // Removing the file between calls shows that a later call creates it anew, holding only the
    // new line.
    ASSERT_TRUE(QFile::remove(logPath()));
    debug_log("two");
    EXPECT_EQ(readAll(logPath()), QByteArray("two\n"));
}

TEST_F(DebugLogTest, TemporaryFolderThatIsAFileIsSilent)
{
    // Unwritable even for root, unlike a folder without write permission.
    ScopedEnv on("WC_DEBUG", "1");
    const QString notAFolder = tmp.filePath("plain-file");
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ScopedEnv blocked("TMPDIR", notAFolder.toUtf8().constData());
    debug_log("lost");
    // The plain file must stay the only entry, so nothing was written beside it as a fallback.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"plain-file"});
}

TEST_F(DebugLogTest, MissingTemporaryFolderIsSilent)
{
    ScopedEnv on("WC_DEBUG", "1");
    ScopedEnv gone("TMPDIR", tmp.filePath("does/not/exist").toUtf8().constData());
    debug_log("lost");
    EXPECT_TRUE(QDir(tmp.path()).isEmpty());
}

TEST(DebugLogPath, FallsBackToSystemTemporaryFolder)
{
    ScopedEnv unset("TMPDIR", nullptr);
    // With TMPDIR unset, the log goes to /tmp.
    EXPECT_EQ(debugLogPath(), "/tmp/world-clock-debug.log");
}

TEST(FormatLogNumber, UsesShortestDecimal)
{
    // Whole values drop the decimal point, and 300.2 must come out without binary rounding digits.
    EXPECT_EQ(formatLogNumber(2.0), "2");
    EXPECT_EQ(formatLogNumber(412.5), "412.5");
    EXPECT_EQ(formatLogNumber(300.2), "300.2");
    EXPECT_EQ(formatLogNumber(-14), "-14");
}

}  // namespace
