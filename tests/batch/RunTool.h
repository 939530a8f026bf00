#pragma once

#include <string>
#include <vector>

// Runs the real zirpax-batch executable and keeps what it said and how it ended.
struct TToolRun
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

TToolRun RunTool(const std::vector<std::string>& args);

// A fresh, empty folder for one test's files; removed with everything in it.
class TScratchFolder
{
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string File(const std::string& name) const { return Path + "/" + name; }

    std::string Path;
};

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
