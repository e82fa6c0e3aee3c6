// The running copy's reader of hand-over messages on arbitrary streams: the first byte sets the
// chunk size, the rest arrives in chunks of it. It never crashes or holds more than the limit,
// and a message it accepts is exactly what a launch with those arguments would send.
#include "core/hand_over.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = std::size_t{data[0]} + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    HandOverReader reader;
    HandOverReader::State state = HandOverReader::State::Incomplete;
    for (qsizetype at = 0; at < stream.size(); at += static_cast<qsizetype>(chunk))
        state = reader.feed(stream.mid(at, static_cast<qsizetype>(chunk)));
    if (state == HandOverReader::State::Complete &&
        encodeHandOver(reader.arguments(), reader.workingFolder()) != stream)
        std::abort();
    return 0;
}
