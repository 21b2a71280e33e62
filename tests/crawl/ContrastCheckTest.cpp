// The contrast check of the crawl on a small window of known colours: a
// failing pair is reported and a passing one is not, a translucent layer is
// composed over what lies beneath it, large text and icons need 3:1, an open
// popup is checked over its own background, and a text over a picture or of
// colour emoji only is left out and said so, and a letter's shadow gives way
// to the letter.

#include "AsyncTest.h"
#include "ContrastCheck.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

using namespace yj::test;

namespace {

// The object names are the keys by which the test looks up findings, so renaming an item here
// means changing the table of cases too. The items lie at fixed places so that each has a known
// background; moving one can change what it is measured against.
const char *const Fixture = R"(
import QtQuick
import QtQuick.Controls

Window {
    width: 300; height: 400; visible: true; color: "#FFFFFF"
    Rectangle {
        width: 300; height: 100; color: "#111111"
        Text { objectName: "greyOnBlack"; x: 0; text: "灰字"; color: "#333333"; font.pixelSize: 14 }
        Text { objectName: "whiteOnBlack"; x: 100; text: "白字"; color: "#FFFFFF"; font.pixelSize: 14 }
        // 50 % of the window's white over near-black: still far from white.
        Text { objectName: "halfWhite"; x: 200; text: "半白"; color: "#FFFFFF"; opacity: 0.5; font.pixelSize: 14 }
        // A letter's shadow under the letter itself.
        Text { objectName: "shadow"; x: 250; y: 2; text: "影"; color: "#222222"; font.pixelSize: 14 }
        Text { objectName: "letter"; x: 249; y: 1; text: "影"; color: "#FFFFFF"; font.pixelSize: 14 }
    }
    // Half black over the white window: #808080 beneath.
    Rectangle {
        y: 100; width: 300; height: 100; color: "#80000000"
        Text { objectName: "bodyOnGrey"; text: "正文"; color: "#FFFFFF"; font.pixelSize: 14 }
        Text { objectName: "largeOnGrey"; x: 100; text: "标题"; color: "#FFFFFF"; font.pixelSize: 24 }
        Text { objectName: "boldOnGrey"; x: 200; text: "粗体"; color: "#FFFFFF"; font.pixelSize: 19; font.bold: true }
    }
    Item {
        y: 200; width: 300; height: 100
        // #777777 on white is 4.48:1: enough for an icon, not for text.
        Text { objectName: "iconGlyph"; text: "✕"; color: "#777777"; font.pixelSize: 14 }
        Text { objectName: "textSameColour"; x: 60; text: "关闭"; color: "#777777"; font.pixelSize: 14 }
        Text { objectName: "faintIcon"; x: 120; text: "⋮"; color: "#AAAAAA"; font.pixelSize: 14 }
        Text { objectName: "disabledText"; x: 180; text: "停用"; color: "#EEEEEE"; enabled: false }
        Text { objectName: "watermark"; x: 210; text: "水印"; color: "#F4F4F4"; Accessible.ignored: true }
        Canvas { objectName: "lineIcon"; x: 240; width: 20; height: 20; property color color: "#BBBBBB" }
        // White on white, yet drawn in the emoji's own colours.
        Text { objectName: "emoji"; x: 270; text: "🎁"; color: "#FFFFFF" }
    }
    Canvas {
        y: 300; width: 150; height: 100
        Text { objectName: "overPicture"; text: "图上"; color: "#FFFFFF" }
    }
    Popup {
        objectName: "popup"
        x: 150; y: 300; width: 150; height: 100
        visible: true
        enter: Transition {}
        background: Rectangle { color: "#222222" }
        contentItem: Item {
            Text { objectName: "darkInPopup"; text: "菜单"; color: "#2C2C2C"; font.pixelSize: 14 }
        }
    }
}
)";

