import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: root
    objectName: "appRoot"
    width: 390
    height: 844
    visible: true
    title: "云笺"

    Label {
        anchors.centerIn: parent
        text: "云笺"
        font.pixelSize: 28
    }
}
