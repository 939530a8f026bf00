#pragma once

#include <string>

// A fresh, empty folder for one test's files; removed with everything in it.
class TScratchFolder
{
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string File(const std::string& name) const { return Path + "/" + name; }
    // Creates an empty file `name` in the folder.
    void Touch(const std::string& name) const;

    std::string Path;
};
