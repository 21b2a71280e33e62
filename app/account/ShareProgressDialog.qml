import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// The spinner while a poster is captured and written.
Item {
    objectName: "shareProgressDialog"
    property int routeId: -1
    property var routeArgs: ({})
    implicitWidth: 96
    implicitHeight: 96
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.card
        BusyIndicator { anchors.centerIn: parent; running: true }
    }
}
