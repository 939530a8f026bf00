#pragma once

#include "tests/support/ScratchFolder.h"

#include <string>
#include <vector>

// What a program said and how it ended.
struct TCommandRun
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Runs `argv` (the program first, found on the PATH) in `folder` (empty: here) with
// `environment` ("NAME=value") added to this process's own, standard input empty.
TCommandRun RunCommand(const std::vector<std::string>& argv, const std::string& folder = {},
                       const std::vector<std::string>& environment = {});

std::string ReadTextFile(const std::string& path);
