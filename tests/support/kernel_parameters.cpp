/*
 * Turns OpenCL C source into a map from kernel name to ordered parameter names, and answers
 * position lookups from it. The text is stripped of comments, scanned for __kernel, and each
 * parameter list is cut at its commas, keeping the last identifier of each piece. The module's own
 * program is parsed on first use, and later lookups share that result.
 */
#include "tests/support/kernel_parameters.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "kernels/program_sections.h"

namespace zarnet::test {

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with every comment turned into a space.
std::string withoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
            out += ' ';
        } else if (text.compare(i, 2, "//") == 0) {
            // Stops on the newline itself, which the next pass copies to the output.
            i = text.find('\n', i);
            if (i == std::string_view::npos) i = text.size();
            out += ' ';
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The last identifier in a declaration such as "__global const float4* dye".
std::string declaredName(std::string_view declaration) {
    // Works backwards: first past trailing spaces or punctuation, then over the word. A piece with
    // no word characters gives an empty string.
    std::size_t end = declaration.size();
    while (end > 0 && !isWordChar(declaration[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && isWordChar(declaration[begin - 1])) --begin;
    return std::string(declaration.substr(begin, end - begin));
}

std::size_t skipSpace(const std::string& text, std::size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

std::size_t wordEnd(const std::string& text, std::size_t i) {
    while (i < text.size() && isWordChar(text[i])) ++i;
    return i;
}

}  // namespace

KernelParameters parseKernelParameters(std::string_view program) {
    const std::string text = withoutComments(program);
    const std::string keyword = "__kernel";
    KernelParameters kernels;
    for (std::size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1)) {
        // Accepts the keyword only as a whole word, so "my__kernel" and "__kernel_x" are passed
        // over.
        if ((at > 0 && isWordChar(text[at - 1])) || wordEnd(text, at) != at + keyword.size()) continue;
        // __kernel void name(parameters)
        std::size_t i = skipSpace(text, at + keyword.size());
        if (text.compare(i, 4, "void") != 0 || wordEnd(text, i) != i + 4) continue;
        i = skipSpace(text, i + 4);
        const std::size_t nameEnd = wordEnd(text, i);
        const std::string name = text.substr(i, nameEnd - i);
        i = skipSpace(text, nameEnd);
        if (name.empty() || i >= text.size() || text[i] != '(') continue;
        const std::size_t close = text.find(')', i);
        if (close == std::string::npos) continue;
        // Creates the entry even when no names follow, so a kernel declared with () or (void) is
        // still found, with an empty list.
        std::vector<std::string>& names = kernels[name];
        const std::string_view list = std::string_view(text).substr(i + 1, close - i - 1);
        // For "int a, int b" (12 characters) the pieces start at 0 and 6; the last comma position
        // is clamped to 12, so from becomes 13 and the loop ends.
        for (std::size_t from = 0; from <= list.size();) {
            const std::size_t comma = std::min(list.find(',', from), list.size());
            const std::string parameter = declaredName(list.substr(from, comma - from));
            if (!parameter.empty() && parameter != "void") names.push_back(parameter);
            from = comma + 1;
        }
    }
    return kernels;
}

const KernelParameters& programKernelParameters() {
    static const KernelParameters parsed = [] {
        std::string program;
        // Sections are joined before parsing, so a declaration or comment that spans two of them
        // is read whole.
        for (int s = 0; s < PROGRAM_SECTION_COUNT; ++s) program.append(PROGRAM_SECTIONS[s], PROGRAM_SECTION_LENGTHS[s]);
        return parseKernelParameters(program);
    }();
    return parsed;
}

std::size_t kernelParameterIndex(std::string_view kernel, std::string_view parameter) {
    const KernelParameters& kernels = programKernelParameters();
    // The map's std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    const auto found = kernels.find(kernel);
    if (found == kernels.end()) {
        throw std::out_of_range("the program declares no kernel '" + std::string(kernel) + "' (asked for its '" +
                                std::string(parameter) + "')");
    }
    const std::vector<std::string>& names = found->second;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k] == parameter) return k;
    }
    throw std::out_of_range("kernel " + std::string(kernel) + " has no parameter '" + std::string(parameter) + "'");
}

}  // namespace zarnet::test
