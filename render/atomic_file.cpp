/*
 * Puts files in place through a hidden temporary beside the target: fill it, fsync, close, rename,
 * then sync the folder. writeFileAtomically does all this in one call for bytes in memory, while
 * PendingFile splits it so that another writer can fill the temporary before commit(). Errors name
 * the target, not the temporary.
 */
#include "render/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "render/render_error.h"

namespace zarnet {
namespace {

[[noreturn]] void failWith(const std::filesystem::path& path, int error) {
    throw RenderError("cannot write \"" + path.string() + "\": " + std::strerror(error));
}

// write() may take fewer bytes than asked: of 10 bytes it may take 4, and the loop goes on with
// the other 6. On false, errno still holds the reason.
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
    // A bare file name has an empty parent path, which means the current folder. Failures are
    // ignored, since the rename has already happened.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A hidden temporary file beside path, open for writing; its name goes to temp.
int openHiddenTemp(const std::filesystem::path& path, std::string& temp) {
    std::string hidden = ".";
    hidden.append(path.filename().string()).append(".tmp-XXXXXX");
    temp = (path.parent_path() / hidden).string();
    // mkostemp replaces the six X in place, so temp ends up holding the real name.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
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
        // Saved first, because close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        failWith(path, error);
    }
    // A late write error can surface in close, and then the rename is skipped and the old target
    // stays.
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        failWith(path, error);
    }
    syncFolder(folder);
}

PendingFile::PendingFile(std::filesystem::path target) : target_(std::move(target)) {
    std::string temp;
    const int fd = openHiddenTemp(target_, temp);
    ::close(fd);
    temp_ = temp;
}

PendingFile::~PendingFile() {
    if (!committed_) ::unlink(temp_.c_str());
}

void PendingFile::commit() {
    // Opened without O_TRUNC, so the content stays. The other writer must have finished the file
    // by now.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) failWith(target_, errno);
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        failWith(target_, error);
    }
    if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) failWith(target_, errno);
    // Set only after the rename, so an earlier throw leaves the removal to the destructor.
    committed_ = true;
    syncFolder(target_.parent_path());
}

void ensureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Creating a folder that already exists is no error. is_directory reuses ec, so the message
    // carries the reason of whichever call failed.
    if (ec || !std::filesystem::is_directory(folder, ec))
        throw RenderError("cannot create the output folder \"" + folder.string() + "\": " +
                          (ec ? ec.message() : std::string("a file of that name is in the way")));
}

}  // namespace zarnet
