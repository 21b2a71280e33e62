#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// The novel settings page's actions: clearing every book and source, the
// share link, the fan group and the three legal texts.
class NovelSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    enum LegalText { UserAgreement = 0, PrivacyPolicy = 1, Disclaimer = 2 };
    Q_ENUM(LegalText)

    explicit NovelSettingsState(QObject *parent = nullptr);

    // "确定" in the warning: everything cleared in one transaction, then
    // "清除成功!"; anything else changes nothing.
    QCoro::Task<void> runClearNovelData();
    Q_INVOKABLE void clearData() { runClearNovelData(); }
    QCoro::Task<void> shareAppLink();
    Q_INVOKABLE void share() { shareAppLink(); }
    Q_INVOKABLE void openFanGroupLink();
    Q_INVOKABLE void showLegalText(int which);

    // The title and the text of a legal page (resources of the module).
    static QString legalTitle(int which);
    static QString legalText(int which);
};

// The chapter-cache queue view (the settings' "下载管理" and the route
// "download"): the queue's on-change hook redraws every view alive; once the
// last one goes, a hook that does nothing is put back.
class ChapterCacheQueueView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY changed)
    Q_PROPERTY(QString lineText READ lineText NOTIFY changed)
public:
    explicit ChapterCacheQueueView(QObject *parent = nullptr);
    ~ChapterCacheQueueView() override;

    bool hasPending() const;
    // Book name + " 待缓存章节: " + the pending count.
    QString lineText() const;
    Q_INVOKABLE void cancel();

signals:
    void changed();
};

} // namespace yj::novels
