// sdk/ against the host's binary interface: every row of the tables given
// (rows copied from the host SDK's facts, one table per platform) must equal
// what this compiler makes of sdk/ (sizes, alignments, offsets, slots, the
// kind of each member's type, values), and every fact measured here must have
// its row. A third check reads the sdk/ headers themselves: every top-level name
// they declare is measured here, or is one of our own names.
//
//   abi_facts_test SDK_FOLDER TABLE...
//
// Exit status 0 when all agree; 1 with one line per difference, each naming
// the table's line and row.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sdk/abi_facts.h"

namespace {

using zarnet::abi_facts::Measured;

struct Row {
    std::string where;  // file:line
    std::string kind, name, a, b, c, note;
};

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// Rows with the same kind and name are told apart by the field that varies:
// the arguments of a worked version word, the code of an application id.
std::string keyOf(const std::string& kind, const std::string& name, const std::string& a, const std::string& c) {
    if (kind == "fmacro") return kind + " " + name + " " + a;
    if (kind == "guide") return kind + " " + name + " " + c;
    return kind + " " + name;
}

bool readTable(const std::string& path, std::vector<Row>& rows, std::vector<std::string>& problems) {
    std::ifstream in(path);
    if (!in) {
        problems.push_back(path + ": cannot be read");
        return false;
    }
    const std::string file = std::filesystem::path(path).filename().string();
    std::string line;
    int number = 0;
    std::size_t before = rows.size();
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind("kind\t", 0) == 0 || line.rfind("meta\t", 0) == 0) continue;
        const auto f = split(line);
        if (f.size() < 5) {
            problems.push_back(file + ":" + std::to_string(number) + ": not a row: " + line);
            continue;
        }
        rows.push_back(Row{file + ":" + std::to_string(number), f[0], f[1], f[2], f[3], f[4], f.size() > 5 ? f[5] : ""});
    }
    if (rows.size() == before) problems.push_back(path + ": holds no rows");
    return true;
}

std::string rowText(const Row& r) { return r.where + ": " + r.kind + " " + r.name; }

// What kind of type a member's row names (its note, in words): built-in
// types by their words, named ones by their own row in the same table.
std::string categoryOfType(std::string type, const std::map<std::string, const Row*>& named) {
    type = type.substr(0, type.find(';'));
    if (type.rfind("pointer to function", 0) == 0) return "function pointer";
    if (type.rfind("pointer to", 0) == 0) return "pointer";
    if (type.rfind("array", 0) == 0) return "array";
    if (type.rfind("anonymous", 0) == 0) return "record";
    static const std::set<std::string> integers = {"char", "short", "int", "long", "unsigned char", "unsigned short",
                                                    "unsigned int", "int8_t", "uint8_t", "int16_t", "uint16_t",
                                                    "int32_t", "uint32_t", "int64_t", "uint64_t"};
    if (integers.count(type)) return "int";
    if (type == "float" || type == "double") return "float";
    const auto found = named.find(type);
    if (found == named.end()) return "";
    return found->second->kind == "record" ? "record" : found->second->c;
}

