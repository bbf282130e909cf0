/*
 * Reads a file into memory in 64 KiB chunks, turning each failure it detects into a RenderError
 * that names the file.
 */
#include "render/file_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "render/render_error.h"

namespace zarnet {

std::vector<uint8_t> readWholeFile(const std::filesystem::path& path, std::string_view what, std::size_t maxBytes) {
    const std::string shown = std::string(what) + " \"" + path.string() + "\"";
    std::error_code ec;
    // Opening a folder for reading can succeed on POSIX systems and fail only at the read, so it
    // is caught here with a clearer message.
    if (std::filesystem::is_directory(path, ec)) throw RenderError("cannot read " + shown + ": it is a folder");
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw RenderError("cannot read " + shown + ": " + std::strerror(errno));

    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Checked per chunk, so an oversized file is given up at most one chunk past the limit.
        if (bytes.size() > maxBytes)
            throw RenderError("cannot read " + shown + ": larger than " + std::to_string(maxBytes >> 20) + " MiB");
        if (n < sizeof chunk) break;
    }
    // A short read means either end of file or an error; only ferror tells them apart.
    if (std::ferror(file.get())) throw RenderError("cannot read " + shown + ": " + std::strerror(errno));
    return bytes;
}

}  // namespace zarnet
