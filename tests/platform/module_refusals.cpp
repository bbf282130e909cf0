// The stand-in loads Windows modules as the host does, through the PiPL
// resource: each small module built beside this program is refused with one
// line saying why, or, with a sound property list, accepted.
//   module_refusals FOLDER     (the folder holding the small modules)

#include <cstdio>
#include <string>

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
    return failures == 0 ? 0 : 1;
}
