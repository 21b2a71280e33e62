/*
 * Carries page turns, chapter moves and reload requests to the reader, so that a sender needs no
 * pointer to it. ReaderController listens to these and sends chapterChanged itself when the view
 * settles on a page; the last reload target and chapter stay readable afterwards.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj::novels {

// The reader's process-wide command signals. Sending sets the payload, then
// notifies the listeners synchronously (connect them directly).
class ReaderCommandBus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ReaderCommandBus &instance();
    static ReaderCommandBus *create(QQmlEngine *, QJSEngine *);

    qint64 reloadTarget() const { return m_reloadTarget; }
    QString chapterName() const { return m_chapterName; }
    qint64 chapterId() const { return m_chapterId; }

    Q_INVOKABLE void sendPreviousPage() { emit previousPage(); }
    Q_INVOKABLE void sendNextPage() { emit nextPage(); }
    Q_INVOKABLE void sendPreviousChapter() { emit previousChapter(); }
    Q_INVOKABLE void sendNextChapter() { emit nextChapter(); }
    // ReaderController takes -1 as the chapter in view, loaded again with the network forced, and
    // another value as the page index to retry, which does nothing where a text page is already
    // placed.
    Q_INVOKABLE void sendReload(qint64 target)
    {
        m_reloadTarget = target;
        emit reload(target);
    }
    void sendChapterChanged(const QString &name, qint64 id)
    {
        m_chapterName = name;
        m_chapterId = id;
        emit chapterChanged(name, id);
    }

signals:
    void previousPage();
    void nextPage();
    void previousChapter();
    void nextChapter();
    void reload(qint64 target);
    void chapterChanged(const QString &name, qint64 id);

private:
    ReaderCommandBus() = default;
    qint64 m_reloadTarget = -1;
    QString m_chapterName;
    qint64 m_chapterId = -1;
};

} // namespace yj::novels
