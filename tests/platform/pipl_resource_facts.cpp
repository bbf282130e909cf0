// The property list inside the Windows module, found as the host finds it
// (resource PiPL 16000, US English), held to the host's facts about the
// Windows form of the list: every row of the facts table.
//   pipl_resource_facts MODULE FACTS_TABLE

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tests/effect/pipl_facts.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE FACTS_TABLE\n", argv[0]);
        return 2;
    }
    std::vector<zarnet::test::PiplFact> facts;
    try {
        facts = zarnet::test::readPiplFacts(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    // Its resources only: no code of the module runs.
    HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        std::printf("FAIL %s: cannot be opened (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    HRSRC resource = FindResourceExW(module, L"PiPL", MAKEINTRESOURCEW(16000), 1033);
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        std::printf("FAIL %s: no resource PiPL 16000 in language 1033\n", argv[1]);
        FreeLibrary(module);
        return 1;
    }
    const auto* first = static_cast<const std::uint8_t*>(data);
    const std::vector<std::uint8_t> bytes(first, first + SizeofResource(module, resource));
    FreeLibrary(module);

    const std::vector<std::string> problems = zarnet::test::piplFactProblems(bytes, facts);
    for (const std::string& p : problems) std::printf("FAIL %s\n", p.c_str());
    if (problems.empty()) std::printf("ok   %zu bytes follow all %zu rows\n", bytes.size(), facts.size());
    return problems.empty() ? 0 : 1;
}
