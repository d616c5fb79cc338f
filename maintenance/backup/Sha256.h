#pragma once

#include <QByteArray>
#include <memory>

struct evp_md_ctx_st;

// A SHA-256 digest taken in pieces, through the system's cryptography library (which uses the
// processor's SHA instructions where it has them: several times faster than a portable routine, and a
// backup checksums every byte twice).
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qsizetype size);
    // The digest in lower-case hexadecimal, as sha256sum prints it. Ends the digest.
    QByteArray hexResult();

private:
    struct Free
    {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
};
