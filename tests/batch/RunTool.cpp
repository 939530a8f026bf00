/*
 * Runs the batch tool as a child process under conditions a test chooses, and gathers its exit
 * code and output. RunTool puts wrapper programs in front of the command, redirects the standard
 * streams through spawn file actions, may interrupt the child at a chosen moment, then reaps it
 * and reads its captured output back. That moment is found by polling: either /proc shows a thread
 * asleep in a given system call, or the child is stopped again and again until a condition holds.
 * A helper that reports failure to reach the moment has already reaped the child, so its caller
 * must not wait for that pid again. The remaining functions start the tool in the background or on
 * a pseudo-terminal, and read or write the files that tests compare.
 */
#include "RunTool.h"

#include "tests/support/Argv.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

// Gives an empty string when the file was never created, as when output went to a pipe or stderr
// was closed: the read yields nothing and removing a missing path is no error.
std::string ReadAndRemove(const std::string& path)
{
    std::string text = ReadFile(path);
    std::filesystem::remove(path);
    return text;
}

// The tool's command line, the program first.
std::vector<std::string> ToolCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> all{ZIRPAX_BATCH_EXECUTABLE};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

} // namespace

namespace {

// Waits for the tool until the deadline; one that is still running has hung and is
// killed, so that a hanging row fails instead of stopping the suite.
int WaitBounded(pid_t pid, int deadlineSeconds, bool& hung)
{
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    for (;;) {
        // WNOHANG makes this return 0 while the child still runs, which falls through to the
        // deadline check and the short sleep.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return status;
        if (std::chrono::steady_clock::now() > deadline) {
            hung = true;
            kill(pid, SIGKILL);
            // Reaps the killed child, so that no zombie stays behind and status records the
            // SIGKILL, which RunTool turns into 128 + 9 = 137.
            waitpid(pid, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whether `now` holds a name the tool makes while it works, a temporary or its kept
// runs, that `before` did not.
bool HasNewTemporary(const std::vector<std::string>& now, const std::vector<std::string>& before)
{
    // The binary search needs `before` sorted, as FolderContents returns it. A name such as
    // ".a.zirpax-1" counts, while "a.zirpax-1" lacks the leading dot and does not.
    return std::ranges::any_of(now, [&](const std::string& name) {
        return name.starts_with('.') && name.find(".zirpax-") != std::string::npos &&
               !std::ranges::binary_search(before, name);
    });
}

// Waits until a thread of `pid` sleeps in `call`; false when it ended first (its status
// in `status`) or the deadline passed (it is killed).
bool AwaitAsleepIn(pid_t pid, TBlockedIn call, int& status, int deadlineSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (!AsleepIn(pid, call)) {
        // A child that ends here is reaped by this very call, so the caller has to take its status
        // from `status`.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// Stops the child before each look, so that what `reached` examines cannot change under it. On
// true the child is left stopped, and the caller must continue or kill it; on false it has ended
// and been reaped, with its end in `status`.
bool HoldOnceReached(pid_t pid, const std::function<bool()>& reached, int& status,
                     int deadlineSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    for (;;) {
        kill(pid, SIGSTOP);
        pid_t got = 0;
        // WUNTRACED makes waitpid report the stop as well as an end. Waiting for it matters
        // because the child may run on briefly after kill returns.
        while ((got = waitpid(pid, &status, WUNTRACED)) < 0 && errno == EINTR) {
        }
        if (got != pid || !WIFSTOPPED(status))
            return false; // it ended before the stop
        if (reached())
            return true;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        kill(pid, SIGCONT);
        // The burst it works before the next look.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool AsleepIn(pid_t pid, TBlockedIn call)
{
    // Each thread has its own folder here, so a sleeping worker is found even while the main
    // thread is busy. If the process is gone, the error code leaves the loop with nothing to visit
    // and the answer is false.
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& thread : std::filesystem::directory_iterator(task, error)) {
        // The state follows the name in parentheses, which may hold anything.
        const std::string stat = ReadFile(thread.path() / "stat");
        // Searching from the end copes with a name that holds a parenthesis itself: in "12 (a) b)
        // S 1" the last one is followed by the state S.
        const std::size_t name = stat.rfind(')');
        if (name == std::string::npos || stat.compare(name, 3, ") S") != 0)
            continue;
        // "NUMBER ARG1 ...", or "running".
        std::istringstream syscall(ReadFile(thread.path() / "syscall"));
        long number = -1;
        std::string first;
        // "running" fails to parse as a number, and so does the empty text of a thread that has
        // just vanished; both are passed over.
        if (!(syscall >> number >> first))
            continue;
        switch (call) {
        case TBlockedIn::Nothing:
            return false;
        case TBlockedIn::FifoOpen:
            // Opening a file sleeps on a FIFO alone (or a far file system, not here).
            if (number == SYS_openat)
                return true;
#ifdef SYS_open
            // Some architectures have only openat, so this number is not defined everywhere.
            if (number == SYS_open)
                return true;
#endif
            break;
        case TBlockedIn::StandardOutput:
            // The first argument is the descriptor, printed in hexadecimal: "0x1" parses to 1,
            // standard output.
            if ((number == SYS_write || number == SYS_writev) && std::stol(first, nullptr, 16) == 1)
                return true;
            break;
        }
    }
    return false;
}

TToolRun RunTool(const std::vector<std::string>& args, const TToolSetup& setup)
{
    TScratchFolder scratch;
    const std::string out = scratch.File("stdout");
    const std::string err = scratch.File("stderr");

    std::vector<std::string> all = ToolCommand(args);
    if (setup.ThroughShell) {
        // The shell receives the executable as $0 and replaces itself with it, so the pid stays
        // the same. The arguments are joined unquoted for the shell to interpret: {"a", ">b"}
        // becomes exec "$0" a >b.
        std::string line = "exec \"$0\"";
        for (const std::string& arg : args)
            line.append(" ").append(arg);
        all = {"/bin/sh", "-c", line, ZIRPAX_BATCH_EXECUTABLE};
    }
    if (setup.FileSizeLimit) {
        // Ignored here, and so in the tool: the write fails instead of killing it.
        std::signal(SIGXFSZ, SIG_IGN);
        all.insert(all.begin(),
                   {"/usr/bin/prlimit", "--fsize=" + std::to_string(setup.FileSizeLimit), "--"});
    }
    if (setup.AddressSpaceLimit)
        all.insert(all.begin(),
                   {"/usr/bin/prlimit", "--as=" + std::to_string(setup.AddressSpaceLimit), "--"});
    if (!setup.Environment.empty()) {
        all.insert(all.begin(), setup.Environment.begin(), setup.Environment.end());
        all.insert(all.begin(), "/usr/bin/env");
    }
    // Every wrapper goes in at the front, so the last one added runs first: runuser, then env,
    // then the address space limit, then the file size limit, and finally the tool or its shell.
    if (setup.AsNobody)
        all.insert(all.begin(), {"/usr/sbin/runuser", "-u", "nobody", "--"});
    // Made after the last insertion, because a later one could move the strings and leave pointers
    // to them dangling.
    const std::vector<char*> argv = PointersInto(all);

    // An end of -1 means there is none. O_CLOEXEC keeps the read end out of the child, which would
    // otherwise count as a reader of its own pipe; the duplicate placed on standard output does
    // not carry the flag.
    int pipeEnds[2] = {-1, -1};
    if (setup.Stdout != TOutputEnd::File && pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    // With no reader left, a write by the tool fails at once. In the other pipe mode the read end
    // stays open but is not read, so the tool blocks when the pipe is full.
    if (setup.Stdout == TOutputEnd::ClosedPipe) {
        close(pipeEnds[0]);
        pipeEnds[0] = -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so relative paths in the ones below are
    // resolved inside this folder.
    if (!setup.Folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, setup.Folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, setup.Stdin.c_str(), O_RDONLY, 0);
    // A pipe takes precedence over StdoutAppend, and that over the scratch file. The append
    // targets here and for descriptor 3 are opened without O_CREAT, so they must exist beforehand.
    if (pipeEnds[1] >= 0)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    else if (!setup.StdoutAppend.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.StdoutAppend.c_str(),
                                         O_WRONLY | O_APPEND, 0);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (setup.CloseStderr)
        posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!setup.Fd3Append.empty())
        posix_spawn_file_actions_addopen(&actions, 3, setup.Fd3Append.c_str(), O_WRONLY | O_APPEND,
                                         0);
    // Waiting for a blocked call takes precedence over waiting for work, and AtWork is not called
    // in that case.
    const bool awaitBlocked = setup.Signal && setup.SignalWhenBlockedIn != TBlockedIn::Nothing;
    const bool awaitWork = (setup.Signal && !awaitBlocked) || setup.AtWork;
    // Taken before the spawn, so that temporaries left by an earlier run are not mistaken for this
    // one's. The folder must be given here, since an empty path cannot be listed.
    const std::vector<std::string> before =
        awaitWork ? FolderContents(setup.Folder) : std::vector<std::string>{};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    if (failed) {
        if (pipeEnds[0] >= 0)
            close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + all[0]);
    }

    TToolRun run;
    int status = 0;
    if (awaitBlocked) {
        run.Missed = !AwaitAsleepIn(pid, setup.SignalWhenBlockedIn, status, setup.DeadlineSeconds);
        if (!run.Missed)
            kill(pid, setup.Signal);
    } else if (awaitWork) {
        // At work once a temporary of its own is there, and not done while it is.
        run.Missed = !HoldOnceReached(
            pid, [&] { return HasNewTemporary(FolderContents(setup.Folder), before); }, status,
            setup.DeadlineSeconds);
        if (!run.Missed) {
            // The tool is still stopped, so AtWork can change the folder without racing it. A
            // signal sent next stays pending until SIGCONT lets the tool run, unless it is
            // SIGKILL, which acts at once.
            if (setup.AtWork)
                setup.AtWork(setup.Folder);
            if (setup.Signal)
                kill(pid, setup.Signal);
            kill(pid, SIGCONT);
        }
    }
    // After a miss the child is already reaped and status holds its end. Otherwise the deadline
    // starts afresh here.
    if (!run.Missed)
        status = WaitBounded(pid, setup.DeadlineSeconds, run.Hung);
    // Kept open until the tool has ended, since closing it earlier would turn a blocked write into
    // a failed one.
    if (pipeEnds[0] >= 0)
        close(pipeEnds[0]);
    // A death by signal is reported the way a shell does it: SIGTERM, 15, gives 143.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadAndRemove(out);
    run.Err = ReadAndRemove(err);
    return run;
}

// Returns without waiting, so the caller owns the pid and has to reap it.
int StartTool(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> all = ToolCommand(args);
    const std::vector<char*> argv = PointersInto(all);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + all[0]);
    return pid;
}

TToolRun RunToolOnTerminal(const std::vector<std::string>& args, const std::string& folder,
                           unsigned short columns)
{
    std::vector<std::string> all = ToolCommand(args);
    const std::vector<char*> argv = PointersInto(all);

    termios raw{};
    // Raw mode turns off output processing, so a newline is not expanded to carriage return and
    // newline, and Out holds the bytes as written.
    cfmakeraw(&raw);
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 40;
    int terminal = -1;
    // The child gets the terminal as all three standard streams, so error messages land in Out too
    // and Err is left untouched.
    const pid_t pid = forkpty(&terminal, nullptr, &raw, &size);
    if (pid < 0)
        throw std::runtime_error("cannot open a terminal");
    if (pid == 0) {
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    TToolRun run;
    char buffer[4096];
    // Drains the terminal before waiting for the exit; the other way round, a tool with much
    // output would block on a full buffer and never end. No deadline applies here.
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0)
            run.Out.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the tool has closed its side
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// A file that cannot be opened reads as empty. Reading to the end rather than by size also suits
// /proc files, which report a size of 0.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::vector<std::string> FolderContents(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // HasNewTemporary searches such a list by bisection, and directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the lines that begin with '=' and are ended by a newline, so one cut off in mid-write is
// left out: "=1\nab\n=2" gives 1.
int WholeKeptRuns(const std::string& path)
{
    int runs = 0;
    bool start = true;
    bool closing = false;
    for (const char c : Inflated(path)) {
        if (start)
            closing = c == '=';
        start = c == '\n';
        runs += start && closing;
    }
    return runs;
}

int KillOnceRunsKept(const std::vector<std::string>& args, const std::string& folder,
                     const std::string& kept, int runs)
{
    const pid_t pid = StartTool(args, folder);
    int held = -1;
    int status = 0;
    // The count is taken while the tool is stopped, so `held` still describes the file when the
    // kill follows. It can exceed `runs`, as several may be added between two looks.
    if (!HoldOnceReached(
            pid, [&] { return (held = WholeKeptRuns(kept)) >= runs; }, status))
        return -1;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return held;
}

void WriteDeflated(const std::string& path, const std::string& text)
{
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    // Closing writes out what is still buffered and the gzip trailer, so the file is complete only
    // after this.
    gzclose(file);
}

// Works on its own copy of `args`, so a test can extend a shared base list without changing it.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
