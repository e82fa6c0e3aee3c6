/*
 * Tests encodeHandOver and HandOverReader, a decoder fed chunks in any split. The reader reports
 * Incomplete until a whole message is in, then Complete. It reports Refused for an oversized
 * length, undecodable content or extra bytes, and stays Refused once it has refused. A message is
 * a four-byte length followed by that many body bytes, with kMaxHandOverBytes bounding the whole.
 */
#include "core/hand_over.h"

#include <QDataStream>
#include <QIODevice>
#include <gtest/gtest.h>

namespace {

using State = HandOverReader::State;

// QDataStream writes a quint32 as four big-endian bytes by default, giving a bare length prefix to
// build hand-made messages.
QByteArray lengthField(quint32 length)
{
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << length;
    return bytes;
}

TEST(HandOver, ArrivesWholeOrByteByByte)
{
    const QStringList arguments{QStringLiteral("harvella-world-clock"), QStringLiteral("--toggle")};
    const QByteArray message = encodeHandOver(arguments, QStringLiteral("/home/zoë"));

    HandOverReader whole;
    EXPECT_EQ(whole.feed(message), State::Complete);
    EXPECT_EQ(whole.arguments(), arguments);
    EXPECT_EQ(whole.workingFolder(), QStringLiteral("/home/zoë"));

    HandOverReader trickle;
    // Every prefix short of the last byte must read Incomplete; the loop stops one byte early so
    // the last byte can complete it.
    for (qsizetype i = 0; i + 1 < message.size(); ++i)
        ASSERT_EQ(trickle.feed(message.mid(i, 1)), State::Incomplete) << i;
    EXPECT_EQ(trickle.feed(message.right(1)), State::Complete);
    EXPECT_EQ(trickle.arguments(), arguments);
}

TEST(HandOver, RefusesADeclaredLengthPastTheLimitAtOnce)
{
    // The red-team stream declared 2 GB and sent 200 MB of it, a chunk at a time.
    HandOverReader reader;
    // Refused from the four header bytes alone, before any body arrives, and further chunks do not
    // revive it.
    EXPECT_EQ(reader.feed(lengthField(2'000'000'000)), State::Refused);
    EXPECT_EQ(reader.feed(QByteArray(4096, 'x')), State::Refused);

    HandOverReader nullArray;
    EXPECT_EQ(nullArray.feed(lengthField(0xFFFFFFFF)), State::Refused);

    HandOverReader atLimit;
    // A declared kMaxHandOverBytes - 4 plus the four header bytes is exactly the limit, so it is
    // awaited. The all-zero body then fails to decode.
    EXPECT_EQ(atLimit.feed(lengthField(kMaxHandOverBytes - 4)), State::Incomplete);
    EXPECT_EQ(atLimit.feed(QByteArray(kMaxHandOverBytes - 4, '\0')), State::Refused);  // not a message
}

TEST(HandOver, RefusesWhatDoesNotDecodeOrFollowsTheMessage)
{
    // Four bytes declaring a list of four billion strings: QDataStream's own list reader would
    // reserve room for all of them.
    HandOverReader hugeList;
    EXPECT_EQ(hugeList.feed(lengthField(4) + lengthField(0xFFFFFFF0)), State::Refused);

    HandOverReader truncated;
    const QByteArray message = encodeHandOver({QStringLiteral("a")}, QStringLiteral("/"));
    // The header is rewritten to claim message.size() - 5 bytes, and exactly that many body bytes
    // follow, one short of a full body, so decoding runs out inside the message.
    EXPECT_EQ(truncated.feed(lengthField(message.size() - 5) + message.mid(4, message.size() - 5)),
              State::Refused);

    HandOverReader trailing;
    // A stray byte after a whole message is refused, whether it comes in the same chunk or in a
    // later one.
    EXPECT_EQ(trailing.feed(message + "x"), State::Refused);
    HandOverReader afterwards;
    EXPECT_EQ(afterwards.feed(message), State::Complete);
    EXPECT_EQ(afterwards.feed("x"), State::Refused);
}

TEST(HandOver, ALaunchWithHugeArgumentsStillFitsKeepingItsFlags)
{
    // Both the third argument and the folder are far past the limit. The encoded message must
    // still fit, keeping the program name and "--toggle" while dropping the long argument and
    // leaving the folder empty.
    const QStringList arguments{QStringLiteral("harvella-world-clock"), QStringLiteral("--toggle"),
                                QString(kMaxHandOverBytes, QChar('a'))};
    const QByteArray message = encodeHandOver(arguments, QString(kMaxHandOverBytes, QChar('/')));
    EXPECT_LE(message.size(), kMaxHandOverBytes);
    HandOverReader reader;
    ASSERT_EQ(reader.feed(message), State::Complete);
    EXPECT_EQ(reader.arguments(), arguments.mid(0, 2));
    EXPECT_TRUE(reader.workingFolder().isEmpty());
}

}  // namespace
