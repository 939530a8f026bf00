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

// Where and how to run it: in `Folder` (empty: here); with `Signal` set, that signal is
// sent once the tool has created a file in `Folder`, that is once it is at work.
struct TToolSetup
{
    std::string Folder;
    int Signal = 0;
};

TToolRun RunTool(const std::vector<std::string>& args, const TToolSetup& setup = {});

// Runs it with standard output and standard error on one terminal (a pseudo-terminal
// without line-ending translation), as a user at a shell sees it; Out gets all the
// terminal showed, Err stays empty.
TToolRun RunToolOnTerminal(const std::vector<std::string>& args, const std::string& folder);

// The names in a folder, hidden ones included.
std::vector<std::string> FolderContents(const std::string& folder);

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
