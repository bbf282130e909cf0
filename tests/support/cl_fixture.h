#pragma once
// GoogleTest fixture for running kernels of the real program on the OpenCL
// device (PoCL's CPU device on this machine). The device, context, queue and
// the program built from the current kernel sections (with the product's
// build options, N_GRID 384) are made once per test binary. A device or a
// program that is not there fails the test with the reason and build log.
//
//   class CurlTest : public zarnet::test::ClFixture {};
//   TEST_F(CurlTest, OfARotation) {
//       cl_mem vel = buffer(std::vector<cl_float2>(N * N, cl_float2{{1.0f, 0.0f}}));
//       cl_mem out = buffer<float>(N * N);                     // zero-filled
//       run(kernel("zarnet_curl"), N, N, CurlArgs{.curl_out = out, .vel = vel});
//       std::vector<float> got = read<float>(out, N * N);
//   }
//
// Buffers made by buffer() are released after each test. Kernels are cached
// per binary; run binds every argument through the kernel's own binding
// function (gpu/kernel_bindings.h), as the solver does.
//
// SolverFixture gives the same helpers on the initialized process-wide
// solver context (all 17 kernels and 19 buffers, the fine pair sized for the
// quality last simulated), for tests of the step, the driver and the render
// dispatch on the device.

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gpu/cl_api.h"
#include "gpu/kernel_args.h"
#include "gpu/kernel_bindings.h"
#include "gpu/sim_history.h"
#include "gpu/solver_context.h"

namespace zarnet::test {

inline constexpr int32_t N = GRID_N;

// Context, queue and built program on the one test device.
struct ClDevice {
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    cl_device_id device = nullptr;
    cl_program program = nullptr;
    std::map<std::string, cl_kernel> kernels;  // created on first use
};

// Builds the current program sections once per process. Null, with the
// reason in why (build log included), when there is no device or the program
// does not build.
ClDevice* programDevice(std::string* why);

// The process-wide solver's context, initialized once per process. Null,
// with the reason in why, when it is not ready.
SolverContext* readySolver(std::string* why);

class ClFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ClDevice& device() { return *device_; }

    // The program's kernel of that name; fails the test when it is missing.
    cl_kernel kernel(const std::string& name);

    // A kernel of another program text, built once per text and context with the
    // product's options: a reference to compare the program's kernel with.
    cl_kernel referenceKernel(const std::string& programText, const std::string& name);

    // As run, with a work-group shape other than 8 x 8 (gx, gy multiples of it).
    template <class Args>
    void runGroups(cl_kernel k, std::size_t gx, std::size_t gy, std::size_t lx, std::size_t ly, const Args& args) {
        ASSERT_EQ(setKernelArgs(k, args), CL_SUCCESS);
        const std::size_t global[2] = {gx, gy};
        const std::size_t local[2] = {lx, ly};
        const cl_int err = clApi().clEnqueueNDRangeKernel(device_->queue, k, 2, nullptr, global, local, 0,
                                                          nullptr, nullptr);
        EXPECT_EQ(err, CL_SUCCESS) << "clEnqueueNDRangeKernel";
        finish();
    }

    template <class T>
    cl_mem buffer(const std::vector<T>& host) {
        return makeBuffer(host.data(), host.size() * sizeof(T));
    }
    template <class T>
    cl_mem buffer(std::size_t count, const T& fill = T{}) {
        return buffer(std::vector<T>(count, fill));
    }
    template <class T>
    std::vector<T> read(cl_mem mem, std::size_t count, std::size_t firstElement = 0) {
        std::vector<T> out(count);
        readBytes(mem, firstElement * sizeof(T), count * sizeof(T), out.data());
        return out;
    }

    // Binds the kernel's argument record through its binding function,
    // dispatches over gx x gy (rounded up to whole 8 x 8 groups; kernels
    // ignore work-items beyond their grid) and waits.
    template <class Args>
    void run(cl_kernel k, std::size_t gx, std::size_t gy, const Args& args) {
        ASSERT_EQ(setKernelArgs(k, args), CL_SUCCESS);
        ASSERT_EQ(dispatch2d(device_->queue, k, roundUpToGroup(gx), roundUpToGroup(gy)), CL_SUCCESS);
        finish();
    }
    void finish();

    // For a fixture over another device (SolverFixture).
    ClDevice* device_ = nullptr;

private:
    cl_mem makeBuffer(const void* host, std::size_t bytes);
    void readBytes(cl_mem mem, std::size_t offset, std::size_t bytes, void* out);
    void writeBytes(cl_mem mem, std::size_t offset, std::size_t bytes, const void* in);
    std::vector<cl_mem> owned_;
};

class SolverFixture : public ClFixture {
protected:
    void SetUp() override;
    SolverContext& solver() { return *solver_; }
    // What the process-wide solver keeps beside its context.
    SimHistory& history();

private:
    SolverContext* solver_ = nullptr;
};

}  // namespace zarnet::test
