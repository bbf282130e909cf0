#pragma once
// The parameter names of each kernel, read from the program text the module
// compiles: a test names the argument it means ("dyeN") and this finds its
// position, so the names come from the kernels themselves rather than from
// the binding code the tests check.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zarnet::test {

using KernelParameters = std::map<std::string, std::vector<std::string>, std::less<>>;

// Each __kernel function in an OpenCL C text, with its parameter names in
// declaration order. Comments are skipped.
KernelParameters parseKernelParameters(std::string_view program);

// The same for the program the module carries (its sections joined).
const KernelParameters& programKernelParameters();

// Position of a kernel's parameter in the module's program. Throws
// std::out_of_range naming both when the program declares no such kernel or
// the kernel no such parameter.
std::size_t kernelParameterIndex(std::string_view kernel, std::string_view parameter);

}  // namespace zarnet::test
