#pragma once

// The number of files a process may hold open. A restore holds the lock of every file it will replace
// until the last one is in place, so an office's folder of some thousand files needs more than the soft
// limit a desktop session starts programs with (1024 on most).
namespace OpenFileLimit {

// Raises this process's soft limit to its hard limit (a program may always do that itself). 0 when done
// or nothing was to be done, or the errno of the refusal; the limit then stays as it was.
int raiseToHardLimit();

} // namespace OpenFileLimit
