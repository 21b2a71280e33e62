#pragma once

// Step sequences that several journeys share, each as a person does it.

#include "JourneyKit.h"

namespace yj::journey {

// From the home tab: the search field, the title typed, "搜索", its result
// card, the line of that label in the line sheet (the first line when
// empty): the player plays.
Result searchAndPlay(Journey &j, const QString &title, const QString &line = {});

// Shows the player's bars with a tap on the picture unless they are up
// (they hide by themselves after a while).
Result showPlayerControls(Journey &j);

// Taps one of the player's bar controls, showing the bars first (again if
// they hid in between).
Result tapPlayerControl(Journey &j, const QString &name);

// The system's back until the main tabs show, then the tab of that index.
Result backToTab(Journey &j, int tab);

// --- the novel section (its pages slide: a person taps once they rest) ---

// The root's and the novel section's page stacks at rest.
Result novelPagesAtRest(Journey &j);
// tap() and tapText() once the pages rest.
Result novelTap(Journey &j, const QString &name, const QString &text = {});
Result novelTapText(Journey &j, const QString &text);
// The reader's page, pressed at a point (fractions of its size), moved by
// delta and released (checked on screen, not for cover: the reader's closed
// chapter drawer keeps the popup layer live).
Result novelPressReader(Journey &j, QPointF from, QPointF delta);
// The chapter the reader shows, and a wait for one.
QString novelChapterShown(Journey &j);
Result novelWaitChapter(Journey &j, const QString &chapter);
// The reader's menus up (a tap in the middle of the page) unless the
// control is tappable already.
Result novelShowReaderMenus(Journey &j, const QString &control);

// The offline player's position passes its first playing value by a second.
Result offlineEpisodePlays(Journey &j);

} // namespace yj::journey
