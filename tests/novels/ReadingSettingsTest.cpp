// Reading settings: the number wheel's values, the number texts, and the
// writes of the whole display row after every change (and none on dismissal).

#include "NovelTestKit.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ReadingSettings.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;

// The table pins how the wheel's rows follow from its range. From 0.8 to 3 with one decimal there
// are 22 steps of 0.1, hence 23 rows, and 1.2 is row 4 after 0.8, 0.9, 1.0 and 1.1. A current
// value that matches no row, such as 20.5 among whole numbers, selects row 0.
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
        // This compares doubles exactly, so the last row has to be 3.0 itself and not a sum of 0.1
        // steps that ends close to it.
        EXPECT_EQ(values.last(), c.last) << c.max;
        EXPECT_EQ(numberWheelIndex(values, c.current), c.index) << c.max;
    }
    ReadingSettingsController settings;
    // The page gets the rows as texts with a fixed number of decimals: "3.0" when one is asked
    // for, "10" when none is.
    const QVariantList texts = settings.wheelValues(0.8, 3, 1);
    EXPECT_EQ(texts.first().toString(), QStringLiteral("0.8"));
    EXPECT_EQ(texts.last().toString(), QStringLiteral("3.0"));
    EXPECT_EQ(settings.wheelValues(0, 10, 0).last().toString(), QStringLiteral("10"));
}

// A whole number keeps one decimal, and other values show the digits needed to tell the double
// apart. That is why 0.1 + 0.2 appears with its binary rounding error instead of as 0.3.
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
    // The shared settings start out equal to the row. Since a change writes the whole row from
    // them, stale values in memory would otherwise overwrite columns that the test never touches.
    defaultDisplayConfig() = db.loadDisplayConfig();
    ReadingSettingsController settings;
    // Reads the columns by plain SQL, so that the checks depend neither on the shared settings nor
    // on the loading code they are compared with.
    auto storedMargin = [&] {
        QSqlQuery q(db.connection());
        // EXPECT is used because ASSERT returns without a value, which a lambda that returns a
        // pair does not allow.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT marginLeft, extConfig FROM display_config WHERE _id = 1")) && q.next());
        return std::make_pair(q.value(0).toDouble(), q.value(1).toString());
    };
    // Changes the row without the controller knowing, so that row and memory differ. Whether a
    // later choice wrote anything then shows in the row alone.
    auto setStoredMargin = [&](double v) {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("UPDATE display_config SET marginLeft = ? WHERE _id = 1"));
        q.addBindValue(v);
        // A failure here leaves only the lambda; the test itself runs on.
        ASSERT_TRUE(q.exec());
    };

    // The whole number 25 arrives as an int and is kept as a double, so the row's text reads
    // "25.0dp".
    settings.choose(QStringLiteral("marginLeft"), 25);
    EXPECT_EQ(defaultDisplayConfig().marginLeft, 25.0);
    EXPECT_EQ(settings.trailingText(QStringLiteral("marginLeft")), QStringLiteral("25.0dp"));
    EXPECT_EQ(storedMargin().first, 25.0);

    // A dismissal writes nothing; the same value chosen again still writes.
    setStoredMargin(99);
    // An invalid QVariant stands for a dismissed dialog. The row has to stay at 99 and the memory
    // at 25.
    settings.choose(QStringLiteral("marginLeft"), QVariant());
    EXPECT_EQ(storedMargin().first, 99.0);
    EXPECT_EQ(defaultDisplayConfig().marginLeft, 25.0);
    // Memory already holds 25 here. A shortcut that skipped equal values would leave the 99 in the
    // row.
    settings.choose(QStringLiteral("marginLeft"), 25);
    EXPECT_EQ(storedMargin().first, 25.0);

    // extConfig follows the three flags.
    settings.choose(QStringLiteral("direction"), 2);
    settings.choose(QStringLiteral("animPage"), false);
    settings.choose(QStringLiteral("paragraphSpace"), true);
    // Read once after all three choices, so the text also shows that a later flag did not put an
    // earlier one back to its default.
    const QString ext = storedMargin().second;
    EXPECT_TRUE(ext.contains(QStringLiteral("\"direction\":2"))) << ext.toStdString();
    EXPECT_TRUE(ext.contains(QStringLiteral("\"animPage\":false"))) << ext.toStdString();
    EXPECT_TRUE(ext.contains(QStringLiteral("\"paragraphSpace\":true"))) << ext.toStdString();
    EXPECT_EQ(settings.trailingText(QStringLiteral("direction")), QStringLiteral("横屏"));

    settings.choose(QStringLiteral("isTitleBold"), false);
    settings.choose(QStringLiteral("fontPath"), QStringLiteral("HarmonyOS_Sans"));
    // A fresh load proves that the values went through the database: the bool false comes back as
    // the integer 0, the font key as the same text.
    const DisplayConfig reread = db.loadDisplayConfig();
    EXPECT_EQ(reread.isTitleBold, 0);
    EXPECT_EQ(reread.fontPath, QStringLiteral("HarmonyOS_Sans"));
    EXPECT_EQ(settings.trailingText(QStringLiteral("fontPath")), QStringLiteral("HarmonyOS_Sans"));
    // The settings are shared by the whole process, so they are put back before another test reads
    // them.
    resetDisplayConfigForTests();
}

