#include "render/output/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"

namespace zarnet {
namespace {

[[noreturn]] void failWith(const std::filesystem::path& path, int error) {
    throw RenderError("cannot write " + quoteText(path.string()) + ": " + std::strerror(error));
}

bool writeAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// ".zarnet-tmp-<name>-XXXXXX": a prefix of our own, so that no one else's
// hidden file is ever taken for one of ours.
constexpr std::string_view TEMP_PREFIX = ".zarnet-tmp-";
constexpr std::size_t TEMP_SUFFIX = 6;  // mkstemp's XXXXXX
constexpr std::size_t NAME_LIMIT = 255;  // bytes in a file name (NAME_MAX on Linux)

bool isTemporaryName(std::string_view name) {
    return name.size() >= TEMP_PREFIX.size() + 1 + TEMP_SUFFIX && name.substr(0, TEMP_PREFIX.size()) == TEMP_PREFIX &&
           name[name.size() - TEMP_SUFFIX - 1] == '-';
}

// The target's name is only there for a person looking into the folder: a
// long one is cut (at a character's start) so the temporary name fits.
std::string temporaryName(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    const std::size_t room = NAME_LIMIT - TEMP_PREFIX.size() - 1 - TEMP_SUFFIX;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return std::string(TEMP_PREFIX) + name + "-" + std::string(TEMP_SUFFIX, 'X');
}

// A temporary file is held under an exclusive lock while it is written, so a
// run that finds one unlocked knows its writer is gone. Returns the open,
// locked file; temp receives its name.
int createLockedTemporary(const std::filesystem::path& target, std::string& temp) {
    const std::string hidden = temporaryName(target);
    for (;;) {
        temp = (target.parent_path() / hidden).string();
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // A starting run may have taken it for abandoned and removed it
        // between creation and lock: then make another. (Without locking
        // support the file is written unlocked, and never taken for abandoned.)
        struct stat info {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink > 0) return fd;
        ::close(fd);
    }
}

// A hidden, locked temporary file beside path, open for writing; its name goes to temp.
int openHiddenTemp(const std::filesystem::path& path, std::string& temp) {
    const int fd = createLockedTemporary(path, temp);
    if (fd < 0) failWith(path, errno);
    // mkstemp makes the file private; a finished file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return fd;
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path folder = path.parent_path();
    std::string temp;
    const int fd = openHiddenTemp(path, temp);

    if (!writeAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        failWith(path, error);
    }
    // Renamed while still open and locked, so no starting run takes it for abandoned.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        failWith(path, error);
    }
    if (::close(fd) != 0) failWith(path, errno);
    syncFolder(folder);
}

void checkTargetName(const std::filesystem::path& target) {
    const auto refuse = [&](const std::string& why) {
        throw RenderError("cannot write " + quoteText(target.string()) + ": " + why);
    };
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) refuse("a folder of that name is in the way");
    std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code ec;
    while (!std::filesystem::exists(folder, ec) && folder.has_relative_path()) {
        folder = folder.parent_path();
        if (folder.empty()) folder = ".";
    }
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t length = target.filename().string().size();
    if (limit > 0 && length > static_cast<std::size_t>(limit))
        refuse("its name is " + std::to_string(length) + " bytes long, the folder's file system takes " +
               std::to_string(limit) + " at most");
}

PendingFile::PendingFile(std::filesystem::path target) : target_(std::move(target)) {
    checkTargetName(target_);
    std::string temp;
    fd_ = openHiddenTemp(target_, temp);
    temp_ = temp;
}

PendingFile::~PendingFile() {
    if (!committed_) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

void PendingFile::write(const std::vector<uint8_t>& bytes) {
    if (!writeAll(fd_, bytes.data(), bytes.size())) failWith(target_, errno);
}

void PendingFile::commit() {
    // The writer has closed its own handle; fsync through ours reaches the same file.
    if (::fsync(fd_) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) failWith(target_, errno);
    committed_ = true;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failWith(target_, errno);
    syncFolder(target_.parent_path());
}

void ensureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        throw RenderError("cannot create the output folder " + quoteText(folder.string()) + ": " +
                          (ec ? ec.message() : std::string("a file of that name is in the way")));
}

void prepareOutputFolder(const std::filesystem::path& folder, const std::string& longestName) {
    // The folders that are not there yet, deepest first: they go again if the probe fails.
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (!p.has_relative_path()) break;
    }
    ensureFolder(folder);
    // Named as that file's temporary would be: a path that holds the probe holds every file the run writes.
    std::string probe = (folder / temporaryName(longestName)).string();
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        for (const auto& made : missing) std::filesystem::remove(made, ec);  // only while empty
        throw RenderError("cannot write into the output folder " + quoteText(folder.string()) + ": " +
                          std::strerror(error));
    }
    ::close(fd);
    ::unlink(probe.c_str());
}

int removeAbandonedTemporaries(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!isTemporaryName(name) || !entry.is_regular_file(ec)) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Unlocked: its writer has ended without finishing it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(entry.path().c_str()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace zarnet
