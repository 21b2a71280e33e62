#pragma once

// Every page, dialog and sheet of the application's QML modules, and a world
// to open each in as a person meets it: the demo site on loopback, a fresh
// home with the demo's settings, the application's routed root past its
// first launch, in the light or the dark theme.
//
// The catalogue is read from the modules themselves (every "*Page.qml",
// "*Dialog.qml" and "*Sheet.qml" they hold) and from the route table, so a
// new page is in it without being named here. What a file needs to open (its
// route arguments, the page that owns its dialog, the control that shows a
// popup a page declares) is in the fixture table of PageCatalogue.cpp; a file
// without an entry opens with no arguments over the main tabs.
//
//     PageWorld world(/*dark=*/true);
//     ASSERT_EQ(world.start(), QString());
//     QString error;
//     PageWorld::Opened shown = world.open(PageCatalogue::find("BookDetailPage"), &error);
//     ASSERT_TRUE(shown.root) << error.toStdString();

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace yj::demo {
class DemoSite;
}

namespace yj::test {

class QmlPageHarness;
class PageWorld;

enum class EntryKind {
    Page,   // a page of the root's stack (a named route or a page file)
    Dialog, // a dialog route
    Sheet,  // a bottom-sheet route
    Inside, // a popup or a part that a page declares and shows itself
};

struct PageEntry {
    QString file;   // "qrc:/Yunjian/Novels/pages/BookDetailPage.qml"
    QString name;   // "BookDetailPage"
    QString module; // "Novels"
    QString route;  // the named route that shows it, "" when none does
    EntryKind kind = EntryKind::Page;

    // "Novels_BookDetailPage": unique, letters, digits and "_" only.
    QString id() const;
};

class PageCatalogue {
public:
    // Sorted by module, then file.
    static QList<PageEntry> entries();
    static std::optional<PageEntry> find(const QString &name);
    // Files named like a page that are parts of others, never shown alone,
    // with the reason.
    static const QHash<QString, QString> &buildingBlocks();
    // Why the crawl leaves that file out ("" when it does not).
    static QString notCrawled(const QString &name);
    // Whether Qt leaves an image texture of that page to no window once the
    // page goes (the leak check cannot hold the page to account for it).
    static bool leavesTextures(const QString &name);
    // The files that the fixture table names.
    static QStringList fixtureNames();
    // The modules' QML files that the catalogue lists: their qrc paths.
    static QStringList moduleFiles();
};

class PageWorld {
public:
    explicit PageWorld(bool dark);
    ~PageWorld();
    PageWorld(const PageWorld &) = delete;
    PageWorld &operator=(const PageWorld &) = delete;

    // The demo site, the home, the root and its first launch up to the main
    // tabs. "" when all went well, else what did not.
    QString start();

    bool dark() const { return m_dark; }
    QQuickWindow *window() const;
    QmlPageHarness &harness() { return *m_harness; }
    demo::DemoSite &site() { return *m_site; }
    // What external links the taps asked to open in another application.
    QList<QUrl> externalLinks() const;

    struct Opened {
        QPointer<QQuickItem> root; // the page, the dialog's or sheet's view, the popup's item, the part
        int routeId = 0;           // the route instance showing it (the host page's for EntryKind::Inside)
        QPointer<QObject> popup;   // the popup, for a popup inside a page
    };
    // Closes whatever shows above the main tabs and opens the entry. On
    // failure root is null and *error says why.
    Opened open(const PageEntry &entry, QString *error = nullptr);
    // Whether the entry still shows as open() left it (on top, visible).
    bool isShowing(const Opened &opened) const;

    // Whether the page (or popup) holds a Menu, open or not.
    bool declaresMenu(const Opened &opened) const;

    // Lets the events of the last input run: waits (bounded) until no page
    // stack moves, no popup is still entering and no request is in flight.
    void settle();

    // What a person can press under these items, in the items' order: a
    // MouseArea that is on, a button of any kind (switches, check boxes and
    // item delegates are buttons), an item with a tap handler; each visible,
    // enabled and on screen (not necessarily uncovered).
    QList<QQuickItem *> controlsUnder(const QList<QQuickItem *> &roots) const;
    // Whether a press at the item's centre reaches it (or an item inside it).
    bool reaches(QQuickItem *control) const;
    // What the window's popup layer shows now (dialogs, sheets, menus, the
    // notices): a press that opens a menu adds one.
    QSet<QQuickItem *> overlaysShown() const;

    // --- for fixtures ----------------------------------------------------
    // A coroutine that shows something (a dialog it waits on), kept until
    // the world ends.
    void keep(QCoro::Task<void> &&task);
    // The item showing the route instance, once its page stack rests; null
    // when it does not show within the event ceiling.
    QQuickItem *itemOfRoute(int routeId);
    // The first visible item under root with that objectName.
    QQuickItem *findItem(QQuickItem *root, const QString &objectName) const;
    // A press and release at the centre of the item.
    void tap(QQuickItem *item);

private:
    bool backToBase(QString *error);
    Opened openPage(const PageEntry &entry, const QVariantMap &args, QString *error);

    bool m_dark;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    std::unique_ptr<demo::DemoSite> m_site;
    std::unique_ptr<QmlPageHarness> m_harness;
};

} // namespace yj::test
