/*
 * Runs a program to its end and returns its exit code and both output streams. The streams go to
 * files in a scratch folder, read after the child has ended, so a child with much output cannot
 * block on a full pipe. Failing to start throws, while a program that starts and then fails is
 * reported through its exit code.
 */
#include "Command.h"

#include "tests/support/Argv.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TCommandRun RunCommand(const std::vector<std::string>& argv, const std::string& folder,
                       const std::vector<std::string>& environment)
{
    TScratchFolder scratch;
    const std::string out = scratch.Path + "/stdout";
    const std::string err = scratch.Path + "/stderr";

    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its equals sign, so an added HOMEPAGE=x replaces an inherited HOMEPAGE
        // but leaves HOME alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : environment)
            replaced = replaced || added.starts_with(name);
        if (!replaced)
            env.push_back(entry);
    }
    // The pointers refer to the strings in args and env, so neither vector may change from here
    // until the spawn.
    const std::vector<char*> argp = PointersInto(args);
    const std::vector<char*> envp = PointersInto(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + argv.front());

    int status = 0;
    waitpid(pid, &status, 0);
    TCommandRun run;
    // A program ended by a signal gets 128 plus the signal's number, as shells report it: signal 9
    // gives 137.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadTextFile(out);
    run.Err = ReadTextFile(err);
    return run;
}
