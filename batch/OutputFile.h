#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zirpax::batch {

// A file that could not be opened or written; the message names the option and file.
class EOutputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One output of the tool: a file, or standard output for "-". Every write is checked,
// and a file that failed part-way is removed rather than left looking complete.
class TOutputFile
{
public:
    // Opens (and so truncates or creates) the file at once, so that an unwritable path
    // is found before any run starts.
    TOutputFile(std::string path, std::string option);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    void Write(std::string_view text);
    // Flushes and closes; only after this has returned is the output complete.
    void Close();
    // Gives up: closes and removes a regular file that was being written.
    void Discard() noexcept;

    const std::string& Path() const { return FilePath; }
    bool IsStandardOutput() const { return FilePath == "-"; }

private:
    [[noreturn]] void Fail(const char* what, int error);

    std::string FilePath;
    std::string Option;
    std::FILE* Stream = nullptr;
};

} // namespace zirpax::batch
