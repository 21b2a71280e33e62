#pragma once

#include "catalogue/detail/EpisodeRange.h"
#include "platform/Controller.h"
#include "playback/detail/EpisodeButtonModel.h"

#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The detail panel below the player: whether the parse picker shows, how far
// the episode strip and the main list are scrolled, and the rebuilds of its
// line strip ("xianlu") and episode list ("xiangqing"). It asks the episode
// strip to scroll to the current episode once the panel is up
// (scrollRequested).
//
// It holds the prebuilt episode buttons (strip, grid and the grid's shown
// range, each a model whose rows fix name, episode index and the current
// marking when built), the ranges of 30 over the shown order, the reverse
// flag, the line chips, and runs the panel's picks, line switches and the
// all-episodes sheet.
class DetailPanelController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool parseListVisible READ parseListVisible WRITE setParseListVisible NOTIFY parseListVisibleChanged)
    Q_PROPERTY(bool stripScrolledFar READ stripScrolledFar NOTIFY stripScrolledFarChanged)
    Q_PROPERTY(bool backToTopVisible READ backToTopVisible WRITE setBackToTopVisible NOTIFY backToTopVisibleChanged)
    Q_PROPERTY(bool reverseOrder READ reverseOrder NOTIFY reverseOrderChanged)
    Q_PROPERTY(int rangeIndex READ rangeIndex NOTIFY rangesChanged)
    Q_PROPERTY(QStringList rangeLabels READ rangeLabels NOTIFY rangesChanged)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY rangesChanged)
    Q_PROPERTY(QVariantList lineChips READ lineChips NOTIFY lineChipsChanged)
    Q_PROPERTY(yj::EpisodeButtonModel *stripButtons READ stripButtons CONSTANT)
    Q_PROPERTY(yj::EpisodeButtonModel *gridButtons READ gridButtons CONSTANT)
    Q_PROPERTY(yj::EpisodeButtonModel *shownRangeButtons READ shownRangeButtons CONSTANT)
    Q_PROPERTY(bool stripAttached READ stripAttached WRITE setStripAttached NOTIFY attachmentChanged)
    Q_PROPERTY(bool gridAttached READ gridAttached WRITE setGridAttached NOTIFY attachmentChanged)

