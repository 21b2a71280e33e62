#pragma once

// The self-signed test certificate of LoopbackFake's TLS mode (subject
// 127.0.0.1, also valid for "localhost", valid for a hundred years). It exists
// only for tests and the demo site: no real peer ever presents it.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace yj::test {

QSslCertificate testCertificate();
QSslKey testPrivateKey();

// While alive, the application's default TLS configuration also trusts the
// test certificate, so requests to a Tls-mode LoopbackFake succeed. Outside
// it the certificate is untrusted and such requests fail with a bad
// certificate. Certificate checks themselves are never switched off.
class ScopedTestTrust {
public:
    ScopedTestTrust();
    ~ScopedTestTrust();
    ScopedTestTrust(const ScopedTestTrust &) = delete;
    ScopedTestTrust &operator=(const ScopedTestTrust &) = delete;

private:
    QSslConfiguration m_previous;
};

} // namespace yj::test