// Loads the fixture into a real window for a test and waits until its popup is open.
class ContrastCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QQmlComponent component(&engine);
        component.setData(Fixture, QUrl(QStringLiteral("qrc:/ContrastFixture.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window);
        QObject *popup = window->findChild<QObject *>(QStringLiteral("popup"));
        ASSERT_TRUE(popup);
        // A popup made visible in QML need not have finished opening when create() returns.
        // Without this wait the check could run before the popup's text is in place.
        ASSERT_TRUE(spinUntil([popup] { return popup->property("opened").toBool(); }));
    }

    // The engine is declared before the window so that it is destroyed after it: members go in
    // reverse order, and QML objects must not outlive their engine.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(ContrastCheckTest, ReportsEveryPairBelowItsRatioAndNoOther)
{
    ContrastCheck check;
    // The window's content item is the single root given, and the text in the open popup is
    // expected to be found from it as well.
    const QList<ContrastFinding> found = check.check({window->contentItem()});
    // Findings with the same object name overwrite one another here, and those without a name
    // share the empty key. The count further down is therefore taken from the list, not from this
    // table.
    QHash<QString, ContrastFinding> byName;
    for (const ContrastFinding &f : found)
        byName.insert(f.item ? f.item->objectName() : QString(), f);

    // The rows pair items that differ in one respect. White on the grey layer is about 4:1, which
    // fails at 14 px but passes at 24 px, or at 19 px in bold. #777777 on white fails as a word
    // and passes as an icon. halfWhite blends to about #888888 on #111111, roughly 5.3:1, and
    // passes.
    const struct {
        const char *name;
        bool reported;
    } cases[] = {
        {"greyOnBlack", true},     {"whiteOnBlack", false}, {"halfWhite", false},
        {"bodyOnGrey", true},      {"largeOnGrey", false},  {"boldOnGrey", false},
        {"iconGlyph", false},      {"textSameColour", true}, {"faintIcon", true},
        {"disabledText", false},   {"overPicture", false},  {"darkInPopup", true},
        {"lineIcon", true},        {"emoji", false},        {"shadow", false},
        {"letter", false},         {"watermark", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(byName.contains(QLatin1String(c.name)), c.reported)
            << c.name << "\n" << ContrastCheck::describe(found).toStdString();
    // Six rows above are marked as reported, so this count also catches a finding on an item the
    // table does not name.
    EXPECT_EQ(found.size(), 6) << ContrastCheck::describe(found).toStdString();

    // The translucent layer is composed over the window's white.
    const ContrastFinding grey = byName.value(QStringLiteral("bodyOnGrey"));
    // Black at alpha 128 over white leaves 255 - 128 = 127, which the tolerance of 1 admits.
    EXPECT_NEAR(grey.background.red(), 128, 1);
    EXPECT_NEAR(grey.background.green(), 128, 1);
    // This is stricter than the colour checks: white on 127 grey gives about 4.00, while on 128 it
    // gives about 3.95 and would fall outside the tolerance.
    EXPECT_NEAR(grey.ratio, 4.0, 0.03);
    EXPECT_DOUBLE_EQ(grey.required, 4.5);
    // The glyph "⋮" counts as an icon and needs 3:1; #AAAAAA on white reaches only about 2.3:1.
    EXPECT_DOUBLE_EQ(byName.value(QStringLiteral("faintIcon")).required, 3.0);
    // The popup's text is measured on the popup's background.
    EXPECT_EQ(byName.value(QStringLiteral("darkInPopup")).background, QColor(QStringLiteral("#222222")));
    // A failure names the item, its text and both colours.
    const QString message = ContrastCheck::describe({byName.value(QStringLiteral("greyOnBlack"))});
    EXPECT_TRUE(message.contains(QStringLiteral("#greyOnBlack"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("灰字")));
    EXPECT_TRUE(message.contains(QStringLiteral("#333333 on #111111"))) << message.toStdString();

    // The text over the canvas and the colour emoji are left out, and said so.
    ASSERT_EQ(check.skipped().size(), 2) << check.skipped().join('\n').toStdString();
    // Skipped items are identified by their text, so a reader of the output can tell what was not
    // measured.
    EXPECT_TRUE(check.skipped().join('\n').contains(QStringLiteral("图上")));
    EXPECT_TRUE(check.skipped().join('\n').contains(QStringLiteral("🎁")));
    EXPECT_EQ(check.checked(), 14);
}

TEST(ContrastRatio, FollowsTheRelativeLuminanceFormula)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white on black
    // gives 1.05 / 0.05 = 21 and equal colours give 1.
    EXPECT_NEAR(ContrastCheck::contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastCheck::contrast(Qt::white, Qt::white), 1.0, 1e-9);
    // This grey lies just under the 4.5 needed for text, which is why the fixture uses it to tell
    // text from icons.
    EXPECT_NEAR(ContrastCheck::contrast(QColor("#777777"), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(ContrastCheck::contrast(QColor("#3D8BFF"), Qt::white), 3.31, 0.01);
    // The channel is 255 × (1 - 128/255) = 127, the same blend that lies beneath bodyOnGrey.
    EXPECT_EQ(ContrastCheck::over(QColor(0, 0, 0, 128), Qt::white).red(), 127);
}

} // namespace
