import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Catalogue

// "我的收藏": the favourites, newest first; swipe to delete, "清空" clears.
RoutePage {
    id: page
    objectName: "favouritesPage"
    property var controller: null
    readonly property real margin: ScreenMetrics.isWideScreen ? 16 : 12

    Component.onCompleted: controller = Controllers.ensure("FavouritesController", routeId)

    background: Rectangle { color: Theme.page }
    header: Rectangle {
        height: 56
        color: Theme.bar
        // Closes the page, also while a snack bar shows.
        BackButton { objectName: "favouritesBackButton"; closesSnackBar: false; anchors { left: parent.left; verticalCenter: parent.verticalCenter } }
        Text {
            anchors.centerIn: parent
            text: "我的收藏"
            textFormat: Text.PlainText
            color: Theme.ink
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        ToolButton {
            objectName: "favouritesClear"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            contentItem: Text { text: "清空"; textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: 15 }
            onClicked: page.controller.clearFavourites()
        }
    }

    ListView {
        objectName: "favouritesList"
        anchors { fill: parent; leftMargin: page.margin; rightMargin: page.margin; topMargin: page.margin }
        model: page.controller ? page.controller.records : []
        delegate: WatchRecordRow {
            objectName: "favouriteRow" + index
            controller: page.controller
        }
    }

    EmptyRecords {
        objectName: "favouritesEmpty"
        visible: page.controller && page.controller.count === 0
        anchors.centerIn: parent
        title: "暂无收藏"
        hint: "去首页收藏你喜欢的影片吧"
        icon: "♥"
    }
}
