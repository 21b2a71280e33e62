import QtQuick
import Yunjian.Platform
import Yunjian.Frame

// The looping carousel: a page every 4000 ms with a 500 ms transition,
// arrows and dots over the images; each change writes bannerIndex.
Item {
    id: carousel
    property var controller: null
    readonly property int count: controller ? controller.banners.length : 0

    PathView {
        id: view
        objectName: "bannerPathView"
        anchors.fill: parent
        clip: true
        model: carousel.count
        snapMode: PathView.SnapOneItem
        preferredHighlightBegin: 0.5
        preferredHighlightEnd: 0.5
        highlightRangeMode: PathView.StrictlyEnforceRange
        highlightMoveDuration: 500
        pathItemCount: Math.min(3, carousel.count)
        path: Path {
            startX: -view.width * (view.pathItemCount - 1) / 2
            startY: view.height / 2
            PathLine { x: view.width * (view.pathItemCount + 1) / 2; y: view.height / 2 }
        }
        onCurrentIndexChanged: if (carousel.controller) carousel.controller.bannerIndex = currentIndex
        delegate: Item {
            required property int index
            width: view.width
            height: view.height
            readonly property var entry: carousel.controller ? carousel.controller.banners[index] : null
            Rectangle { anchors.fill: parent; radius: 14; color: Theme.card }
            NetworkPoster {
                anchors.fill: parent
                url: entry && entry.vod_pic ? String(entry.vod_pic) : ""
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    const action = carousel.controller.bannerAction(index)
                    if (action.kind === "search")
                        Router.push("/sousuo", { name: action.value })
                    else if (action.kind === "web")
                        Router.pushPage("qrc:/Yunjian/Frame/web/InAppWebPage.qml", { url: action.value, title: action.title })
                }
            }
        }
    }

    ClockTimer {
        interval: 4000
        repeat: true
        running: carousel.count > 1 && carousel.visible
        onTriggered: view.incrementCurrentIndex()
    }

    Repeater {
        model: carousel.count > 1 ? [{ t: "‹", d: -1 }, { t: "›", d: 1 }] : []
        Rectangle {
            required property var modelData
            x: modelData.d < 0 ? 8 : carousel.width - width - 8
            anchors.verticalCenter: parent.verticalCenter
            width: 30; height: 30; radius: 15
            // Dark enough for the white arrow over a light picture or the
            // grey box of one that did not load.
            color: Qt.rgba(0, 0, 0, 0.4)
            Text { anchors.centerIn: parent; text: modelData.t; color: "white"; font.pixelSize: 20 }
            MouseArea {
                anchors.fill: parent
                onClicked: modelData.d < 0 ? view.decrementCurrentIndex() : view.incrementCurrentIndex()
            }
        }
    }

    Row {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 10 }
        spacing: 6
        Repeater {
            model: carousel.count
            Rectangle {
                required property int index
                readonly property bool current: index === view.currentIndex
                width: current ? 18 : 7; height: 7; radius: 3.5
                color: current ? "white" : Qt.rgba(1, 1, 1, 0.55)
                Behavior on width { NumberAnimation { duration: 200 } }
            }
        }
    }
}