#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "frame/theme/ThemeState.h"
#include <QQuickWindow>
#include <QQuickItem>
#include <QTest>

using yj::test::clickItem;

TEST(ReadingSettingsTest, FontKeysDrawInTheirInstalledFamilies)
{
    ReadingSettingsController settings;
    // The family for an empty key serves as the yardstick for the fallback, which keeps the test
    // independent of the default font's name.
    const QString fallback = settings.fontFamily(QString());
    const QVariantList rows = settings.fontChoices();
    // This has to stop the test on failure, because the next lines index row 3.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[3].toMap().value("name").toString(), QStringLiteral("方正楷体简体"));
    EXPECT_EQ(rows[3].toMap().value("key").toString(), QStringLiteral("fz_kai"));
    // The Debian fonts that the install script adds; keys without one fall back.
    EXPECT_EQ(settings.fontFamily(QStringLiteral("fz_song")), QStringLiteral("AR PL UMing CN"));
    // These checks need the fonts to be installed on the machine that runs the test; without them
    // the keys would resolve to the fallback.
    EXPECT_EQ(settings.fontFamily(QStringLiteral("fz_kai")), QStringLiteral("AR PL UKai CN"));
    EXPECT_EQ(settings.fontFamily(QStringLiteral("handwrite")), QStringLiteral("LXGW WenKai"));
    EXPECT_EQ(settings.fontFamily(QStringLiteral("Hanzi-Pinyin")), fallback);
    EXPECT_EQ(settings.fontFamily(QStringLiteral("no-such-font")), fallback);
}

