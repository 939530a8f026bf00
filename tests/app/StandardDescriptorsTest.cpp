// Started with standard input, output or error closed, the program fills the gaps with
// /dev/null before it opens anything, so nothing it opens later takes descriptor 0, 1
// or 2 and receives what is meant for a standard stream.
#include "app/StandardDescriptors.h"

#include "FormFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace zirpax;

namespace {

bool IsDevNull(int fd)
{
    struct stat seen
    {
    };
    struct stat null
    {
    };
    return fstat(fd, &seen) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(seen.st_mode) &&
           seen.st_rdev == null.st_rdev;
}

// Closes the descriptors, fills the gaps, and ends the process with 0 if every one
// closed is /dev/null now, every other one is the file it was, and the next file
// opened gets a descriptor above 2; with the first check that failed, else.
[[noreturn]] void CloseThenOccupy(const std::set<int>& closed)
{
    struct stat before[3]{};
    for (int fd = 0; fd <= 2; ++fd)
        fstat(fd, &before[fd]);
    for (const int fd : closed)
        close(fd);
    if (!OccupyStandardDescriptors())
        std::_Exit(10);
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat now
        {
        };
        if (closed.contains(fd) ? !IsDevNull(fd)
                                : fstat(fd, &now) != 0 || now.st_ino != before[fd].st_ino)
            std::_Exit(11 + fd);
    }
    std::_Exit(open("/dev/null", O_RDONLY) > 2 ? 0 : 14);
}

TEST(StandardDescriptors, ClosedOnesBecomeDevNullAndOpenOnesStay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::set<int> cases[] = {{0}, {1}, {2}, {1, 2}, {0, 2}, {0, 1, 2}};
    for (const std::set<int>& closed : cases)
        EXPECT_EXIT(CloseThenOccupy(closed), testing::ExitedWithCode(0), "")
            << testing::PrintToString(closed);
}

// What a link in /proc points to.
QString LinkTarget(const QString& link)
{
    char target[4096];
    const ssize_t n = readlink(link.toLocal8Bit().constData(), target, sizeof target);
    return n < 0 ? QString() : QString::fromLocal8Bit(target, n);
}

// The whole program, started with all three closed: once Qt has started, its 0, 1 and
// 2 are /dev/null.
TEST(StandardDescriptors, TheProgramStartedWithAllThreeClosedKeepsThemForDevNull)
{
    QProcess program;
    program.setProcessEnvironment(OffscreenEnvironment());
    program.setChildProcessModifier([] {
        close(0);
        close(1);
        close(2);
    });
    program.start(QStringLiteral(ZIRPAX_PROGRAM), {QStringLiteral("--seed"), QStringLiteral("5")});
    ASSERT_TRUE(program.waitForStarted());
    const qint64 pid = program.processId();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    // Qt's event loop has its eventfd once the application object is made, well after
    // the program's first lines.
    const bool started = QTest::qWaitFor(
        [&] {
            const QStringList fds = descriptors.entryList(QDir::Files | QDir::System);
            return std::any_of(fds.cbegin(), fds.cend(), [&](const QString& fd) {
                return LinkTarget(descriptors.filePath(fd)).contains(u"eventfd");
            });
        },
        30000);
    QStringList targets;
    for (int fd = 0; fd <= 2; ++fd)
        targets << LinkTarget(descriptors.filePath(QString::number(fd)));
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(started);
    EXPECT_TRUE(running);
    for (const QString& target : targets)
        EXPECT_EQ(target, QStringLiteral("/dev/null"));
}

} // namespace