public:
    static constexpr int FarOffset = 300;
    static constexpr int FirstScrollDelayMs = 2000;
    static constexpr int ScrollAnimationMs = 250;
    static constexpr int StripPitch = 68;          // 60 wide + 8 margin
    static constexpr int GridRowPitch = 70;        // the row pitch the sheet's scroll assumes
    static constexpr int GridColumns = 5;
    static constexpr int StripFollowMs = 300;
    static constexpr int SheetScrollDelayMs = 300;
    static constexpr int SheetScrollMs = 300;
    static constexpr int TabScrollDelayMs = 100;
    static constexpr int TabScrollMs = 200;
    static constexpr auto SheetPage = "qrc:/Yunjian/Playback/detail/AllEpisodesSheet.qml";
    static constexpr auto HelpDialogPage = "qrc:/Yunjian/Playback/detail/HelpCenterDialog.qml";

    explicit DetailPanelController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    void close() override;

    bool parseListVisible() const { return m_parseListVisible; }
    void setParseListVisible(bool on);
    bool stripScrolledFar() const { return m_stripScrolledFar; }
    bool backToTopVisible() const { return m_backToTopVisible; }
    void setBackToTopVisible(bool on);

    // The episode strip's scroll offset changed.
    Q_INVOKABLE void setStripOffset(double offset);
    // The main list's scroll offset changed.
    Q_INVOKABLE void setMainListOffset(double offset);

    // The episode list shows the current line's episodes again.
    Q_INVOKABLE void rebuildEpisodeList();
    // The line strip shows the lines again.
    void publishLines();

    bool reverseOrder() const { return m_reverseOrder; }
    int rangeIndex() const { return m_rangeIndex; }
    QStringList rangeLabels() const { return m_rangeLabels; }
    const QList<EpisodeRange> &ranges() const { return m_ranges; }
    int episodeCount() const { return int(m_gridButtons->rowCount()); }
    QVariantList lineChips() const { return m_lineChips; }
    EpisodeButtonModel *stripButtons() const { return m_stripButtons; }
    EpisodeButtonModel *gridButtons() const { return m_gridButtons; }
    EpisodeButtonModel *shownRangeButtons() const { return m_shownRangeButtons; }
    bool stripAttached() const { return m_stripAttached; }
    void setStripAttached(bool on);
    bool gridAttached() const { return m_gridAttached; }
    void setGridAttached(bool on);
    bool sheetOpen() const { return m_sheetRoute >= 0; }

    // The labels and ranges of 30 over the shown order.
    Q_INVOKABLE void rebuildRanges();
    // Shows range `index` in the sheet's grid; out of range it clears the
    // grid and publishes nothing.
    Q_INVOKABLE void showRange(int index);
    // The tap of a button: plays that episode and rebuilds the buttons; a
    // grid button also closes the sheet. A button built for a longer list
    // than the current one plays episode 0 of the current list.
    Q_INVOKABLE void pickEpisode(const QString &name, int episodeIndex, bool fromGrid = false);
    // The panel's sort pill.
    Q_INVOKABLE void toggleEpisodeOrder();
    // "全部": opens the sheet on the range of the current episode.
    Q_INVOKABLE void showAllEpisodesSheet();
    // The sheet's sort pill: flips the order and reopens the sheet.
    Q_INVOKABLE void toggleOrderInSheet();
    // A range tab of the sheet.
    Q_INVOKABLE void chooseRangeTab(int index);
    // The sheet went away (closed by its own means).
    Q_INVOKABLE void sheetClosed(int routeId);
    // A line chip of this panel: same episode index on the new line (0 when
    // it has none there), the name kept. A line without episodes does nothing.
    Q_INVOKABLE void switchLine(int index);
    // "发弹幕" of the header row: the danmaku composer is not built yet; the
    // under-development page.
    Q_INVOKABLE void openDanmakuComposer();
    // The first version of the help dialog (the lines row's round button).
    Q_INVOKABLE void openHelp();
    // The strip's offset that puts episode `episodeIndex` third from the left.
    Q_INVOKABLE double stripOffsetFor(int episodeIndex) const;
    // The panel was built: the strip follows the current episode after this frame.
    Q_INVOKABLE void panelBuilt();
    // The shown position of an episode index.
    int shownPosition(int episodeIndex) const;

    // The last scroll asked for (index, -1 before any), for the views that
    // come up after the request.
    int lastScrollIndex() const { return m_lastScrollIndex; }

signals:
    void parseListVisibleChanged();
    void stripScrolledFarChanged();
    void backToTopVisibleChanged();
    // The episode strip scrolls to the episode, animated over that time.
    void scrollRequested(int index, int animationMs);
    void episodeListRebuilt();
    void reverseOrderChanged();
    void rangesChanged();
    void lineChipsChanged();
    void attachmentChanged();
    // Animate the strip / the sheet's grid to `offset` over `durationMs`.
    void stripScrollRequested(double offset, int durationMs);
    void gridScrollRequested(double offset, int durationMs);

private:
    void requestScroll(int index);
    void rebuildLineChips();
    EpisodeButton buildEpisodeButton(const QString &name, int episodeIndex) const;
    void followStrip();
    void scrollGridToCurrent(int position);
    void closeSheet();

    bool m_parseListVisible = false;
    bool m_stripScrolledFar = false;
    bool m_backToTopVisible = false;
    int m_lastScrollIndex = -1;
    QPointer<QTimer> m_firstScrollTimer;
    bool m_reverseOrder = false;
    int m_rangeIndex = 0;
    QStringList m_rangeLabels;
    QList<EpisodeRange> m_ranges;
    QVariantList m_lineChips;
    EpisodeButtonModel *m_stripButtons;
    EpisodeButtonModel *m_gridButtons;
    EpisodeButtonModel *m_shownRangeButtons;
    bool m_stripAttached = false;
    bool m_gridAttached = false;
    bool m_followPending = false;
    int m_sheetRoute = -1;
};

} // namespace yj
