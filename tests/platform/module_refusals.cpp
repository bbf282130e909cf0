// The stand-in loads Windows modules as the host does, through the PiPL
// resource: each small module built beside this program is refused with one
// line saying why, or, with a sound property list, accepted; the sound one
// also from a folder whose name is not ASCII.
//   module_refusals FOLDER     (the folder holding the small modules)

#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "standin/host.h"

namespace {

using zarnet::standin::Host;
using zarnet::standin::ModuleError;

struct Case {
    const char* module;
    const char* expected;  // part of the refusal; null: the module loads
};

constexpr Case CASES[] = {
    {"refuse_no_pipl.dll", "has no property list (no resource PiPL 16000, language 1033)"},
    {"refuse_wrong_kind.dll", "is not an effect (kind 'XXXX')"},
    {"refuse_no_windows_entry.dll", "has no entry point for 64-bit Windows"},
    {"refuse_missing_entry.dll", "does not export EffectMain, the entry point its property list names"},
    {"accept_tiny.dll", nullptr},
};

// Empty when the case behaves; otherwise what went wrong.
std::string check(const std::string& folder, const Case& c) {
    const std::string path = folder + "/" + c.module;
    try {
        Host host(path);
        if (c.expected) return "loaded, expected a refusal containing \"" + std::string(c.expected) + "\"";
        if (const PF_Err err = host.about().err) return "loaded, but PF_Cmd_ABOUT answered " + std::to_string(err);
        return {};
    } catch (const ModuleError& e) {
        const std::string what = e.what();
        if (!c.expected) return "refused: " + what;
        if (what.find(c.expected) == std::string::npos) return "refused with \"" + what + "\"";
        if (what.find('\n') != std::string::npos) return "refusal is more than one line: " + what;
        if (what.find(c.module) == std::string::npos) return "refusal does not name the module: " + what;
        return {};
    }
}

// A fresh folder of this run's own under the temporary folder, removed with
// what it holds.
class TempFolder {
public:
    explicit TempFolder(const std::u8string& name) {
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() / (name + u8"_" + asU8(std::to_string(random())));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    static std::u8string asU8(const std::string& s) { return {s.begin(), s.end()}; }
    std::filesystem::path path_;
};

// The sound module copied into a folder named in UTF-8 with letters of two
// scripts beyond ASCII, and loaded by that path (the stand-in takes UTF-8).
std::string checkNonAsciiFolder(const std::string& folder) {
    try {
        const TempFolder temp(u8"zarnet_caf\u00e9_\u65e5\u672c");
        const std::filesystem::path copy = temp.path() / u8"accept_tiny.dll";
        std::filesystem::copy_file(std::filesystem::path(folder) / "accept_tiny.dll", copy);
        const std::u8string text = copy.u8string();
        Host host(std::string(text.begin(), text.end()));
        if (const PF_Err err = host.about().err) return "loaded, but PF_Cmd_ABOUT answered " + std::to_string(err);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (const Case& c : CASES) {
        const std::string problem = check(argv[1], c);
        std::printf("%s %s%s%s\n", problem.empty() ? "ok  " : "FAIL", c.module, problem.empty() ? "" : ": ",
                    problem.c_str());
        if (!problem.empty()) ++failures;
    }
    const std::string problem = checkNonAsciiFolder(argv[1]);
    std::printf("%s accept_tiny.dll from a folder named in UTF-8%s%s\n", problem.empty() ? "ok  " : "FAIL",
                problem.empty() ? "" : ": ", problem.c_str());
    if (!problem.empty()) ++failures;
    return failures == 0 ? 0 : 1;
}
