/*
 * Feeds the reports of a running import into the properties that the dialog binds to.
 */
#include "novels/sources/web/ImportProgressState.h"

#include "novels/importer/SourceImport.h"

#include <QPointer>

namespace yj::novels {

void ImportProgressState::start(const QString &address, bool verify)
{
    // The import can outlast this object, which openImportProgress deletes once the dialog closes,
    // so the callback must not rely on a bare this.
    QPointer<ImportProgressState> self(this);
    importBookSources(address, verify, [self](const QString &text, bool finished) {
        if (self)
            self->report(text, finished);
    });
}

void ImportProgressState::report(const QString &text, bool finished)
{
    if (m_closed)
        return;
    m_status = text;
    m_finished = finished;
    m_shown.append(text);
    emit changed();
}

} // namespace yj::novels
