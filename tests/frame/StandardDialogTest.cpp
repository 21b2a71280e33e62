#include "fake/LoopbackFake.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "support/AsyncTest.h"
#include "support/QmlPageHarness.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>

using namespace yj::test;

namespace {

// Button labels, the title and the message of a dialog may carry names from
// outside (line names, source names): markup in them shows as typed and never
// makes the page fetch anything.
TEST(StandardDialog, MarkupInEveryTextShowsLiterallyAndFetchesNothing)
{
    LoopbackFake fake;
    fake.route("/x", FakeResponse::text("image"));
    fake.route("/control", FakeResponse::text("image"));
    const QString markup = QStringLiteral("<img src=%1>").arg(fake.url("/x"));
    const QString boldMarkup = QStringLiteral("<b>线路</b><img src=%1>").arg(fake.url("/x"));

    QmlPageHarness harness;
    QVariantMap args{{"title", boldMarkup}, {"message", markup}, {"buttons", QStringList{markup, boldMarkup}}};
    auto *dialog = qobject_cast<QQuickItem *>(
        harness.loadPage(QUrl("qrc:/Yunjian/Frame/views/StandardDialog.qml"), {{"routeArgs", args}}));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(harness.waitFor("dialogButtonLabel1"));

    // A rich-text label in the same window does fetch its image: it shows
    // that the page would have reached the fake had any label been rich text.
    QQmlComponent control(&harness.engine());
    control.setData(QStringLiteral("import QtQuick\nText { textFormat: Text.RichText; text: '<img src=%1>' }")
                        .arg(fake.url("/control"))
                        .toUtf8(),
                    QUrl());
    auto *controlItem = qobject_cast<QQuickItem *>(control.create());
    ASSERT_NE(controlItem, nullptr) << control.errorString().toStdString();
    controlItem->setParentItem(harness.window()->contentItem());
    controlItem->setParent(harness.window()->contentItem());
    harness.window()->grabWindow();
    ASSERT_TRUE(spinUntil([&] { return !fake.requestsTo("/control").isEmpty(); }));
    harness.window()->grabWindow();
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(fake.requestsTo("/x").isEmpty());

    for (const auto &[name, expected] : {std::pair{"dialogButtonLabel0", markup}, {"dialogButtonLabel1", boldMarkup},
                                         {"dialogMessage", markup}}) {
        QObject *label = harness.find(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->property("text").toString(), expected) << name;
        EXPECT_EQ(label->property("textFormat").toInt(), Qt::PlainText) << name;
    }
    // The button's visible label is the plain-text one, not the style's own.
    QObject *button = harness.find("dialogButton0");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("contentItem").value<QObject *>(), harness.find("dialogButtonLabel0"));
}

// A dialog route stands in the middle of the window, not where a side
// panel slides in from (the right edge).
TEST(StandardDialog, DialogRouteStandsCentredInTheWindow)
{
    QmlPageHarness harness;
    ASSERT_NE(harness.loadPage(QUrl("qrc:/Yunjian/Frame/UnderDevelopmentPage.qml"), {{"featureName", "对话框"}}), nullptr);
    ASSERT_NE(harness.addOverlayRoutes(), nullptr);
    auto &dialogs = yj::DialogService::instance();
    auto answer = dialogs.ask(QStringLiteral("删除本地源"), QStringLiteral("确定要删除吗？"),
                              {QStringLiteral("取消"), QStringLiteral("删除")}, true,
                              {yj::DialogService::PlainButton, yj::DialogService::DangerButton});
    ASSERT_TRUE(harness.waitFor("standardDialog"));
    auto *dialog = qobject_cast<QQuickItem *>(harness.find("standardDialog"));
    ASSERT_NE(dialog, nullptr);
    harness.window()->grabWindow();
    const qreal windowCentre = harness.window()->width() / 2.0;
    ASSERT_TRUE(spinUntil([&] {
        const QPointF topLeft = dialog->mapToScene(QPointF(0, 0));
        return dialog->width() > 0 && qAbs(topLeft.x() + dialog->width() / 2 - windowCentre) < 2;
    })) << "dialog at x " << dialog->mapToScene(QPointF(0, 0)).x() << ", width " << dialog->width();
    dialogs.answer(dialogs.history().last().id, QStringLiteral("取消"));
    EXPECT_EQ(await(std::move(answer)), QStringLiteral("取消"));
    yj::Navigator::instance().reset();
}

} // namespace