// Runs the wheel, the colour picker and the font chooser on the real page, once per look. Each
// choice is made through the window and then looked up in the database, and for the wheel and the
// colours in the shared settings too. Both passes expect the same starting values, so the end of
// the loop restores what the pass changed.
TEST(ReadingSettingsTest, DialogsWriteTheirChoiceAndScreenshots)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    defaultDisplayConfig() = NovelDatabase::instance().loadDisplayConfig();
    struct Look {
        const char *name;
        QSize size;
        bool dark;
    };
    const Look looks[] = {{"reading-settings-phone", {390, 844}, false}, {"reading-settings-tablet-dark", {820, 1180}, true}};
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        // Set before the page is loaded, so that the first screenshot already has the look's
        // theme.
        ThemeState::instance().setMode(look.dark ? ThemeState::Mode::Dark : ThemeState::Mode::Light);
        test::QmlPageHarness harness;
        QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReadingSettingsPage.qml")), {}, look.size);
        ASSERT_NE(page, nullptr);
        // Key presses and clicks are sent to the window and not to an item, so they take the same
        // path as real input.
        QQuickWindow *window = qobject_cast<QQuickItem *>(page)->window();
        const QString name = QString::fromLatin1(look.name);
        harness.screenshot(name);
        QObject *list = harness.find(QStringLiteral("readingSettingsList"));
        ASSERT_NE(list, nullptr);

        // The wheel opens centred on the stored "1.2"; turned three rows on
        // (its keys), 确定 stores 1.5.
        ASSERT_DOUBLE_EQ(NovelDatabase::instance().loadDisplayConfig().lineSpace, 1.2);
        // The arguments are the field, the minimum, the maximum and the decimals. QML functions
        // with untyped parameters take QVariant, so each argument has to be wrapped as one for the
        // call to be found.
        QMetaObject::invokeMethod(list, "openWheel", Q_ARG(QVariant, QStringLiteral("lineSpace")), Q_ARG(QVariant, 0.8),
                                  Q_ARG(QVariant, 3), Q_ARG(QVariant, 1));
        QObject *wheel = harness.find(QStringLiteral("numberWheel"));
        ASSERT_NE(wheel, nullptr);
        // 1.2 is row 4 of the range that starts at 0.8.
        ASSERT_TRUE(test::spinUntil([&] { return wheel->property("currentIndex").toInt() == 4; }));
        // "opened" turns true only when the opening transition has ended; the screenshot and the
        // input need the dialog in its final place.
        ASSERT_TRUE(test::spinUntil([&] { return harness.find(QStringLiteral("numberWheelDialog"))->property("opened").toBool(); }));
        harness.screenshot(name + QStringLiteral("-wheel"));
        // Key events go to the item with active focus, so without this the Down keys might not
        // reach the wheel.
        QMetaObject::invokeMethod(wheel, "forceActiveFocus");
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        // Three rows on from 4 is row 7, which is 0.8 + 0.7 = 1.5. The wait lets the wheel arrive
        // there before the confirm button is clicked.
        ASSERT_TRUE(test::spinUntil([&] { return wheel->property("currentIndex").toInt() == 7; }));
        clickItem(window, harness.find(QStringLiteral("numberWheelConfirm")));
        EXPECT_DOUBLE_EQ(NovelDatabase::instance().loadDisplayConfig().lineSpace, 1.5);
        EXPECT_DOUBLE_EQ(defaultDisplayConfig().lineSpace, 1.5);

        // The colour picker starts at the field's colour; 确定 stores the picked one.
        QObject *picker = harness.find(QStringLiteral("colorPickerDialog"));
        ASSERT_NE(picker, nullptr);
        QMetaObject::invokeMethod(list, "openColour", Q_ARG(QVariant, QStringLiteral("backgroundColor")));
        ASSERT_TRUE(test::spinUntil([&] { return picker->property("opened").toBool(); }));
        // The default background is 4294309365, or 0xFFF5F5F5, so red is 0xF5. The tolerance of 1
        // allows for rounding when the colour is split into hue, saturation and value and put
        // together again.
        EXPECT_NEAR(picker->property("picked").value<QColor>().red(), 0xF5, 1);
        picker->setProperty("hue", 0.33);
        picker->setProperty("saturation", 0.5);
        picker->setProperty("value", 0.6);
        harness.screenshot(name + QStringLiteral("-colour"));
        // The expected colour is read from the picker instead of being worked out here, so its
        // rounding cannot upset the comparison.
        const QRgb picked = picker->property("picked").value<QColor>().rgba();
        clickItem(window, harness.find(QStringLiteral("colorPickerConfirm")));
        // Both sides are cut to 32 bits, so only the ARGB value counts and not the width or sign
        // of the field that holds it.
        EXPECT_EQ(quint32(defaultDisplayConfig().backgroundColor), quint32(picked));
        EXPECT_EQ(quint32(NovelDatabase::instance().loadDisplayConfig().backgroundColor), quint32(picked));

        // Tapping outside a dialog writes nothing, though a colour other than
        // the stored black was picked.
        QMetaObject::invokeMethod(list, "openColour", Q_ARG(QVariant, QStringLiteral("textColor")));
        ASSERT_TRUE(test::spinUntil([&] { return picker->property("opened").toBool(); }));
        picker->setProperty("hue", 0.8);
        picker->setProperty("saturation", 0.7);
        picker->setProperty("value", 0.9);
        // Makes sure that black was really left. With black still picked, the checks below would
        // pass even if the dismissal wrote the colour.
        ASSERT_NE(picker->property("picked").value<QColor>().rgba(), 0xFF000000u);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        // "visible" turns false only after the closing transition, so the dialog is entirely gone
        // before the row is read.
        ASSERT_TRUE(test::spinUntil([&] { return !picker->property("visible").toBool(); }));
        EXPECT_EQ(NovelDatabase::instance().loadDisplayConfig().textColor, 0xFF000000LL);
        EXPECT_EQ(quint32(defaultDisplayConfig().textColor), 0xFF000000u);

        // The font chooser: every row in its own font, the current one checked.
        QMetaObject::invokeMethod(list, "openFonts");
        QObject *fonts = harness.find(QStringLiteral("fontChooserDialog"));
        ASSERT_TRUE(test::spinUntil([&] { return fonts->property("opened").toBool(); }));
        harness.screenshot(name + QStringLiteral("-fonts"));
        // Row 3 is the entry with the key fz_kai, as the order of fontChoices gives it.
        clickItem(window, harness.find(QStringLiteral("fontChooserDialogRow3")));
        EXPECT_EQ(NovelDatabase::instance().loadDisplayConfig().fontPath, QStringLiteral("fz_kai"));
        resetDisplayConfigForTests();
        defaultDisplayConfig() = NovelDatabase::instance().loadDisplayConfig();
        QSqlQuery reset(NovelDatabase::instance().connection());
        // Restores the three columns that this pass changed. The text colour needs no reset
        // because its dialog was dismissed. 4294309365 is 0xFFF5F5F5, the background that the next
        // pass expects to find.
        reset.exec(QStringLiteral("UPDATE display_config SET backgroundColor = 4294309365, fontPath = NULL, lineSpace = 1.2 WHERE _id = 1"));
        // Loaded again after the update, so that the shared settings and the row agree when the
        // next look begins.
        defaultDisplayConfig() = NovelDatabase::instance().loadDisplayConfig();
    }
    // The theme mode outlives the test, so it goes back to following the system.
    ThemeState::instance().setMode(ThemeState::Mode::System);
    resetDisplayConfigForTests();
}

