/*
 * Checks that UniqueFd::close() returns what the close reported (0, EIO or ENOSPC, or EBADF when
 * nothing is held) and leaves the owner empty, so it never closes the same number twice. A
 * FaultSeam::Watch on the temporary folder records each open and close there and, when armed,
 * makes a close fail with a chosen errno.
 */
#include "base/UniqueFd.h"
#include "tests/faults/FaultSeam.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>

namespace {

using FaultSeam::Call;

// O_EXCL makes a leftover name fail instead of reusing it. On failure this returns -1, which the
// callers' valid() assertions catch.
int openNew(const QTemporaryDir& dir, const char* name)
{
    const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(name)));
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// close() reports what the close said and gives the descriptor up whatever it said.
TEST(UniqueFdClose, ReturnsTheErrnoOfTheCloseAndGivesTheDescriptorUp)
{
    struct Case
    {
        const char* name;
        std::optional<int> failedWith; // the close fails with this errno
        int expected;
    };
    const Case cases[] = {
        {"closes", std::nullopt, 0},
        {"write lost at close", EIO, EIO},
        {"disk full at close", ENOSPC, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        FaultSeam::Watch watch(dir.path().toStdString());
        // Only the failing cases arm the seam, so the first close under the watched folder reports
        // that errno.
        if (c.failedWith)
            watch.at(Call::Close, 1, FaultSeam::Action::Fail, *c.failedWith);
        UniqueFd fd(openNew(dir, "file"));
        ASSERT_TRUE(fd.valid());
        EXPECT_EQ(fd.close(), c.expected);
        EXPECT_FALSE(fd.valid());
        EXPECT_EQ(fd.get(), -1);
        EXPECT_EQ(watch.fired(), c.failedWith.has_value());
        const auto steps = watch.steps();
        // A third recorded step would be a second close of the same descriptor.
        ASSERT_EQ(steps.size(), 2u) << "one open and one close, nothing closed again";
        EXPECT_EQ(steps[1].call, Call::Close);
        EXPECT_EQ(steps[1].error, c.expected);
    }
}

TEST(UniqueFdClose, NothingHeldIsEbadf)
{
    UniqueFd empty;
    EXPECT_EQ(empty.close(), EBADF);
    EXPECT_FALSE(empty.valid());
}

// The owner closed its descriptor already, so going away it leaves alone whatever file gets that number
// next.
TEST(UniqueFdClose, AClosedOwnerDoesNotCloseTheNumberAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UniqueFd later;
    {
        UniqueFd first(openNew(dir, "first"));
        ASSERT_TRUE(first.valid());
        ASSERT_EQ(first.close(), 0);
        // POSIX open takes the lowest free number, so "second" gets the number first just gave up.
        // When first goes out of scope at the brace, a destructor that closed again would close
        // later's file.
        later = UniqueFd(openNew(dir, "second"));
        ASSERT_TRUE(later.valid());
    }
    // F_GETFD fails with -1 on a descriptor that is not open.
    EXPECT_NE(::fcntl(later.get(), F_GETFD), -1) << "the later file is still open";
}

} // namespace
