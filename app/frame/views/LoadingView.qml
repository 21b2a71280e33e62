import QtQuick
import QtQuick.Controls

// A centred circular progress indicator filling its parent.
Item {
    objectName: "loadingView"
    anchors.fill: parent
    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
    }
}
