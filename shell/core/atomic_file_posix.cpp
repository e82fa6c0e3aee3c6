#include "core/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The system's own short text for an error number ("Read-only file system"), never a path:
// the pages show it in a narrow card.
QString systemText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomLength = 6;
// The suffix marks the file as ours, so that leftovers can be told from a user's own copies
// ("stopwatch.json.backup").
constexpr std::string_view kTemporarySuffix = ".tmp";

// A new file beside `path`, named `path`, a dot, random letters and kTemporarySuffix, created
// exclusively so that two writers never share one. Answers the descriptor and the name, or -1
// with errno set.
int createTemporary(const std::string& path, std::string& name)
{
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + '.';
        for (std::size_t i = 0; i < kRandomLength; ++i)
            name += kLetters[pick(random)];
        name += kTemporarySuffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool isTemporaryName(std::string_view name, std::string_view base)
{
    if (name.size() != base.size() + 1 + kRandomLength + kTemporarySuffix.size() || !name.starts_with(base) ||
        name[base.size()] != '.' || !name.ends_with(kTemporarySuffix))
        return false;
    const std::string_view random = name.substr(base.size() + 1, kRandomLength);
    return random.find_first_not_of(std::string_view(kLetters, sizeof kLetters - 1)) == std::string_view::npos;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::optional<QString> replaceFileAtomically(const QString& path, std::string_view bytes)
{
    const std::string target = path.toStdString();
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), folderError);
    if (folderError)
        return QString::fromStdString(folderError.message());

    std::string temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0)
        return systemText(errno);

    // The replacement keeps the permissions of the file it replaces.
    struct stat existing {};
    const bool keepMode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const bool written = (!keepMode || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeAll(fd, bytes) &&
                         ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return systemText(written ? closeError : writeError);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return systemText(renameError);
    }
    return std::nullopt;
}

void removeStaleTemporaries(const QString& path)
{
    const std::filesystem::path target = path.toStdString();
    const std::string base = target.filename().string();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (isTemporaryName(entry->path().filename().string(), base) && entry->is_regular_file(error) &&
            !entry->is_symlink(error))
            ::unlink(entry->path().c_str());
    }
}
