/*
 * Finds, loads and checks the module that draws the pictures, then hands out its table of
 * functions. Pictures keeps the table from the first Load that succeeds; Load takes the file from
 * PicturesPath and checks the table before returning it.
 */
#include "Pictures.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace zirpax::batch {

namespace {

const TPictures& Load()
{
    const std::string path = PicturesPath();
    const auto missing = [&path](const std::string& why) {
        return EPicturesMissing("the pictures of --plot, --sensitivity-plot and --movie need " +
                                path + ", which " + why);
    };
    // Never closed: Qt does not expect to be unloaded while the program runs.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // Reading dlerror also clears it, so the text is fetched once and kept.
        const char* error = dlerror();
        throw missing("cannot be loaded: " + std::string(error ? error : "unknown error"));
    }
    auto* entry = reinterpret_cast<TPicturesEntry*>(dlsym(module, PicturesEntryName));
    const TPictures* pictures = entry ? entry() : nullptr;
    if (!pictures)
        throw missing(std::string("lacks its entry point ") + PicturesEntryName);
    // Equal versions are not enough: a table of another size is refused too.
    if (pictures->Version != TPictures::CurrentVersion || pictures->Size != sizeof(TPictures))
        throw missing("is of another build: version " + std::to_string(pictures->Version) +
                      ", this tool's is " + std::to_string(TPictures::CurrentVersion));
    return *pictures;
}

} // namespace

std::string PicturesPath()
{
    if (const char* path = std::getenv("ZIRPAX_BATCH_PICTURES"); path && *path)
        return path;
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // A bare name without a slash makes dlopen search the system's library paths.
    if (error)
        return PicturesFileName;
    // From /opt/z/bin/tool this gives /opt/z/lib/zirpax/plugins/ and the file name; the ".." is
    // resolved in the text alone.
    return (executable.parent_path() / ".." / "lib" / "zirpax" / "plugins" / PicturesFileName)
        .lexically_normal()
        .string();
}

const TPictures& Pictures()
{
    // A failed load is tried again by the next caller; the first failure ends the command.
    static const TPictures* loaded = nullptr;
    if (!loaded)
        loaded = &Load();
    return *loaded;
}

} // namespace zirpax::batch
