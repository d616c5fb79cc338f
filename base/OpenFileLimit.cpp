/*
 * Lifts this process's soft open-file limit to its hard limit through getrlimit and setrlimit, and
 * skips the set when both already match.
 */
#include "base/OpenFileLimit.h"

#include <cerrno>
#include <sys/resource.h>

namespace OpenFileLimit {

int raiseToHardLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return errno;
    if (limit.rlim_cur == limit.rlim_max)
        return 0;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? 0 : errno;
}

} // namespace OpenFileLimit
