// The input fields of the hub's form dialogs show as boxes on the dark
// theme: each field's edge (its border, or its fill where it has none)
// stands out from the dialog's card by 3:1 at least.

#include "SourcesFixture.h"
#include "frame/theme/ThemeState.h"
#include "support/QmlPageHarness.h"

#include <QQuickItem>

using namespace yj;
using namespace yj::test;

namespace {

// Adds nothing to the fixture; it gives these tests their own suite name.
class FormFieldBoxTest : public SourcesFixture {};

TEST_F(FormFieldBoxTest, EveryFieldOfTheFormDialogsShowsItsBoxOnTheDarkTheme)
{
    // The names are those of the fields; the text input inside each one carries the same name with
    // "Input" appended.
    const struct {
        const char *page;
        QStringList fields;
    } dialogs[] = {
        {"qrc:/Yunjian/Sources/subscriptions/AddSubscriptionDialog.qml", {"subscriptionAddress"}},
        {"qrc:/Yunjian/Sources/local/AddApiSourceDialog.qml", {"apiName", "apiAddress", "apiUserAgent"}},
        {"qrc:/Yunjian/Sources/parsing/ParseInterfaceDialog.qml", {"parseCode", "parseMain", "parseBackup"}},
        {"qrc:/Yunjian/Sources/local/GenerateSubscriptionDialog.qml", {"publishName", "publishEmail"}},
    };
    // Set before a page is loaded, so the colours read below are the dark theme's from the start.
    ThemeState::instance().setMode(ThemeState::Mode::Dark);
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.page);
        // A new harness for each dialog, so names are looked up in one page at a time.
        QmlPageHarness harness;
        auto *card = qobject_cast<QQuickItem *>(harness.loadPage(QUrl(QString::fromLatin1(d.page))));
        ASSERT_TRUE(card);
        const QColor cardColour = card->property("color").value<QColor>();
        for (const QString &name : d.fields) {
            SCOPED_TRACE(name.toStdString());
            auto *input = harness.findAs<QQuickItem>(name + QStringLiteral("Input"));
            ASSERT_TRUE(input);
            auto *box = input->property("background").value<QQuickItem *>();
            ASSERT_TRUE(box);
            // The border is a grouped QML property, so it is read as an object that has a width
            // and a colour of its own.
            QObject *border = box->property("border").value<QObject *>();
            ASSERT_TRUE(border);
            // A border of width 0 is not drawn, so its colour would say nothing about what is
            // seen; the fill forms the edge then.
            const QColor edge = border->property("width").toDouble() > 0 ? border->property("color").value<QColor>()
                                                                          : box->property("color").value<QColor>();
            // The ratio depends on the two colours alone. A field filled like its card and without
            // a border gives 1 and fails.
            EXPECT_GE(ThemeState::contrastRatio(edge, cardColour), 3.0)
                << edge.name().toStdString() << " on " << cardColour.name().toStdString();
        }
    }
    // The theme is shared by the whole process, so later tests get the system mode back.
    ThemeState::instance().setMode(ThemeState::Mode::System);
}

} // namespace
