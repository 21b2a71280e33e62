#pragma once

// The demo's subscription-publishing endpoint: POST "/publish.php" with the
// JSON object {data: the document as JSON text, name}. It keeps the document
// and answers, as JSON text, {msg, url}; GET on that url
// ("/dy/published/<n>.json") serves the document back as text. Documents
// live as long as the demo site.

#include "fake/LoopbackFake.h"

#include <QByteArray>
#include <QList>

namespace yj::demo {

class DemoPublishing {
public:
    // Adds the two routes to the fake; base is "http://127.0.0.1:<port>".
    void install(test::LoopbackFake &fake, const QString &base);

    int count() const { return static_cast<int>(m_documents.size()); }

private:
    test::FakeResponse publish(const test::RecordedRequest &request, const QString &base);
    test::FakeResponse serve(const test::RecordedRequest &request) const;

    QList<QByteArray> m_documents;
};

} // namespace yj::demo
