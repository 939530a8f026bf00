#pragma once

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

// A fresh, empty folder for one test's files; removed with everything in it.
class TScratchFolder
{
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return Path_; }
    // Creates an empty file `name` in the folder.
    void Touch(const std::string& name) const;

private:
    std::string Path_;
};

std::string ReadTextFile(const std::string& path);
