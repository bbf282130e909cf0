#pragma once
// A property list held to the host's facts about its Windows resource form
// (tests/effect/pipl_facts.tsv): each fact row is checked on the bytes, and a
// difference names its row. Built into the Linux tests (the generated list)
// and into a Windows program (the resource inside Zarnet.aex).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zarnet::test {

struct PiplFact {
    std::string name;   // e.g. "eINF.length"
    std::string value;  // e.g. "4"
};

// The pipl rows of a facts table; throws std::runtime_error when the file
// cannot be read or holds none.
std::vector<PiplFact> readPiplFacts(const std::string& path);

// One line per difference, each starting with the row's name ("eINF.length:
// ..."), or "list: ..." for the walk itself; empty when the bytes follow every
// row. A row this check does not know, or a known row missing, is a difference.
std::vector<std::string> piplFactProblems(std::span<const std::uint8_t> bytes, const std::vector<PiplFact>& facts);

}  // namespace zarnet::test
