/*
 * Binds a new Unix socket of the given type to a path, returning an empty descriptor when the path
 * is too long or socket or bind fails.
 */
#include "tests/support/UnixSocket.h"

#include <QFile>
#include <algorithm>
#include <sys/un.h>

UniqueFd bindUnixSocket(const QString& path, int type)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The limit is strict so the zero-initialised address keeps a terminating zero after the
    // copied name.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return {};
    std::copy(name.cbegin(), name.cend(), address.sun_path);
    UniqueFd socket(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
    if (!socket || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    return socket;
}
