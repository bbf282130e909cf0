#pragma once
// What sdk/ declares, measured by the compiler that builds it: sizes,
// alignments, offsets, slots, constants and strings, each under the kind and
// name of the host's fact it must equal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zarnet::abi_facts {

// One measured fact. `declared` is false where sdk/ has no such member, so
// the row it answers fails by name rather than the program failing to build.
struct Measured {
    Measured(std::string kind_, std::string name_, std::string a_, std::string b_, std::string c_)
        : kind(std::move(kind_)), name(std::move(name_)), a(std::move(a_)), b(std::move(b_)), c(std::move(c_)) {}
    std::string kind;  // record, member, func, typedef, const, string, suite, fmacro, guide
    std::string name;
    std::string a, b, c;
    bool declared = true;
    bool prefix = false;       // a suite declared up to its last called slot
    bool functionSlot = true;  // func: the member is a pointer to a function
    std::string note;          // suite: the name text the row's note must quote
};

std::vector<Measured> measureSdk();

// Names declared in sdk/ that are our own, with no row in the host's facts.
struct OwnName {
    const char* name;
    const char* why;
};
std::vector<OwnName> ownNames();

template <class T>
T& probe() {
    static T object{};
    return object;
}

template <class T>
constexpr bool isFunctionPointer = std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>;

template <class T>
std::string category() {
    if constexpr (isFunctionPointer<T>) return "function pointer";
    else if constexpr (std::is_pointer_v<T>) return "pointer";
    else if constexpr (std::is_array_v<T>) return "array";
    else if constexpr (std::is_enum_v<T>) return "enum";
    else if constexpr (std::is_floating_point_v<T>) return "float";
    else if constexpr (std::is_integral_v<T>) return "int";
    else if constexpr (std::is_class_v<T> || std::is_union_v<T>) return "record";
    else return "?";
}

// How a value travels in a call, in the facts' words: v void, iN an integer
// of N bytes, fN a float of N bytes, p a pointer, sN a record of N bytes.
inline std::string sizedClass(char kind, std::size_t bytes) {
    std::string text(1, kind);
    text.append(std::to_string(bytes));
    return text;
}

template <class T>
std::string abiClass() {
    if constexpr (std::is_void_v<T>) return "v";
    else if constexpr (std::is_pointer_v<T>) return "p";
    else if constexpr (std::is_floating_point_v<T>) return sizedClass('f', sizeof(T));
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return sizedClass('i', sizeof(T));
    else return sizedClass('s', sizeof(T));
}

// A callback's classes as return(arguments); empty for a slot declared by its
// place alone, whose signature sdk/ does not state.
template <class F>
struct Signature {
    static std::string text() { return ""; }
};
template <class R, class... Args>
struct Signature<R (*)(Args...)> {
    static std::string text() {
        if constexpr (std::is_same_v<R (*)(Args...), void (*)()>) {
            return "";
        } else {
            std::string s = abiClass<R>();
            s.push_back('(');
            ((s.append(abiClass<Args>()), s.push_back(',')), ...);
            if constexpr (sizeof...(Args) > 0) s.pop_back();
            s.push_back(')');
            return s;
        }
    }
};

std::string hex32(long long value);

}  // namespace zarnet::abi_facts
