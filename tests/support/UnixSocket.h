#pragma once

#include "base/UniqueFd.h"

#include <QString>
#include <sys/socket.h>

// A Unix socket bound to a path, as a program listening there leaves it in a folder. The descriptor is
// empty when the socket could not be made or bound (the path too long, the folder missing).
UniqueFd bindUnixSocket(const QString& path, int type = SOCK_STREAM);
