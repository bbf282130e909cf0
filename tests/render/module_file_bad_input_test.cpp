// A damaged effect module given with --plugin: one clear line, exit code 2,
// instead of a fault inside the loader; an effect that fails: its error named.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

std::vector<uint8_t> moduleBytes() {
    std::ifstream in(ZARNET_EFFECT_MODULE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Cut {
    const char* name;
    std::size_t keep;      // bytes kept from the start; 0: all but the last one
    const char* message;
};

const Cut CUTS[] = {
    {"cut_in_loaded_code", 42317, "truncated or damaged: segment"},  // faulted with SIGBUS in the loader
    {"cut_in_elf_header", 20, "truncated: the file ends inside its ELF header"},
    {"last_byte_missing", 0, "truncated: the section header table"},
};

class DamagedPluginTest : public ::testing::TestWithParam<Cut> {};

TEST_P(DamagedPluginTest, OneMessageAndExitCodeTwo) {
    const Cut& cut = GetParam();
    auto bytes = moduleBytes();
    ASSERT_GT(bytes.size(), 42317u);
    bytes.resize(cut.keep != 0 ? cut.keep : bytes.size() - 1);
    const auto dir = freshFolder(cut.name);
    writeBytes(dir / "t.so", bytes);

    const ProgramResult r = runRender({"--plugin", "t.so", "--list-params"}, dir);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err.rfind("zarnet-render: cannot load effect module ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("t.so: " + std::string(cut.message)), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPluginTest, ::testing::ValuesIn(CUTS),
                         [](const auto& info) { return std::string(info.param.name); });

// The host interface declares 512 as PF_Err_INTERNAL_STRUCT_DAMAGED: the
// message names the code's meaning, not its number alone.
TEST(FailingPlugin, AnEffectsErrorCodeIsNamed) {
    const auto dir = freshFolder("failing_effect");
    const ProgramResult r = runRender({"--plugin", ZARNET_FAILING_EFFECT_MODULE, "--list-params"}, dir);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err, "zarnet-render: the effect's global set-up failed with error 512 "
                     "(PF_Err_INTERNAL_STRUCT_DAMAGED: the effect failed inside)\n");
}

}  // namespace
}  // namespace zarnet::test
