import QtQuick
import Yunjian.Frame

// A small accent pill of the detail panel ("解析", "正序", "全部").
Rectangle {
    id: pill
    property string text
    property string icon: ""
    signal clicked()
    // The accent blue; on the dark theme its lighter tone, which reads there.
    readonly property color ink: Theme.isDark ? Theme.accent : "#3D8BFF"

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 26
    radius: 13
    color: Theme.isDark ? Qt.rgba(0.24, 0.55, 1, 0.18) : "#EAF2FF"
    opacity: tap.pressed ? 0.7 : 1
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Text {
            visible: pill.icon.length > 0
            text: pill.icon
            color: pill.ink
            font.pixelSize: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: pill.text
            textFormat: Text.PlainText
            color: pill.ink
            font.pixelSize: 12
            font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: pill.clicked()
    }
}
