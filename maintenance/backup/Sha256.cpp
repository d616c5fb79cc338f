/*
 * Wraps OpenSSL's EVP digest interface. The constructor creates and starts a SHA-256 context, add
 * feeds it bytes, and hexResult finishes it and returns the lower-case hex form. Each OpenSSL
 * failure throws an internal-error AppError.
 */
#include "maintenance/backup/Sha256.h"

#include "base/AppError.h"

#include <openssl/evp.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    throw AppError(ErrorNumber::InternalError, QString::fromLatin1(what));
}

} // namespace

// Lets unique_ptr release the context with OpenSSL's own free function.
void Sha256::Free::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
        fail("The SHA-256 digest could not be started.");
}

Sha256::~Sha256() = default;

void Sha256::add(const char* data, qsizetype size)
{
    if (EVP_DigestUpdate(m_context.get(), data, static_cast<size_t>(size)) != 1)
        fail("The SHA-256 digest could not be taken.");
}

QByteArray Sha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_context.get(), digest, &size) != 1)
        fail("The SHA-256 digest could not be finished.");
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex();
}
