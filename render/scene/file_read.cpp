/*
 * Reads a regular file into memory up to a byte limit, and turns each failure into a RenderError
 * that names the file and its role. The path is checked before opening and the open file again
 * after it, and the reading loop trusts neither check for the size.
 */
#include "render/scene/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"

namespace zarnet {
namespace {

// Owns the descriptor and closes it on every way out, thrown errors included. Copying is off
// because two owners would close the same number twice.
struct FileDescriptor {
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

std::string sizeText(std::size_t bytes) {
    // Whole MiB, rounded down, from 1 MiB up: a limit of 16 << 20 shows as "16 MiB".
    return bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

std::vector<uint8_t> readWholeFile(const std::filesystem::path& path, std::string_view what, std::size_t maxBytes) {
    const std::string shown = std::string(what) + " " + quoteText(path.string());
    const auto fail = [&](const std::string& why) { return RenderError("cannot read " + shown + ": " + why); };

    // Only a regular file is read: a FIFO would block and a device never end.
    // O_NONBLOCK keeps open itself from waiting on a FIFO swapped in after stat.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw fail(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw fail("it is a folder");
    if (!S_ISREG(info.st_mode)) throw fail("not a regular file");
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0) throw fail(std::strerror(errno));
    // Asks the open descriptor, since the path may have come to name another file after stat. The
    // size used below is from this call.
    if (::fstat(file.fd, &info) != 0) throw fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw fail("not a regular file");
    const std::string limit = "larger than the " + sizeText(maxBytes) + " limit for a " + std::string(what);
    if (static_cast<uint64_t>(info.st_size) > maxBytes) throw fail(limit);

    // The size may change while reading: read to the end, never past the limit.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
        // A file of exactly maxBytes passes; one byte more is refused.
        if (filled > maxBytes) throw fail(limit);
        // Room is needed even when the size was right, because only a read that returns 0 shows
        // the end; a read into a full buffer would ask for 0 bytes and look the same.
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() + (std::size_t{1} << 16));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        // A signal cut the read short before it got any data, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fail(std::strerror(errno));
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > maxBytes) throw fail(limit);
    // Cuts off the spare room, or the caller would see zero bytes after the file's content.
    bytes.resize(filled);
    return bytes;
}

}  // namespace zarnet
