#include "BatchProgram.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// A closed standard descriptor would be taken by the first file the tool opens, and
// a message meant for standard error would land inside a table: /dev/null holds its
// place first.
void OccupyStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) < 0) {
            const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
}

} // namespace

int main(int argc, char** argv)
{
    OccupyStandardDescriptors();
    return zirpax::batch::BatchMain(argc, argv);
}
