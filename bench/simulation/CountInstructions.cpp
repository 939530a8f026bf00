// Counts the instructions a program carries out, by stepping it one instruction at a
// time under ptrace: for processors and virtual machines where neither callgrind (whose
// processor has no AVX-512) nor the performance counters (often not passed through to a
// virtual machine) can count the AVX-512 path.
//
//   count_instructions PROGRAM [ARGS...]
//
// prints the count on standard error after the program's own output. Slow (about a
// million instructions a second): take the difference of two short runs, for example
// `step_count 5000 10 16 0` and `step_count 5000 0 16 0`, divided by 10 * 5000.
#include <cstdio>
#include <cstdlib>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: count_instructions PROGRAM [ARGS...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("count_instructions: fork");
        return 1;
    }
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execvp(argv[1], argv + 1);
        std::perror("count_instructions: exec");
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0); // stopped at the exec
    unsigned long long count = 0;
    while (true) {
        if (ptrace(PTRACE_SINGLESTEP, child, nullptr, nullptr) != 0) {
            std::perror("count_instructions: ptrace");
            return 1;
        }
        waitpid(child, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        ++count;
    }
    std::fprintf(stderr, "instructions: %llu\n", count);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
