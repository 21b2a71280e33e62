import QtQuick
import QtQuick.Controls
import Yunjian.Frame

// The operator's announcement over the main tabs. The dimmed area takes every
// tap and keeps the card open; the close button and "我知道了" close it.
Item {
    id: overlay
    objectName: "announcementOverlay"
    property var controller: null
    readonly property bool dark: Theme.isDark
    anchors.fill: parent
    visible: controller ? controller.announcementVisible : false

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        MouseArea { anchors.fill: parent; objectName: "announcementBarrier" }
    }

    Rectangle {
        id: card
        objectName: "announcementCard"
        anchors.centerIn: parent
        width: ScreenMetrics.logicalScreenWidth > 0 ? Math.min(ScreenMetrics.logicalScreenWidth, overlay.width) * 0.85
                                                    : overlay.width * 0.85
        height: Math.max(240, Math.min(overlay.height * 0.6, headerBar.height + 1 + textArea.contentHeight + 40 + 48 + 24))
        radius: 28
        color: overlay.dark ? "#1D1E28" : "#FFFFFF"
        scale: overlay.visible ? 1 : 0.9
        Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

        Item {
            id: headerBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 64
            Text {
                objectName: "announcementTitle"
                anchors { left: parent.left; leftMargin: 24; right: closeButton.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                elide: Text.ElideRight
                text: overlay.controller ? overlay.controller.announcementTitle : ""
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: overlay.dark ? "#F2F3F7" : "#17181E"
            }
            Rectangle {
                id: closeButton
                objectName: "announcementClose"
                anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
                width: 32; height: 32; radius: 16
                color: overlay.dark ? "#2B2D3A" : "#F1F2F6"
                TabIcon { anchors.centerIn: parent; width: 16; height: 16; kind: "close"; color: overlay.dark ? "#C9CCD6" : "#5E6170" }
                MouseArea { anchors.fill: parent; onClicked: overlay.controller.announcementVisible = false }
            }
        }
        Rectangle {
            id: divider
            anchors { left: parent.left; right: parent.right; top: headerBar.bottom }
            height: 1
            color: overlay.dark ? "#2B2D3A" : "#EEEFF3"
        }
        Flickable {
            id: textArea
            anchors { left: parent.left; right: parent.right; top: divider.bottom; bottom: okButton.top
                      leftMargin: 24; rightMargin: 24; topMargin: 16; bottomMargin: 16 }
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Text {
                id: body
                objectName: "announcementText"
                width: textArea.width
                text: overlay.controller ? overlay.controller.announcementText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.6
                font.pixelSize: 15
                color: overlay.dark ? "#C3C6D2" : "#43465A"
            }
        }
        Rectangle {
            id: okButton
            objectName: "announcementOk"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 20 }
            height: 48
            radius: 24
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: overlay.dark ? Qt.rgba(1, 1, 1, 0.16) : "#2B2E3B" }
                GradientStop { position: 1; color: overlay.dark ? Qt.rgba(1, 1, 1, 0.10) : "#151720" }
            }
            Text {
                anchors.centerIn: parent
                text: "我知道了"
                color: "white"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            MouseArea { anchors.fill: parent; onClicked: overlay.controller.announcementVisible = false }
        }
    }
}
