#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whole-file helpers for the tests: nothing when the file cannot be read.
inline std::optional<std::string> readFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline void writeFileBytes(const QString& path, std::string_view bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

#include "temp_env.h"

#include <QTemporaryDir>
#include <algorithm>

// Switches the diagnostic log on into a private temporary folder for one test.
class LogCapture {
public:
    LogCapture() = default;
    std::vector<std::string> lines() const
    {
        return splitLines(readFileBytes(dir_.filePath("world-clock-debug.log")).value_or(""));
    }
    // The lines that begin with `prefix`.
    std::vector<std::string> lines(std::string_view prefix) const
    {
        std::vector<std::string> all = lines();
        std::erase_if(all, [&](const std::string& line) { return !line.starts_with(prefix); });
        return all;
    }

private:
    QTemporaryDir dir_;
    ScopedEnv tmpdir_{"TMPDIR", dir_.path().toUtf8().constData()};
    ScopedEnv on_{"WC_DEBUG", ""};
};
