/*
 * Tests the bounded reader, the appender and the path-entry classifier against real entries made
 * in a temporary folder: plain files, a folder, a named pipe, links, a Unix socket and devices.
 * Each test makes its entries inside the fixture's QTemporaryDir, so they go away with the
 * fixture. readRegularFile must give nullopt both past its byte limit and for anything that is not
 * a regular file, appendToRegularFile must refuse the same kinds and create new files for the
 * owner only, and pathEntryAt must report a link as a link rather than as what it points to.
 */
#include "core/path_entry.h"
#include "core/regular_file.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    // A fresh folder for each test, so names such as "file" and "pipe" never meet across tests.
    QTemporaryDir tmp;
    // The path as a QString, for the Qt calls and the functions under test.
    QString at(const char* name) const { return tmp.filePath(QString::fromLatin1(name)); }
    // The same path in the local file-name encoding, for POSIX calls such as mkfifo, stat and
    // bind.
    QByteArray encoded(const char* name) const { return QFile::encodeName(at(name)); }
};

TEST_F(RegularFileTest, ReadsUpToTheLimitAndNothingPastIt)
{
    writeFileBytes(at("file"), "12345");
    EXPECT_EQ(readRegularFile(at("file"), 5), QByteArray("12345"));
    // A five-byte file against a limit of four gives nullopt, not the first four bytes.
    EXPECT_EQ(readRegularFile(at("file"), 4), std::nullopt);
    writeFileBytes(at("empty"), "");
    // An empty file within a zero limit is an empty array, which is distinct from nullopt.
    EXPECT_EQ(readRegularFile(at("empty"), 0), QByteArray());
    // A device behind a link (one that never ends) is no regular file: it is not read at all.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero")));
    // The limit is a mebibyte, so reading up to it would have produced bytes: nullopt shows that
    // the kind of the target, not the limit, refused it.
    EXPECT_EQ(readRegularFile(at("zero"), 1 << 20), std::nullopt);
}

// Each would block or never end in a plain open and read; none may.
TEST_F(RegularFileTest, PipesFoldersAndDevicesAreNeitherReadNorAppendedTo)
{
    ASSERT_EQ(::mkfifo(encoded("pipe").constData(), 0600), 0);
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder"));
    for (const char* name : {"pipe", "folder"}) {
        EXPECT_EQ(readRegularFile(at(name), 1024), std::nullopt) << name;
        EXPECT_FALSE(appendToRegularFile(encoded(name).constData(), "line\n")) << name;
    }
    // /dev/null accepts any write, so false here comes from its kind and not from a failing write.
    EXPECT_FALSE(appendToRegularFile("/dev/null", "line\n"));
}

TEST_F(RegularFileTest, AppendCreatesTheFileForTheUserOnlyAndAddsToIt)
{
    const QByteArray path = encoded("log");
    EXPECT_TRUE(appendToRegularFile(path.constData(), "one\n"));
    EXPECT_TRUE(appendToRegularFile(path.constData(), "two\n"));
    EXPECT_EQ(readFileBytes(at("log")), "one\ntwo\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.constData(), &status), 0);
    // Only the permission bits are compared: 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(RegularFileTest, PathEntryTellsWhatIsInTheWayWithoutFollowingLinks)
{
    writeFileBytes(at("file"), "abc");
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(encoded("pipe").constData(), 0600), 0);
    // "nowhere" is never created, so this link dangles.
    ASSERT_TRUE(QFile::link(at("nowhere"), at("dangling")));
    ASSERT_TRUE(QFile::link(at("file"), at("link")));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = encoded("socket");
    // sun_path is a fixed array; the path must leave room for the terminating zero, which the
    // zero-initialised address supplies.
    ASSERT_LT(static_cast<std::size_t>(socketPath.size()), sizeof address.sun_path);
    std::copy(socketPath.cbegin(), socketPath.cend(), address.sun_path);
    // Binding alone puts the socket entry on disk; no listen is needed for it to show up.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const struct {
        const char* name;
        EntryKind kind;
    } cases[] = {{"missing", EntryKind::Missing},       {"file", EntryKind::RegularFile},
                 {"folder", EntryKind::Folder},         {"pipe", EntryKind::NamedPipe},
                 {"dangling", EntryKind::SymbolicLink}, {"link", EntryKind::SymbolicLink},
                 {"socket", EntryKind::Socket}};
    for (const auto& c : cases)
        EXPECT_EQ(pathEntryAt(at(c.name)).kind, c.kind) << c.name;
    // The size is the byte count of the entry, 3 for "abc".
    EXPECT_EQ(pathEntryAt(at("file")).size, 3);
    EXPECT_EQ(pathEntryAt(QStringLiteral("/dev/null")).kind, EntryKind::Device);
    EXPECT_EQ(entryKindText(EntryKind::NamedPipe), QStringLiteral("a named pipe"));
    ::close(listener);
}

}  // namespace
