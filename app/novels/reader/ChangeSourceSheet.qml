import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// ChangeSourceSheet "选择书源": the book's enabled sources with their latest
// chapters; search for more sources; a tap makes that source the current one.
//
// Interface (qrc:/Yunjian/Novels/reader/ChangeSourceSheet.qml):
//   bookId: number    the book's _id (or routeArgs.bookId)
//   signal sourceChosen(string result)   the source was changed; result is
//                     the link's row id (its source id for a link the
//                     sheet's own search found)
// Shown as a dialog (DialogService::open with {"bookId": id}): a choice
// answers the dialog with the result, so open() completes with a non-empty
// text exactly when the source changed; dismissal gives "".
// A card of 340 × 460 (smaller on a small screen: insets 40 and 24).
Item {
    id: root
    objectName: "changeSourceSheet"
    property int routeId: -1
    property var routeArgs: ({})
    property real bookId: routeArgs && routeArgs.bookId !== undefined ? routeArgs.bookId : -1
    signal sourceChosen(string result)

    implicitWidth: Math.min(340, Math.max(240, ScreenMetrics.logicalScreenWidth - 80))
    implicitHeight: Math.min(460, Math.max(260, ScreenMetrics.logicalScreenHeight - 48))

    // The card's shadow: a soft glow where shaders draw (the software scene
    // graph of offscreen tests shows a plain plate instead).
    Loader {
        anchors.fill: card
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        active: GraphicsInfo.api !== GraphicsInfo.Software
        sourceComponent: RectangularGlow {
            glowRadius: 14
            spread: 0.05
            cornerRadius: card.radius + glowRadius
            color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.5 : 0.18)
        }
    }
    Rectangle {
        visible: GraphicsInfo.api === GraphicsInfo.Software
        anchors.fill: card
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: card.radius
        color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.4 : 0.1)
    }

    ChangeSourceController {
        id: ctl
        objectName: "changeSourceController"
    }
    Component.onCompleted: {
        ctl.bookId = root.bookId
        ctl.open()
    }
    Component.onDestruction: ctl.close()

    function choose(row) {
        var result = ctl.choose(row)
        if (result.length === 0)
            return
        root.sourceChosen(result)
        if (root.routeId >= 0)
            Dialogs.answer(root.routeId, result)
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 16
        color: Theme.isDark ? "#1A1A1A" : "#FFFFFF"
        border.color: Theme.cardBorder
        border.width: Theme.isDark ? 1 : 0
        clip: true

        Item {
            id: headerBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 60
            Rectangle {
                id: tile
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                width: 32; height: 32; radius: 9
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.gradientStart }
                    GradientStop { position: 1; color: Theme.gradientEnd }
                }
                Text { anchors.centerIn: parent; text: "⇄"; color: "white"; font.pixelSize: 17; font.bold: true }
            }
            Text {
                anchors { left: tile.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                text: "选择书源"
                color: Theme.ink
                font.pixelSize: 18
                font.bold: true
            }
            Row {
                anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                spacing: 4
                RoundButton {
                    id: searchButton
                    objectName: "changeSourceSearch"
                    width: 38; height: 38
                    flat: true
                    contentItem: Text { text: searchButton.text; color: Theme.ink; font.pixelSize: 16; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                    text: ctl.searching ? "■" : "🔍"
                    ToolTip.visible: hovered
                    ToolTip.text: ctl.searching ? "停止搜索" : "重新搜索书源"
                    onClicked: ctl.toggleSearch()
                }
                RoundButton {
                    id: refreshButton
                    objectName: "changeSourceRefresh"
                    width: 38; height: 38
                    flat: true
                    text: "↻"
                    contentItem: Text { text: refreshButton.text; color: Theme.ink; font.pixelSize: 18; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                    ToolTip.visible: hovered
                    ToolTip.text: "刷新目录"
                    onClicked: ctl.refresh()
                }
            }
        }
        Rectangle {
            id: progressBar
            objectName: "changeSourceProgress"
            anchors { left: parent.left; right: parent.right; top: headerBar.bottom }
            height: ctl.searching ? 2 : 0
            Behavior on height { NumberAnimation { duration: 250 } }
            color: Theme.accent
        }

        Column {
            objectName: "changeSourceEmpty"
            visible: ctl.count === 0
            anchors.centerIn: parent
            spacing: 8
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "📚"; font.pixelSize: 34 }
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "没有可用书源"; color: Theme.softInk; font.pixelSize: 15 }
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "点右上角搜索更多书源"; color: Theme.faintInk; font.pixelSize: 12 }
        }

        ListView {
            id: list
            objectName: "changeSourceList"
            anchors { left: parent.left; right: parent.right; top: progressBar.bottom; bottom: parent.bottom; margins: 10 }
            visible: ctl.count > 0
            clip: true
            spacing: 8
            model: ctl
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Rectangle {
                id: row
                objectName: "changeSourceRow"
                required property int index
                required property string name
                required property string latestChapter
                required property bool used
                width: list.width
                height: 60
                radius: 12
                color: used ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.isDark ? 0.18 : 0.08)
                            : (Theme.isDark ? "#232323" : "#F7F8FA")
                border.width: used ? 1 : 0.5
                border.color: used ? Theme.accent : Theme.cardBorder
                Rectangle {
                    id: iconBox
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    width: 30; height: 30; radius: 15
                    color: row.used ? Theme.accent : Theme.chip
                    Text { anchors.centerIn: parent; text: row.used ? "✓" : "◎"; color: row.used ? Theme.onAccent : Theme.softInk; font.pixelSize: 14 }
                }
                Column {
                    anchors { left: iconBox.right; leftMargin: 10; right: badge.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    spacing: 3
                    Text {
                        width: parent.width
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: row.used ? Theme.accent : Theme.ink
                        font.pixelSize: 15
                        font.bold: row.used
                    }
                    Text {
                        width: parent.width
                        text: row.latestChapter
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.softInk
                        font.pixelSize: 12
                    }
                }
                Rectangle {
                    id: badge
                    visible: row.used
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    width: row.used ? badgeText.implicitWidth + 14 : 0
                    height: 22; radius: 11
                    color: Theme.accent
                    Text { id: badgeText; anchors.centerIn: parent; text: "使用中"; color: Theme.onAccent; font.pixelSize: 11 }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.choose(row.index)
                }
            }
        }
    }
}
