#include "engine/DerivedKey.h"

#include "base/UniqueFd.h"
#include "engine/Sqlite.h"

#include <QFile>
#include <QHash>
#include <fcntl.h>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

namespace DerivedKey {

namespace {

constexpr int SaltSize = 16;
constexpr int KeySize = 32;
// Enough for every salt of an ordinary application folder; beyond it the cache starts again.
constexpr int MostKeysKept = 256;

// How this SQLCipher derives its keys, asked of the library itself once.
struct Settings
{
    const EVP_MD* digest = nullptr;
    int iterations = 0;
};

QString askLibrary(sqlite3* db, const char* pragma)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, pragma, -1, &raw, nullptr) != SQLITE_OK)
        return {};
    QString value;
    if (sqlite3_step(raw) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    sqlite3_finalize(raw);
    return value;
}

Settings librarySettings()
{
    sqlite3* opened = nullptr;
    sqlite3_open_v2(":memory:", &opened, SQLITE_OPEN_READWRITE, nullptr);
    const Sqlite::Database db(opened);
    if (!db)
        return {};
    const QString version = askLibrary(db.get(), "PRAGMA cipher_version");
    Settings settings;
    settings.iterations = askLibrary(db.get(), "PRAGMA cipher_default_kdf_iter").toInt();
    // Versions before 4 always derive with HMAC-SHA1; later ones name their algorithm.
    if (version.startsWith(QLatin1String("3."))) {
        settings.digest = EVP_sha1();
    } else {
        const QString algorithm = askLibrary(db.get(), "PRAGMA cipher_default_kdf_algorithm");
        if (algorithm == QLatin1String("PBKDF2_HMAC_SHA1"))
            settings.digest = EVP_sha1();
        else if (algorithm == QLatin1String("PBKDF2_HMAC_SHA256"))
            settings.digest = EVP_sha256();
        else if (algorithm == QLatin1String("PBKDF2_HMAC_SHA512"))
            settings.digest = EVP_sha512();
    }
    return settings;
}

QByteArray saltOf(const QString& path)
{
    const UniqueFd in(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return {};
    QByteArray salt(SaltSize, '\0');
    if (::pread(in.get(), salt.data(), SaltSize, 0) != SaltSize)
        return {};
    return salt;
}

// The raw form SQLCipher takes: a key alone, or a key followed by the salt to write into a new file.
QByteArray rawForm(const QByteArray& key, const QByteArray& salt = {})
{
    return QByteArrayLiteral("x'") + key.toHex() + salt.toHex() + QByteArrayLiteral("'");
}

// The keys derived in this process, by password and salt; each derived once.
class Cache
{
public:
    // The key itself (32 bytes), or empty when it cannot be derived here.
    QByteArray keyFor(const QByteArray& password, const QByteArray& salt)
    {
        const QByteArray id = salt + password;
        {
            std::lock_guard lock(m_mutex);
            if (const auto found = m_keys.constFind(id); found != m_keys.cend())
                return *found;
        }
        // Derived outside the lock, so that two threads with different salts do not wait for each other.
        const QByteArray key = derive(password, salt);
        if (key.isEmpty())
            return {};
        std::lock_guard lock(m_mutex);
        if (m_keys.size() >= MostKeysKept)
            m_keys.clear();
        m_keys.insert(id, key);
        return key;
    }

private:
    QByteArray derive(const QByteArray& password, const QByteArray& salt)
    {
        std::call_once(m_asked, [this] { m_settings = librarySettings(); });
        if (m_settings.digest == nullptr || m_settings.iterations <= 0)
            return {};
        QByteArray key(KeySize, '\0');
        if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                              reinterpret_cast<const unsigned char*>(salt.constData()), SaltSize,
                              m_settings.iterations, m_settings.digest, KeySize,
                              reinterpret_cast<unsigned char*>(key.data())) != 1)
            return {};
        return key;
    }

    std::mutex m_mutex;
    QHash<QByteArray, QByteArray> m_keys;
    std::once_flag m_asked;
    Settings m_settings;
};

Cache& cache()
{
    static Cache keys;
    return keys;
}

} // namespace

QByteArray rawKeyFor(const QString& path, const QString& password)
{
    const QByteArray salt = saltOf(path);
    if (salt.size() != SaltSize)
        return {};
    const QByteArray key = cache().keyFor(password.toUtf8(), salt);
    return key.isEmpty() ? QByteArray() : rawForm(key);
}

NewFileKeys keysForNewFile(const QString& password)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(SaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SaltSize) != 1)
        return {};
    const QByteArray key = cache().keyFor(password.toUtf8(), salt);
    if (key.isEmpty())
        return {};
    return {rawForm(key, salt), rawForm(key)};
}

} // namespace DerivedKey