// A colour swatch shows on its row in both themes: one close to the row's
// own colour (the default black text on a dark row, the near-white page on
// a light one) gets a ring that stands out from the row; another keeps the
// quiet border. The swatch keeps the user's colour.
TEST(ReadingSettingsTest, SwatchCloseToItsRowGetsAVisibleRing)
{
    test::NovelFixture fixture;
    defaultDisplayConfig() = NovelDatabase::instance().loadDisplayConfig();
    const struct {
        bool dark;
        const char *field;
        bool ringed;
    } cases[] = {
        {true, "textColor", true},        {true, "titleColor", true},  {true, "backgroundColor", false},
        {false, "textColor", false},      {false, "backgroundColor", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.dark ? " dark" : " light"));
        ThemeState::instance().setMode(c.dark ? ThemeState::Mode::Dark : ThemeState::Mode::Light);
        // Each case loads its own page after the theme is set, so no colours are carried over from
        // the case before.
        test::QmlPageHarness harness;
        ASSERT_NE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReadingSettingsPage.qml"))), nullptr);
        auto *swatch = harness.findAs<QQuickItem>(QStringLiteral("swatch_") + QLatin1String(c.field));
        ASSERT_NE(swatch, nullptr);
        const QColor fill = swatch->property("color").value<QColor>();
        // The swatch's parent is taken as the row behind it; placing another item between them
        // would change what this test measures.
        const QColor row = swatch->parentItem()->property("color").value<QColor>();
        // A Rectangle's border is an object of its own, with its own colour and width, and is
        // therefore read in two steps.
        QObject *border = swatch->property("border").value<QObject *>();
        ASSERT_NE(border, nullptr);
        const QColor ring = border->property("color").value<QColor>();
        const double width = border->property("width").toDouble();
        if (c.ringed) {
            // Checks the premise first: the fill really is hard to tell from the row. If a theme
            // change made the two distinct, the case would fail here instead of passing for no
            // reason.
            EXPECT_LT(ThemeState::contrastRatio(fill, row), 3.0);
            EXPECT_GE(ThemeState::contrastRatio(ring, row), 3.0) << ring.name().toStdString();
            EXPECT_GE(width, 2.0);
        } else {
            EXPECT_GE(ThemeState::contrastRatio(fill, row), 3.0);
            // A fill that stands out by itself keeps the one-pixel border; the ringed cases need
            // at least two pixels.
            EXPECT_EQ(width, 1.0);
        }
    }
    ThemeState::instance().setMode(ThemeState::Mode::System);
    resetDisplayConfigForTests();
}
