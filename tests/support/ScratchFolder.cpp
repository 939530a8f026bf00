/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it when the
 * object goes.
 */
#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TScratchFolder::TScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zirpax-test-XXXXXX").string();
    // mkdtemp writes the unique ending over the X's, so pattern is the real path only afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    Path = pattern;
}

TScratchFolder::~TScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

void TScratchFolder::Touch(const std::string& name) const
{
    std::ofstream(File(name)).flush();
}