void compareRow(const Row& row, const Measured& m, const std::map<std::string, const Row*>& lastSlot,
                const std::map<std::string, const Row*>& named, std::vector<std::string>& problems) {
    const auto differ = [&](const char* what, const std::string& theirs, const std::string& ours) {
        if (theirs != ours) problems.push_back(rowText(row) + ": " + what + " " + theirs + " in the host, " + ours + " in sdk/");
    };
    if (!m.declared) {
        problems.push_back(rowText(row) + ": not declared in sdk/");
        return;
    }
    if (row.kind == "record") {
        differ("alignment", row.b, m.b);
        differ("kind", row.c, m.c);
        if (!m.prefix) {
            differ("size", row.a, m.a);
            return;
        }
        // A suite declared up to its last called slot ends right after that slot.
        const auto slot = lastSlot.find(row.name);
        const std::string end = slot == lastSlot.end() ? "0" : std::to_string(std::stoll(slot->second->a) + 8);
        differ("size up to its last listed slot", end, m.a);
        if (std::stoll(m.a) > std::stoll(row.a)) differ("size (at most)", row.a, m.a);
    } else if (row.kind == "member") {
        differ("offset", row.a, m.a);
        differ("size", row.b, m.b);
        const std::string expected = categoryOfType(row.note, named);
        if (expected.empty()) problems.push_back(rowText(row) + ": its type " + row.note + " has no row in the table");
        else differ("kind of type", expected, m.c);
    } else if (row.kind == "func") {
        differ("offset", row.a, m.a);
        differ("slot", row.b, m.b);
        if (!m.functionSlot) problems.push_back(rowText(row) + ": not a function pointer in sdk/");
        // A slot sdk/ declares with its signature (not by place alone) passes
        // and returns values of the host's classes.
        const auto abi = row.note.find("abi=");
        if (!m.note.empty()) differ("call", abi == std::string::npos ? "?" : row.note.substr(abi + 4), m.note);
    } else if (row.kind == "typedef") {
        differ("size", row.a, m.a);
        differ("alignment", row.b, m.b);
        differ("category", row.c, m.c);
    } else if (row.kind == "const" || row.kind == "guide") {
        differ("value", row.a, m.a);
        differ("bits", row.b, m.b);
    } else if (row.kind == "string") {
        differ("text", row.a, m.a);
        differ("bytes", row.b, m.b);
    } else if (row.kind == "suite") {
        differ("version", row.a, m.a);
        differ("name constant", row.b, m.b);
        differ("record", row.c, m.c);
        const std::string quoted = "\"" + m.note + "\"";
        if (row.note.rfind(quoted, 0) != 0) problems.push_back(rowText(row) + ": name " + quoted + " in sdk/, the host's: " + row.note);
    } else if (row.kind == "fmacro") {
        differ("value", row.b, m.b);
    } else {
        problems.push_back(rowText(row) + ": a kind of row this program does not check");
    }
}

