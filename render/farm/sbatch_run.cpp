/*
 * Runs one program to its end, feeding it text and collecting its answer over two pipes. The exit
 * code stays -1 until the program has ended normally, so the early returns already report failure,
 * and the Pipe destructors close what is still open. SIGPIPE is ignored for the whole process
 * during the exchange and restored afterwards, which matters if other threads depend on it.
 */
#include "render/farm/sbatch_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace zarnet {
namespace {

// A pipe's two ends, closed when they go.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        // Close-on-exec keeps our ends out of the child; holding the write end of its own input,
        // it would never see that input end. The copies dup2 makes on 0 and 1 stay open.
        if (pipe2(ends, O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool made() const { return ends[0] >= 0; }
    void closeEnd(int e) {
        if (ends[e] >= 0) close(ends[e]);
        // -1 marks the end as closed, so closing twice does no harm and the loop below can test
        // for it.
        ends[e] = -1;
    }
};

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input) {
    CommandResult result;
    Pipe in, out;
    if (!in.made() || !out.made() || argv.empty()) return result;
    std::vector<char*> args;
    // The spawn call wants writable char pointers, so they point into copies that outlive it.
    std::vector<std::string> copies = argv;
    for (auto& a : copies) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], 1);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    // While we held the output's write end, read would never report the end of the answer.
    in.closeEnd(0);
    out.closeEnd(1);

    // Writes the script and reads the answer together, so neither side
    // waits on a full pipe. A command that exits early gets no SIGPIPE here.
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    std::size_t written = 0;
    // With nothing to send, the program sees end of input at once.
    if (input.empty()) in.closeEnd(1);
    while (out.ends[0] >= 0) {
        pollfd fds[2] = {{out.ends[0], POLLIN, 0}, {in.ends[1], POLLOUT, 0}};
        const nfds_t count = in.ends[1] >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in.ends[1], input.data() + written, input.size() - written);
            if (n > 0) written += std::size_t(n);
            // The program stopped reading, but its answer is still collected.
            if (n < 0 && errno != EINTR && errno != EAGAIN) in.closeEnd(1);
            if (written == input.size()) in.closeEnd(1);
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = read(out.ends[0], buffer, sizeof buffer);
            if (n > 0)
                result.out.append(buffer, std::size_t(n));
            else if (n == 0 || errno != EINTR)
                out.closeEnd(0);
        }
    }
    in.closeEnd(1);
    sigaction(SIGPIPE, &before, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace zarnet
