#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// The book-source import page's state: the link field (`sourceLinkField`,
// empty at every opening), the busy flag and the page's log. The page's
// actions run the import operations and write their lines here; an import
// goes on when the page is left, its lines then go nowhere.
class BookSourceImportState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sourceLinkField READ sourceLinkField WRITE setSourceLinkField NOTIFY sourceLinkFieldChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString importLog READ importLog NOTIFY changed)

public:
    static constexpr auto HelpDialogPage = "qrc:/Yunjian/Novels/sources/BookSourceHelpDialog.qml";

    explicit BookSourceImportState(QObject *parent = nullptr);

    // "导入": the link import, or the help dialog for a blank field.
    Q_INVOKABLE void importAction();
    // "粘贴板导入".
    Q_INVOKABLE void importClipboardAction() { importFromClipboard(); }
    // "推荐源": the recommended list's address into the field, then its import.
    Q_INVOKABLE void importRecommendedAction();
    // The help button.
    Q_INVOKABLE void showHelp() { showHelpDialog(); }

    QCoro::Task<void> importFromLink();
    QCoro::Task<void> importFromClipboard();
    QCoro::Task<void> showHelpDialog();
    // Parses and saves the text; its log lines go to the page. Throws the
    // parse's failure.
    void importText(const QString &text);

    QString sourceLinkField() const { return m_link; }
    void setSourceLinkField(const QString &text);
    bool busy() const { return m_running > 0; }
    QString importLog() const { return m_log; }

signals:
    void changed();
    void sourceLinkFieldChanged();
    void importFinished();

private:
    void clearLog();
    void appendLog(const QString &text);
    void begin();
    void end();

    QString m_link;
    QString m_log;
    int m_running = 0;
};

// The recommended list's address as the configuration left it.
QString recommendedSourcesUrl();

} // namespace yj::novels