// Top-level names the sdk/ headers declare: macros, typedef names, record
// names, enum constants. The headers keep one declaration per statement, so
// reading them line by line with the brace depth is enough.
std::map<std::string, std::string> sdkNames(const std::string& folder, std::vector<std::string>& problems) {
    std::map<std::string, std::string> names;  // name -> header
    std::vector<std::filesystem::path> headers;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".h") headers.push_back(entry.path());
    }
    std::sort(headers.begin(), headers.end());
    if (headers.empty()) problems.push_back(folder + ": holds no headers");
    const std::regex define(R"(^#define\s+(\w+))");
    const std::regex functionType(R"(^typedef\b.*\(\s*\*\s*(\w+)\s*\)\s*\()");
    const std::regex alias(R"(^typedef\b[^{(]*?(\w+)\s*(\[\s*\d+\s*\])?\s*;)");
    const std::regex closing(R"(^\}\s*([^;]*);)");
    const std::regex enumerator(R"((\w+)\s*(=[^,]*)?(,|$))");
    const std::regex word(R"(\w+)");
    for (const auto& header : headers) {
        std::ifstream in(header);
        std::stringstream all;
        all << in.rdbuf();
        // Comments and the C-linkage wrapper, whose braces hold no declaration of their own, go first.
        std::string text = std::regex_replace(all.str(), std::regex(R"(//[^\n]*|/\*[\s\S]*?\*/)"), "");
        text = std::regex_replace(text, std::regex(R"(#ifdef __cplusplus\s*(extern "C" \{|\})\s*#endif)"), "");
        const std::string file = header.filename().string();
        std::istringstream lines(text);
        std::string line;
        int depth = 0;
        bool inEnum = false;
        std::smatch m;
        const auto name = [&](const std::string& n) {
            if (!n.empty()) names.emplace(n, file);
        };
        const auto enumerators = [&](const std::string& body) {
            for (std::sregex_iterator it(body.begin(), body.end(), enumerator), end; it != end; ++it) name((*it)[1]);
        };
        while (std::getline(lines, line)) {
            const std::string trimmed = std::regex_replace(line, std::regex(R"(^\s+|\s+$)"), "");
            if (trimmed.empty()) continue;
            if (depth == 0) {
                if (std::regex_search(trimmed, m, define)) name(m[1]);
                if (trimmed.rfind("enum", 0) == 0) {
                    const auto open = trimmed.find('{'), close = trimmed.find('}');
                    if (open != std::string::npos && close != std::string::npos) enumerators(trimmed.substr(open + 1, close - open - 1));
                    else inEnum = true;
                } else if (std::regex_search(trimmed, m, functionType)) {
                    name(m[1]);
                } else if (trimmed.find('{') == std::string::npos && std::regex_search(trimmed, m, alias)) {
                    name(m[1]);
                }
            } else if (inEnum && depth == 1 && trimmed[0] != '}') {
                enumerators(trimmed);
            }
            for (const char ch : trimmed) depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
            if (depth == 0 && std::regex_search(trimmed, m, closing)) {
                inEnum = false;
                std::string list = m[1];
                for (std::sregex_iterator it(list.begin(), list.end(), word), end; it != end; ++it) name((*it)[0]);
            }
        }
        if (depth != 0) problems.push_back(file + ": braces do not balance");
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: abi_facts_test SDK_FOLDER TABLE...\n");
        return 2;
    }
    std::vector<std::string> problems;
    const std::vector<Measured> measured = zarnet::abi_facts::measureSdk();
    std::map<std::string, const Measured*> ours;
    for (const Measured& m : measured) {
        const std::string key = keyOf(m.kind, m.name, m.a, m.c);
        if (!ours.emplace(key, &m).second) problems.push_back("measured twice: " + key);
    }

    for (int i = 2; i < argc; ++i) {
        std::vector<Row> rows;
        if (!readTable(argv[i], rows, problems)) continue;
        std::map<std::string, const Row*> lastSlot;  // record -> its func row of the highest offset
        for (const Row& row : rows) {
            if (row.kind != "func") continue;
            const std::string record = row.name.substr(0, row.name.find('.'));
            const Row*& last = lastSlot[record];
            if (last == nullptr || std::stoll(row.a) > std::stoll(last->a)) last = &row;
        }
        std::map<std::string, const Row*> named;  // record and typedef rows by name, for members' types
        for (const Row& row : rows) {
            if (row.kind == "record" || row.kind == "typedef") named.emplace(row.name, &row);
        }
        std::set<std::string> answered;
        for (const Row& row : rows) {
            const std::string key = keyOf(row.kind, row.name, row.a, row.c);
            const auto found = ours.find(key);
            if (found == ours.end()) {
                problems.push_back(rowText(row) + ": no fact of sdk/ is checked against this row");
                continue;
            }
            if (!answered.insert(key).second) problems.push_back(rowText(row) + ": a second row for the same fact");
            compareRow(row, *found->second, lastSlot, named, problems);
        }
        for (const auto& [key, m] : ours) {
            if (answered.count(key) == 0) problems.push_back(std::string(argv[i]) + ": no row for " + key);
        }
    }

    // Every name sdk/ declares is checked here or is our own.
    std::set<std::string> checked;
    for (const Measured& m : measured) checked.insert(m.name.substr(0, m.name.find('.')));
    std::set<std::string> own;
    for (const auto& o : zarnet::abi_facts::ownNames()) own.insert(o.name);
    const auto names = sdkNames(argv[1], problems);
    for (const auto& [name, header] : names) {
        if (checked.count(name) == 0 && own.count(name) == 0)
            problems.push_back(header + " declares " + name + ", which no row checks");
    }
    for (const std::string& name : own) {
        if (names.count(name) == 0) problems.push_back("our own name " + name + " is no longer declared in sdk/");
    }

    for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    if (!problems.empty()) return 1;
    std::printf("sdk/ equals the host's facts: %zu facts measured, %zu names read from the headers\n", measured.size(),
                names.size());
    return 0;
}
