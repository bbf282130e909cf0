/*
 * Starts a program as a child process, waits for it, and returns its exit code with what it wrote
 * to stdout and stderr. The two streams go through temporary files in the work folder, which are
 * read back and deleted once the child has ended. Test folders are recorded in a mutex-guarded
 * list as they are made, and one exit handler deletes them.
 */
#include "tests/render/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace zarnet::test {
namespace {

// Folders this process made, removed when it exits: tests run in parallel
// and from several work trees, and leave nothing behind.
std::mutex foldersMutex;
std::vector<std::filesystem::path>& madeFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

void removeMadeFolders() {
    const std::lock_guard<std::mutex> lock(foldersMutex);
    for (const auto& folder : madeFolders()) {
        // The error_code form reports failure without throwing: an exception leaving an exit
        // handler would end the process through std::terminate.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ProgramResult runRender(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                        const std::vector<std::string>& environment) {
    return runProgram(ZARNET_RENDER_PROGRAM, args, workDir, environment);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir, const std::vector<std::string>& environment) {
    std::vector<std::string> envText = environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so a given "HOME=/x" replaces the inherited HOME but leaves
        // "HOMEPAGE=..." alone.
        const auto name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
            envText.push_back(entry);
    }
    // These pointers refer into envText's strings, so envText must not change from here until the
    // spawn.
    std::vector<char*> env;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    // The names are fixed, so runs that share a workDir must follow one another.
    const auto outPath = workDir / ".program_stdout";
    const auto errPath = workDir / ".program_stderr";
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added: the output files are opened before the folder changes, so a
    // relative workDir still resolves from this process's folder.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    // posix_spawn does not search PATH, and a relative program path is resolved from workDir.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argvText[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }

    ProgramResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

std::filesystem::path freshFolder(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = name;
    if (info) unique += std::string("_") + info->test_suite_name() + "_" + info->name();
    // Parameterised tests have '/' in their names, which would otherwise nest folders.
    for (char& c : unique)
        if (c == '/') c = '_';
    static std::random_device random;
    std::filesystem::path folder;
    do {
        folder = std::filesystem::path(::testing::TempDir()) / ("zarnet_render_" + unique + "_" + std::to_string(random()));
    } while (!std::filesystem::create_directories(folder));  // taken: draw again
    const std::lock_guard<std::mutex> lock(foldersMutex);
    // Calling madeFolders() first constructs its static vector before the handler is registered;
    // exit runs these in reverse, so the handler still finds the list alive.
    if (madeFolders().empty()) std::atexit(removeMadeFolders);
    madeFolders().push_back(folder);
    return folder;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zarnet::test
