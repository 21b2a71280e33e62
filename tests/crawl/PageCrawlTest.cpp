// Every page, dialog and sheet of the catalogue, opened over the demo's
// content in the light and the dark theme, and every control on it pressed
// once, the way a person would: a press and release at its centre when it is
// visible, enabled and the first thing a press there reaches. A control that
// opens a menu or a dialog gets its own controls pressed too, one per fresh
// opening. When a press leaves the page (another page, the page closed) the
// page opens again and the crawl goes on with the next control. A QML error
// anywhere (the test kit's watch) fails the entry, and so does a crash or a
// leak. Each page as it opens, and each menu, dialog or sheet that a press
// opens above it, must be legible in the dark theme: every text, placeholder
// and icon glyph on it in contrast enough with what lies beneath
// (ContrastCheck), in both themes; a failure lists every item of that page or
// popup that is not. The light theme keeps a few colours the product's
// design fixes although they read below the ratios: those pairs are named in
// a table and pass. A module's entries are crawled in shares of a few per
// process, each share in both themes, so that ctest spreads them over its jobs.

#include "ContrastCheck.h"
#include "LeakCheckPause.h"
#include "PageCatalogue.h"
#include "QmlPageHarness.h"
#include "ScreenItems.h"
#include "frame/routes/AppRoutes.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QMap>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <QQuickWindow>

using namespace yj;
using namespace yj::test;

namespace {

// The entries of one module in one theme, or a share of them for a large
// module: one process starts the application once for them.
struct CrawlCase {
    QString module;
    int share = 0;
    bool dark = false;
    QList<PageEntry> entries;
};

void PrintTo(const CrawlCase &c, std::ostream *os)
{
    QStringList names;
    for (const PageEntry &e : c.entries)
        names << e.name;
    *os << names.join(QStringLiteral(", ")).toStdString();
}

// The light theme's colours that its design fixes for these items and that
// read below the ratios: each a foreground on a background it is drawn on.
struct DesignedPair {
    QColor foreground;
    // The backgrounds: a light surface (a page, a card, a chip, a tint of
    // the accent) or a colour on the gradient from `from` to `to`.
    bool onLightSurface = false;
    QColor from;
    QColor to;
    const char *why;
};

const DesignedPair designedPairs[] = {
    {QColor("#3D8BFF"), true, {}, {}, "the accent as text and icon, fixed for the light theme"},
    {QColor("#FFFFFF"), false, QColor("#3D8BFF"), QColor("#6DB9FF"),
     "white text on the accent and on its gradient to #6DB9FF, fixed for the current item and the main buttons"},
    // On its own faint tint over the novel pages' background.
    {QColor("#FF6B35"), false, QColor("#F2F3F7"), QColor("#FF6B35"), "the rank link's site colour (起点)"},
    {QColor("#AB47BC"), false, QColor("#F2F3F7"), QColor("#AB47BC"), "the rank link's site colour (飞卢)"},
    {QColor("#29B6F6"), false, QColor("#F2F3F7"), QColor("#29B6F6"), "the rank link's site colour (纵横)"},
};

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// The background lies on the gradient from `from` to `to` (read anywhere on it).
bool onGradient(const QColor &bg, const QColor &from, const QColor &to)
{
    for (int step = 0; step <= 100; ++step) {
        const double t = step / 100.0;
        const QColor at = QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                           float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                           float(from.blueF() + (to.blueF() - from.blueF()) * t));
        if (near(bg, at))
            return true;
    }
    return false;
}

// A light surface: a page, card or chip colour or a pale tint, far lighter
// than any fill a text is set on.
bool lightSurface(const QColor &bg) { return ContrastCheck::contrast(bg, Qt::white) < 1.25; }

const DesignedPair *designed(const ContrastFinding &f)
{
    for (const DesignedPair &p : designedPairs) {
        if (!near(f.foreground, p.foreground))
            continue;
        if (p.onLightSurface ? lightSurface(f.background) : onGradient(f.background, p.from, p.to))
            return &p;
    }
    return nullptr;
}

// Entries per process: a few, so that ctest spreads a large module over its
// jobs and no process runs for long.
constexpr int EntriesPerShare = 6;

class PageCrawlTest : public ::testing::TestWithParam<CrawlCase> {
protected:
    void SetUp() override { ASSERT_EQ(world.start().toStdString(), std::string()); }

    void open()
    {
        QString error;
        shown = world.open(entry, &error);
        ASSERT_TRUE(shown.root) << error.toStdString();
        fresh = true;
    }

    void press(QQuickItem *control)
    {
        world.tap(control);
        fresh = false;
        world.settle();
    }

    // Every text and icon under the roots legible, in either theme; in the
    // light theme but for the pairs its design fixes (listed, not failed).
    void checkContrast(const QList<QQuickItem *> &roots, const QString &what)
    {
        ContrastCheck check;
        QList<ContrastFinding> bad = check.check(roots);
        if (!world.dark()) {
            QList<ContrastFinding> kept;
            for (const ContrastFinding &f : bad) {
                if (const DesignedPair *p = designed(f))
                    std::printf("as designed (%s): %s\n", p->why, qPrintable(ContrastCheck::describe({f})));
                else
                    kept << f;
            }
            bad = kept;
        }
        EXPECT_TRUE(bad.isEmpty()) << qPrintable(what) << " in the " << (world.dark() ? "dark" : "light")
                                   << " theme, hard to read:\n" << qPrintable(ContrastCheck::describe(bad));
        for (const QString &line : check.skipped())
            std::printf("contrast not measured: %s\n", qPrintable(line));
    }

