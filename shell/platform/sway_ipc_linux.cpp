#include "platform/sway_ipc.h"

#include "core/sway_work_areas.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kGetWorkspaces = 1;
constexpr qsizetype kHeaderSize = sizeof(kMagic) + 2 * sizeof(std::uint32_t);
// sway answers from its main loop at once; a stalled compositor must not stall the program long.
constexpr int kAnswerWithinMs = 250;
// Far more than any list of workspaces.
constexpr std::uint32_t kMaxPayload = 4 * 1024 * 1024;

// Reads exactly `size` bytes, or fewer when the deadline passes or sway hangs up.
QByteArray readExactly(QLocalSocket& socket, qsizetype size, const QDeadlineTimer& deadline)
{
    QByteArray data;
    while (data.size() < size) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        data += socket.read(size - data.size());
    }
    return data;
}

// sway's answer to a message with no payload, in its i3 framing (native byte order).
std::optional<QByteArray> ask(const QString& socketPath, std::uint32_t type)
{
    const QDeadlineTimer deadline(kAnswerWithinMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return std::nullopt;
    QByteArray message(kMagic, sizeof(kMagic));
    const std::uint32_t header[] = {0, type};
    message.append(reinterpret_cast<const char*>(header), sizeof(header));
    socket.write(message);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return std::nullopt;
    const QByteArray head = readExactly(socket, kHeaderSize, deadline);
    if (head.size() != kHeaderSize || !head.startsWith(QByteArray(kMagic, sizeof(kMagic))))
        return std::nullopt;
    std::uint32_t length = 0;
    std::uint32_t answered = 0;
    std::memcpy(&length, head.constData() + sizeof(kMagic), sizeof(length));
    std::memcpy(&answered, head.constData() + sizeof(kMagic) + sizeof(length), sizeof(answered));
    if (answered != type || length > kMaxPayload)
        return std::nullopt;
    QByteArray payload = readExactly(socket, length, deadline);
    if (payload.size() != static_cast<qsizetype>(length))
        return std::nullopt;
    return payload;
}

}  // namespace

std::optional<std::map<std::string, Rect>> swayWorkAreasNow()
{
    const QString socketPath = qEnvironmentVariable("SWAYSOCK");
    if (socketPath.isEmpty())
        return std::nullopt;
    const auto reply = ask(socketPath, kGetWorkspaces);
    if (!reply)
        return std::nullopt;
    return swayWorkAreas(std::string_view(reply->constData(), reply->size()));
}
