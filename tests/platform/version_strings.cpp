// The module's version resource read as Windows reads it: the fixed file
// version, then the strings of the block that the \VarFileInfo\Translation
// pair names, each through VerQueryValueW. A string block under any other
// language or code page than the pair's is invisible to Windows, whatever
// bytes the resource holds.
//   version_strings MODULE VERSION      (VERSION: major.minor.patch)

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The conversion runs twice: the first call has no output buffer and only returns the length, the
// second fills a string of exactly that size. The byte count is passed explicitly, so no
// terminating zero is counted or stored. Empty text, or a failed first call, gives n = 0 and an
// empty string.
std::wstring wide(const std::string& text, UINT codePage) {
    const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// The reverse of wide(), always to UTF-8 and sized by the same two calls. It serves only the
// printed messages; comparisons are made on the wide strings.
std::string narrow(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Prints each mismatch as it is found and counts it, so that main can go on to the later checks
// and one run reports them all.
struct Problems {
    int count = 0;
    void operator()(const std::string& what) {
        std::printf("FAIL %s\n", what.c_str());
        ++count;
    }
};

}  // namespace

// Exits with 2 for unusable arguments, 1 when a check fails or the resource can't be read, and 0
// when every check holds.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE VERSION\n", argv[0]);
        return 2;
    }
    const std::wstring module = wide(argv[1], CP_ACP);
    const std::string version = argv[2];
    unsigned major = 0, minor = 0, patch = 0;
    if (std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch) != 3) {
        std::fprintf(stderr, "%s: VERSION '%s' is not major.minor.patch\n", argv[0], version.c_str());
        return 2;
    }

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(module.c_str(), &ignored);
    std::vector<unsigned char> info(size);
    // A size of 0 is how the size query reports failure, so it is tested before the empty buffer
    // is used.
    if (size == 0 || !GetFileVersionInfoW(module.c_str(), 0, size, info.data())) {
        std::printf("FAIL %s: no version resource (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    Problems fail;

    // VerQueryValueW points found into info's own bytes, so info must outlive every use of it.
    void* found = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\", &found, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        fail("no fixed file information");
    } else {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(found);
        // Each half packs two 16-bit parts: 1.2.3 gives ms = 0x00010002 and ls = 0x00030000, so
        // the fourth part of the version must be 0.
        const DWORD ms = major << 16 | minor, ls = patch << 16;
        if (fixed->dwSignature != 0xFEEF04BD) fail("the fixed file information has a wrong signature");
        if (fixed->dwFileVersionMS != ms || fixed->dwFileVersionLS != ls) fail("the file version is not " + version);
        if (fixed->dwProductVersionMS != ms || fixed->dwProductVersionLS != ls)
            fail("the product version is not " + version);
        if (fixed->dwFileType != VFT_DLL) fail("the file type is not a DLL");
    }

    // Pairs of 16-bit language and code page; the module is US English, Unicode.
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &found, &length) || length < 4) {
        fail("no \\VarFileInfo\\Translation pair");
        // The path of the string block is built from this pair, so no string can be looked up
        // without it.
        return 1;
    }
    const auto* pair = static_cast<const WORD*>(found);
    if (pair[0] != 0x0409 || pair[1] != 1200)
        fail("the first translation is language " + std::to_string(pair[0]) + ", code page " + std::to_string(pair[1]) +
             ", not 1033 (US English), 1200 (Unicode)");
    wchar_t block[32];
    // The pair 0x0409, 1200 gives \StringFileInfo\040904b0\, 25 characters plus the terminating
    // zero, which fits in 32. The pair found is used even when it is not the expected one.
    std::swprintf(block, 32, L"\\StringFileInfo\\%04x%04x\\", pair[0], pair[1]);

    const std::pair<const char*, std::string> expected[] = {
        {"FileDescription", "2D Zarnet Simulation - GPU Navier-Stokes"},
        {"FileVersion", version},
        {"InternalName", "Zarnet"},
        {"OriginalFilename", "Zarnet.aex"},
        {"ProductName", "Zarnet"},
        {"ProductVersion", version},
    };
    for (const auto& [name, value] : expected) {
        const std::wstring query = block + wide(name, CP_UTF8);
        if (!VerQueryValueW(info.data(), query.c_str(), &found, &length) || found == nullptr) {
            fail(narrow(query) + " is not found");
            continue;
        }
        // The length counts the string's terminating zero where one is stored.
        std::wstring text(static_cast<const wchar_t*>(found), length);
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        if (text != wide(value, CP_UTF8)) {
            fail(narrow(query) + " is \"" + narrow(text) + "\", not \"" + value + "\"");
            continue;
        }
        std::printf("ok   %s = \"%s\"\n", narrow(query).c_str(), value.c_str());
    }
    return fail.count == 0 ? 0 : 1;
}