    // The controls of what the press on the page's control `index` opened
    // above the page (a menu, a dialog), each pressed after opening it anew.
    void crawlOpened(int index)
    {
        for (int j = 0;; ++j) {
            if (j > 0) {
                open();
                if (HasFatalFailure())
                    return;
                const QList<QQuickItem *> controls = world.controlsUnder({shown.root});
                if (index >= controls.size() || !world.reaches(controls[index]))
                    return;
                const QSet<QQuickItem *> before = world.overlaysShown();
                press(controls[index]);
                opened = (world.overlaysShown() - before).values();
            }
            const QList<QQuickItem *> inside = world.controlsUnder(opened);
            if (j >= inside.size())
                return;
            if (world.reaches(inside[j]))
                press(inside[j]);
        }
    }

    // Every control of the entry, each pressed once on the entry as it shows.
    void crawl()
    {
        // A menu's item images leave their textures to no window (see
        // LeakCheckPause.h), and so does a page the catalogue names: those
        // are crawled outside the check. A named page is left out from its
        // opening on, since it makes its picture as it opens.
        std::optional<LeakCheckPause> qtTextures;
        if (PageCatalogue::leavesTextures(entry.name))
            qtTextures.emplace();
        open();
        if (HasFatalFailure())
            return;
        world.harness().screenshot(QStringLiteral("crawl-%1-%2").arg(entry.id(), world.dark() ? "dark" : "light"));
        checkContrast({shown.root}, entry.name);
        if (!qtTextures && world.declaresMenu(shown))
            qtTextures.emplace();
        int presses = 0;
        for (int i = 0;; ++i) {
            if (!world.isShowing(shown)) {
                open();
                if (HasFatalFailure())
                    return;
            }
            QList<QQuickItem *> controls = world.controlsUnder({shown.root});
            if (i >= controls.size())
                break;
            if (!world.reaches(controls[i]) && !fresh) {
                // Something an earlier press left open lies over it.
                open();
                if (HasFatalFailure())
                    return;
                controls = world.controlsUnder({shown.root});
                if (i >= controls.size())
                    break;
            }
            if (!world.reaches(controls[i]))
                continue; // under something of the page itself (a notice over it)
            const QSet<QQuickItem *> before = world.overlaysShown();
            const QString pressed = describeItem(controls[i]); // the press may take it away
            press(controls[i]);
            ++presses;
            opened = (world.overlaysShown() - before).values();
            if (!opened.isEmpty()) {
                checkContrast(opened, QStringLiteral("what %1 opened on %2").arg(pressed, entry.name));
                crawlOpened(i);
                if (HasFatalFailure())
                    return;
            }
        }
        std::printf("crawled %s: %d controls pressed\n", qPrintable(entry.file), presses);
    }

    PageWorld world{GetParam().dark};
    PageEntry entry;
    PageWorld::Opened shown;
    QList<QQuickItem *> opened;
    bool fresh = false;
};

TEST_P(PageCrawlTest, PressesEveryControl)
{
    // A share with a page that leaves its picture's texture to Qt runs
    // outside the leak check to its end: the texture can be made by a frame
    // drawn after that page's crawl, as late as the teardown.
    for (const PageEntry &e : GetParam().entries)
        if (PageCatalogue::leavesTextures(e.name)) {
            static LeakCheckPause *const untilExit = new LeakCheckPause;
            (void)untilExit;
            break;
        }
    for (const PageEntry &e : GetParam().entries) {
        if (const QString why = PageCatalogue::notCrawled(e.name); !why.isEmpty()) {
            std::printf("not crawled %s: %s\n", qPrintable(e.file), qPrintable(why));
            continue;
        }
        SCOPED_TRACE(e.file.toStdString());
        entry = e;
        crawl();
        if (HasFatalFailure())
            return;
    }
}

std::vector<CrawlCase> allCases()
{
    QMap<QString, QList<PageEntry>> byModule;
    for (const PageEntry &e : PageCatalogue::entries())
        byModule[e.module] << e;
    std::vector<CrawlCase> cases;
    for (auto it = byModule.cbegin(); it != byModule.cend(); ++it) {
        const QList<PageEntry> &all = it.value();
        const int shares = int((all.size() + EntriesPerShare - 1) / EntriesPerShare);
        for (const bool dark : {false, true})
            for (int share = 0; share < shares; ++share) {
                CrawlCase c{it.key(), share, dark, {}};
                for (int i = share; i < all.size(); i += shares)
                    c.entries << all[i];
                cases.push_back(c);
            }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PageCrawlTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<CrawlCase> &info) {
                             return QStringLiteral("%1_%2_%3")
                                 .arg(info.param.module)
                                 .arg(info.param.share + 1)
                                 .arg(info.param.dark ? "dark" : "light")
                                 .toStdString();
                         });

// The catalogue holds every routed page and every file its fixtures name, so
// that neither a new route nor a renamed page slips past the crawl.
TEST(PageCatalogueTest, HoldsEveryRouteAndEveryFixture)
{
    const QList<PageEntry> entries = PageCatalogue::entries();
    QSet<QString> files;
    QSet<QString> names;
    for (const PageEntry &e : entries) {
        files.insert(e.file);
        names.insert(e.name);
    }
    for (const RouteDefinition &r : AppRoutes::table())
        EXPECT_TRUE(files.contains(r.page.toString())) << r.name.toStdString() << " " << r.page.toString().toStdString();
    for (const QString &name : PageCatalogue::fixtureNames())
        EXPECT_TRUE(names.contains(name)) << "a fixture names " << name.toStdString() << ", which no module holds";
    EXPECT_TRUE(names.contains(QStringLiteral("BookSourceManagerPage")));
    EXPECT_TRUE(names.contains(QStringLiteral("CastDeviceSheet")));
    EXPECT_FALSE(names.contains(QStringLiteral("RoutePage")));
}

} // namespace
