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

} // namespace yj::journey
