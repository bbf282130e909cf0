/*
 * Decides whether an ELF file can be mapped as a module, answering with an empty string or the
 * first problem found. For a path, the file is opened and measured, its ELF header is read, then
 * the bytes up to the end of the program header table, and headersProblem judges them against the
 * full file size. For bytes in memory, the same function runs with the image as both head and
 * file. Checks go from the identification bytes outwards, each making the next read possible.
 */
#include "standin/platform/posix/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zarnet::standin {
namespace {

// Effect modules are a few MiB; anything far larger is not one.
constexpr std::uint64_t MAX_MODULE_BYTES = 512ull << 20;

// ElfW(...) names the types of this process's own class (32 or 64 bits).
using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);

constexpr unsigned char NATIVE_CLASS = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char NATIVE_DATA = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// A table of `count` entries of `size` bytes at `offset` lies inside the file.
bool tableInside(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t fileSize) {
    // Dividing the remaining space avoids a product that could overflow. Ten entries of 56 bytes
    // at offset 64 in a 500-byte file fail, as (500 - 64) / 10 = 43 is less than 56.
    if (offset > fileSize) return false;
    return count == 0 || (fileSize - offset) / count >= size;
}

bool rangeInside(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
    // Compares with the space left instead of adding offset and length, which could wrap.
    return offset <= fileSize && length <= fileSize - offset;
}

// The caller must have checked that the whole T lies inside image. Copying avoids any demand on
// the alignment of the bytes.
template <class T>
T readAt(std::span<const std::byte> image, std::uint64_t offset) {
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

std::string errnoText(int error) { return std::strerror(error); }

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// `head` is the start of a file of `size` bytes, long enough to hold its
// ELF header and program header table when the file does.
std::string headersProblem(std::span<const std::byte> head, std::uint64_t size) {
    if (head.size() < EI_NIDENT || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) return "not an ELF file";
    const auto ident = reinterpret_cast<const unsigned char*>(head.data());
    if (ident[EI_CLASS] != NATIVE_CLASS)
        return std::string("an ELF file of another class (") + (ident[EI_CLASS] == ELFCLASS64 ? "64" : "32") +
               "-bit), this program is " + (NATIVE_CLASS == ELFCLASS64 ? "64" : "32") + "-bit";
    // Class and byte order are settled before the header is read as a native Ehdr, whose layout
    // and numbers would otherwise mean something else.
    if (ident[EI_DATA] != NATIVE_DATA) return "an ELF file of another byte order";
    if (head.size() < sizeof(Ehdr)) return "truncated: the file ends inside its ELF header";
    const auto header = readAt<Ehdr>(head, 0);
    if (header.e_type != ET_DYN) return "not a shared library (ELF type " + std::to_string(header.e_type) + ")";
    if (header.e_phnum == 0) return "a shared library without program headers";
    if (header.e_phentsize != sizeof(Phdr)) return "program header entries of an unexpected size";
    if (!tableInside(header.e_phoff, header.e_phnum, sizeof(Phdr), size))
        return "truncated: the program header table lies beyond the end of the file";
    // The first test concerns the file, this one the bytes in hand; the loop below reads from head
    // and relies on it.
    if (!tableInside(header.e_phoff, header.e_phnum, sizeof(Phdr), head.size()))
        return "the program header table could not be read";
    for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
        const auto segment = readAt<Phdr>(head, header.e_phoff + i * sizeof(Phdr));
        // An unused entry; its other fields carry no meaning.
        if (segment.p_type == PT_NULL) continue;
        if (!rangeInside(segment.p_offset, segment.p_filesz, size))
            return "truncated or damaged: segment " + std::to_string(i) + " (" + std::to_string(segment.p_filesz) +
                   " bytes from byte " + std::to_string(segment.p_offset) + ") lies beyond the end of the file (" +
                   std::to_string(size) + " bytes)";
        // Memory may exceed the file bytes, the rest being zero-filled, but not the reverse.
        if (segment.p_type == PT_LOAD && segment.p_filesz > segment.p_memsz)
            return "load segment " + std::to_string(i) + " holds more file bytes than memory";
    }
    if (header.e_shnum != 0) {
        if (header.e_shentsize != sizeof(Shdr)) return "section header entries of an unexpected size";
        if (!tableInside(header.e_shoff, header.e_shnum, sizeof(Shdr), size))
            return "truncated: the section header table lies beyond the end of the file";
    }
    return {};
}

// Reads up to `length` bytes from the start; fewer when the file is shorter.
std::string readHead(int fd, std::uint64_t length, std::vector<std::byte>& head) {
    head.resize(length);
    std::uint64_t done = 0;
    while (done < length) {
        // Reads at an explicit offset, so a second call starts again at byte 0 whatever was read
        // before.
        const ssize_t got = ::pread(fd, head.data() + done, length - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return "cannot read: " + errnoText(errno);
        if (got == 0) break;  // shrank while we read: judge what is there
        done += static_cast<std::uint64_t>(got);
    }
    head.resize(done);
    return {};
}

}  // namespace

std::string moduleImageProblem(std::span<const std::byte> image) { return headersProblem(image, image.size()); }

std::string moduleFileProblem(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the regular-file test below
    // then refuses it.
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return "cannot open: " + errnoText(errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return "cannot read: " + errnoText(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > MAX_MODULE_BYTES)
        return "larger than " + std::to_string(MAX_MODULE_BYTES >> 20) + " MiB, too large for an effect module";
    // Only the headers are read: the segments' places are checked against the file's size.
    std::vector<std::byte> head;
    if (std::string problem = readHead(file.fd, std::min<std::uint64_t>(size, sizeof(Ehdr)), head); !problem.empty())
        return problem;
    // A shorter head is passed on as it is, and headersProblem says why it will not do.
    if (head.size() == sizeof(Ehdr)) {
        const auto header = readAt<Ehdr>(head, 0);
        const std::uint64_t tableEnd = header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Phdr);
        // The header is still unchecked here, so the table's place is held against the file size
        // before it sets how much to read. Testing e_phoff first also rules out a wrapped
        // tableEnd. With e_phoff 64 and 9 entries of 56 bytes, tableEnd is 568. A table outside
        // the file is not read, and headersProblem reports it.
        if (header.e_phoff <= size && tableEnd <= size && tableEnd > head.size()) {
            if (std::string problem = readHead(file.fd, tableEnd, head); !problem.empty()) return problem;
        }
    }
    return headersProblem(head, size);
}

}  // namespace zarnet::standin
