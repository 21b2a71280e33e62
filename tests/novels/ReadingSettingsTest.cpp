// Reading settings: the number wheel's values, the number texts, and the
// writes of the whole display row after every change (and none on dismissal).

#include "NovelTestKit.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ReadingSettings.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;

TEST(ReadingSettingsTest, NumberWheelOffersTheMaximumAndFindsTheCurrentValue)
{
    struct Case {
        double min, max;
        int decimals;
        double current;
        int count;
        double last;
        int index;
    };
    const Case cases[] = {
        {0, 10, 0, 4.0, 11, 10, 4},  // 4 equals 4.0
        {0, 200, 0, 20.5, 201, 200, 0}, // not a whole number: the first row
        {0.8, 3, 1, 1.2, 23, 3.0, 4},
        {0, 300, 0, 300, 301, 300, 300},
    };
    for (const Case &c : cases) {
        const QList<double> values = numberWheelValues(c.min, c.max, c.decimals);
        EXPECT_EQ(values.size(), c.count) << c.max;
        EXPECT_EQ(values.last(), c.last) << c.max;
        EXPECT_EQ(numberWheelIndex(values, c.current), c.index) << c.max;
    }
    ReadingSettingsController settings;
    const QVariantList texts = settings.wheelValues(0.8, 3, 1);
    EXPECT_EQ(texts.first().toString(), QStringLiteral("0.8"));
    EXPECT_EQ(texts.last().toString(), QStringLiteral("3.0"));
    EXPECT_EQ(settings.wheelValues(0, 10, 0).last().toString(), QStringLiteral("10"));
}

TEST(ReadingSettingsTest, NumberTexts)
{
    EXPECT_EQ(realText(20.0), QStringLiteral("20.0"));
    EXPECT_EQ(realText(1.2), QStringLiteral("1.2"));
    EXPECT_EQ(realText(3.0), QStringLiteral("3.0"));
    EXPECT_EQ(realText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
}

TEST(ReadingSettingsTest, EveryChangeWritesTheWholeRowAndDismissalNothing)
{
    test::NovelFixture fixture;
    auto &db = NovelDatabase::instance();
    defaultDisplayConfig() = db.loadDisplayConfig();
    ReadingSettingsController settings;
    auto storedMargin = [&] {
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT marginLeft, extConfig FROM display_config WHERE _id = 1")) && q.next());
        return std::make_pair(q.value(0).toDouble(), q.value(1).toString());
    };
    auto setStoredMargin = [&](double v) {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("UPDATE display_config SET marginLeft = ? WHERE _id = 1"));
        q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    };

    settings.choose(QStringLiteral("marginLeft"), 25);
    EXPECT_EQ(defaultDisplayConfig().marginLeft, 25.0);
    EXPECT_EQ(settings.trailingText(QStringLiteral("marginLeft")), QStringLiteral("25.0dp"));
    EXPECT_EQ(storedMargin().first, 25.0);

    // A dismissal writes nothing; the same value chosen again still writes.
    setStoredMargin(99);
    settings.choose(QStringLiteral("marginLeft"), QVariant());
    EXPECT_EQ(storedMargin().first, 99.0);
    EXPECT_EQ(defaultDisplayConfig().marginLeft, 25.0);
    settings.choose(QStringLiteral("marginLeft"), 25);
    EXPECT_EQ(storedMargin().first, 25.0);

    // extConfig follows the three flags.
    settings.choose(QStringLiteral("direction"), 2);
    settings.choose(QStringLiteral("animPage"), false);
    settings.choose(QStringLiteral("paragraphSpace"), true);
    const QString ext = storedMargin().second;
    EXPECT_TRUE(ext.contains(QStringLiteral("\"direction\":2"))) << ext.toStdString();
    EXPECT_TRUE(ext.contains(QStringLiteral("\"animPage\":false"))) << ext.toStdString();
    EXPECT_TRUE(ext.contains(QStringLiteral("\"paragraphSpace\":true"))) << ext.toStdString();
    EXPECT_EQ(settings.trailingText(QStringLiteral("direction")), QStringLiteral("横屏"));

    settings.choose(QStringLiteral("isTitleBold"), false);
    settings.choose(QStringLiteral("fontPath"), QStringLiteral("HarmonyOS_Sans"));
    const DisplayConfig reread = db.loadDisplayConfig();
    EXPECT_EQ(reread.isTitleBold, 0);
    EXPECT_EQ(reread.fontPath, QStringLiteral("HarmonyOS_Sans"));
    EXPECT_EQ(settings.trailingText(QStringLiteral("fontPath")), QStringLiteral("HarmonyOS_Sans"));
    resetDisplayConfigForTests();
}

#include "QmlPageHarness.h"
#include <QQuickItem>
#include <QTest>

TEST(ReadingSettingsTest, SettingsPageAndWheelScreenshots)
{
    test::NovelFixture fixture;
    defaultDisplayConfig() = NovelDatabase::instance().loadDisplayConfig();
    test::QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/ReadingSettingsPage.qml")), {}, {390, 844});
    ASSERT_NE(page, nullptr);
    harness.screenshot(QStringLiteral("reading-settings"));
    QObject *list = harness.find(QStringLiteral("readingSettingsList"));
    ASSERT_NE(list, nullptr);
    QMetaObject::invokeMethod(list, "openWheel", Q_ARG(QVariant, QStringLiteral("lineSpace")), Q_ARG(QVariant, 0.8),
                              Q_ARG(QVariant, 3), Q_ARG(QVariant, 1));
    QObject *wheel = harness.find(QStringLiteral("numberWheel"));
    ASSERT_NE(wheel, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(wheel->property("currentIndex").toInt(), 4, 5000); // "1.2"
    QTest::qWait(300); // the popup's opening transition (drawn frames only)
    harness.screenshot(QStringLiteral("reading-settings-wheel"));
    resetDisplayConfigForTests();
}
