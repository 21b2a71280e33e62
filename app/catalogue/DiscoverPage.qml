import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Catalogue

// "发现": a header with the search switch over the source and category
// browser of the registered DiscoverController.
RoutePage {
    id: page
    objectName: "discoverPage"
    property var controller: null
    readonly property bool standalone: page.routeArgs !== undefined && page.routeArgs !== null && page.routeArgs.standalone === true

    Component.onCompleted: controller = Controllers.ensure("DiscoverController", routeId)

    background: Rectangle { color: Theme.page }

    SourceCategoryView {
        id: browser
        anchors.fill: parent
        controller: page.controller
        topBand: 60 + ScreenMetrics.safeTop
        // As a main tab, the floating tab bar covers the bottom band.
        bottomBand: page.standalone ? 0 : FloatingTabBar.coveredHeight
    }

    Item {
        objectName: "discoverHeader"
        width: parent.width
        height: 60 + ScreenMetrics.safeTop // its content below the top inset
        // The blur needs shaders: the software scene graph (offscreen tests)
        // shows the translucent bar alone.
        Loader {
            anchors.fill: parent
            active: GraphicsInfo.api !== GraphicsInfo.Software
            sourceComponent: Item {
                ShaderEffectSource {
                    id: backdrop
                    anchors.fill: parent
                    sourceItem: browser
                    sourceRect: Qt.rect(0, 0, width, height)
                    visible: false
                }
                FastBlur { anchors.fill: parent; source: backdrop; radius: 32 }
            }
        }
        Rectangle { anchors.fill: parent; color: Theme.bar }
        BackButton {
            id: back
            visible: page.standalone
            width: visible ? implicitWidth : 0
            anchors { left: parent.left; verticalCenter: parent.verticalCenter; verticalCenterOffset: ScreenMetrics.safeTop / 2 }
        }
        Text {
            anchors { left: back.right; leftMargin: back.visible ? 0 : 16; verticalCenter: parent.verticalCenter
                      verticalCenterOffset: ScreenMetrics.safeTop / 2 }
            text: "发现"
            textFormat: Text.PlainText
            color: Theme.ink
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        Rectangle {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter
                      verticalCenterOffset: ScreenMetrics.safeTop / 2 }
            width: pill.implicitWidth + 24; height: 34; radius: 17
            color: Theme.chip
            border.color: Theme.cardBorder
            Row {
                id: pill
                anchors.centerIn: parent
                spacing: 8
                Text { text: "⌕"; color: Theme.softInk; font.pixelSize: 16; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "点击搜索"; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
                Rectangle {
                    objectName: "homeSearchSwitch"
                    readonly property bool on: page.controller ? page.controller.homeSearch : false
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32; height: 16; radius: 8
                    // the knob in the tab's accent, over a bright or a faint track
                    color: on ? Qt.rgba(0x3D / 255, 0x8B / 255, 1, 0.35) : Theme.divider
                    Rectangle {
                        objectName: "homeSearchKnob"
                        width: 12; height: 12; radius: 6
                        y: 2; x: parent.on ? parent.width - width - 2 : 2
                        color: "#3D8BFF"
                        Behavior on x { NumberAnimation { duration: 200 } }
                    }
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: page.controller.toggleHomeSearch() }
                }
            }
        }
    }
}
