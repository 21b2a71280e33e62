/*
 * Turns the reader's display direction number into the set of screen orientations the platform may
 * use; releasing the reader goes through the same mapping with direction 0, which permits all
 * four.
 */
#include "novels/reader/ReaderOrientation.h"

#include "platform/device/SystemUi.h"

namespace yj::novels {

void applyReaderOrientation(qint64 direction)
{
    using O = ScreenOrientation;
    switch (direction) {
    case 0:
        SystemUi::current().setPreferredOrientations({O::LandscapeLeft, O::LandscapeRight, O::PortraitDown, O::PortraitUp});
        break;
    case 1:
        SystemUi::current().setPreferredOrientations({O::PortraitDown, O::PortraitUp});
        break;
    case 2:
        SystemUi::current().setPreferredOrientations({O::LandscapeLeft, O::LandscapeRight});
        break;
    default:
        break;
    }
}

void allowAllOrientations()
{
    applyReaderOrientation(0);
}

} // namespace yj::novels
