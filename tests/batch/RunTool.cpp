#include "RunTool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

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

// The argument vector a new process takes, pointing into `all`.
std::vector<char*> ArgvOf(std::vector<std::string>& all)
{
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

} // namespace

TToolRun RunTool(const std::vector<std::string>& args, const TToolSetup& setup)
{
    TScratchFolder scratch;
    const std::string out = scratch.File("stdout");
    const std::string err = scratch.File("stderr");

    std::vector<std::string> all = ToolCommand(args);
    const std::vector<char*> argv = ArgvOf(all);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!setup.Folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, setup.Folder.c_str());
    const std::vector<std::string> before =
        setup.Signal ? FolderContents(setup.Folder) : std::vector<std::string>{};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + all[0]);

    int status = 0;
    if (setup.Signal) {
        // At work once its temporaries are there; give up waiting after ten seconds.
        for (int i = 0; i < 1000 && FolderContents(setup.Folder) == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, setup.Signal);
    }
    waitpid(pid, &status, 0);
    TToolRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadAndRemove(out);
    run.Err = ReadAndRemove(err);
    return run;
}

TToolRun RunToolOnTerminal(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> all = ToolCommand(args);
    const std::vector<char*> argv = ArgvOf(all);

    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    int terminal = -1;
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

TScratchFolder::TScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zirpax-batch-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    Path = pattern;
}

TScratchFolder::~TScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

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
    std::sort(names.begin(), names.end());
    return names;
}
