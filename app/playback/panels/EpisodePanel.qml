import QtQuick
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// "选集" of the fullscreen player: the current line's episodes in groups of
// 30 (built when the panel opens), a tab per group, the chosen group's grid
// (6 columns in landscape, else 5) and "上一组" / "下一组". A tap plays the
// episode and closes the panel. The panel follows window changes through
// the page observers while it is open.
Item {
    id: root
    objectName: "episodePanel"

    property int routeId: 0
    property var routeArgs: ({})
    property int revision: 0

    function rebuildPage() { revision++ }

    Component.onCompleted: PageObservers.add(root)
    Component.onDestruction: PageObservers.remove(root)

    EpisodePanelState {
        id: panelState
        onGridScrollRequested: ms => { scroll.duration = ms; scroll.to = 0; scroll.restart() }
    }

    // the dim backdrop of the panel's own box
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea { anchors.fill: parent; onClicked: Router.closeTopOverlay() }
    }

    Rectangle {
        id: panel
        objectName: "episodePanelFace"
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: Math.min(root.width, ScreenMetrics.logicalScreenWidth * (ScreenMetrics.isLandscape ? 0.45 : 0.75))
        color: "#1A1A1A"
        MouseArea { anchors.fill: parent } // taps on the face stay on it

        Column {
            id: headerColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: ScreenMetrics.safeTop + 12 }
            spacing: 10

            Item {
                width: parent.width
                height: 32
                Text {
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    text: "选集"
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }
                Row {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 10
                    Text {
                        objectName: "episodeCountBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        text: panelState.episodeCount + "集"
                        color: Qt.rgba(1, 1, 1, 0.54)
                        font.pixelSize: 11
                    }
                    Rectangle {
                        width: 28
                        height: 28
                        radius: 14
                        color: Qt.rgba(1, 1, 1, 0.1)
                        PlayerIcon { anchors.centerIn: parent; name: "close"; size: 16; color: "white" }
                        MouseArea { anchors.fill: parent; onClicked: Router.closeTopOverlay() }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.08) }

            ListView {
                objectName: "groupTabs"
                visible: panelState.groupCount >= 2
                width: parent.width - 24
                x: 12
                height: visible ? 30 : 0
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: panelState.groupLabels
                delegate: Rectangle {
                    required property string modelData
                    required property int index
                    readonly property bool current: index === panelState.groupIndex
                    objectName: "groupTab" + index
                    width: tabText.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: Qt.rgba(1, 1, 1, 0.08)
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        visible: parent.current
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: "#FF3DD2" }
                            GradientStop { position: 1.0; color: "#6DB9FF" }
                        }
                    }
                    Text {
                        id: tabText
                        anchors.centerIn: parent
                        text: modelData
                        color: current ? "white" : Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 12
                        font.weight: current ? Font.DemiBold : Font.Normal
                    }
                    MouseArea { anchors.fill: parent; onClicked: panelState.selectGroup(index) }
                }
            }

        }

            GridView {
                id: grid
                objectName: "episodeGrid"
                readonly property int columns: panelState.columnsFor(ScreenMetrics.isLandscape) + 0 * root.revision
                anchors {
                    left: parent.left; right: parent.right; top: headerColumn.bottom; bottom: footerBar.visible ? footerBar.top : parent.bottom
                    leftMargin: 12; rightMargin: 12; topMargin: 12; bottomMargin: 8
                }
                clip: true
                cellWidth: width / columns
                cellHeight: (cellWidth - 10) / 1.5 + 12
                model: panelState
                delegate: Item {
                    required property string name
                    required property bool marked
                    required property int place
                    objectName: "episodeItem" + place
                    width: grid.cellWidth
                    height: grid.cellHeight
                    Rectangle {
                        anchors { fill: parent; rightMargin: 10; bottomMargin: 12 }
                        radius: 10
                        color: Qt.rgba(1, 1, 1, 0.08)
                        border.width: marked ? 0 : 1
                        border.color: Qt.rgba(1, 1, 1, 0.1)
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            visible: marked
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0.0; color: "#3D8BFF" }
                                GradientStop { position: 1.0; color: "#6DB9FF" }
                            }
                        }
                        Text {
                            anchors.fill: parent
                            anchors.margins: 3
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: marked ? "white" : Qt.rgba(1, 1, 1, 0.7)
                            font.pixelSize: 13
                            font.weight: marked ? Font.DemiBold : Font.Normal
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: panelState.tapEpisode(place) }
                }
                NumberAnimation on contentY {
                    id: scroll
                    running: false
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                }
            }

        Item {
            id: footerBar
            objectName: "episodeFooter"
            visible: panelState.groupCount >= 2
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 48
            Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.08) }
            Text {
                objectName: "previousGroup"
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: "‹ 上一组"
                color: panelState.groupIndex >= 1 ? "#3D8BFF" : Qt.rgba(1, 1, 1, 0.38)
                font.pixelSize: 13
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: panelState.previousGroup() }
            }
            Text {
                anchors.centerIn: parent
                text: panelState.shownLabel
                color: Qt.rgba(1, 1, 1, 0.54)
                font.pixelSize: 13
            }
            Text {
                objectName: "nextGroup"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                text: "下一组 ›"
                color: panelState.groupIndex < panelState.groupCount - 1 ? "#3D8BFF" : Qt.rgba(1, 1, 1, 0.38)
                font.pixelSize: 13
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: panelState.nextGroup() }
            }
        }
    }
}
