import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// "福利专区": the operator's promoted pages in a grid; an entry opens in a
// web view inside the tab. The controller lives with the "/" route (the tab
// pages stay alive across tab switches); a new "/" loads the list again.
RoutePage {
    id: page
    objectName: "welfarePage"
    property var controller: null
    readonly property int columns: controller ? controller.columnsFor(width) : 3

    Component.onCompleted: {
        PageObservers.add(page)
        controller = Controllers.ensure("WelfareController", routeId)
    }

    background: Rectangle { color: Theme.page }

    // The grid view.
    Item {
        anchors.fill: parent
        visible: !page.controller || page.controller.entryUrl.length === 0

        Rectangle {
            id: headerBar
            objectName: "welfareHeader"
            width: parent.width; height: 56 + ScreenMetrics.safeTop // content below the top inset
            color: Theme.bar
            // As the main tab there is nothing to go back to: no button.
            BackButton {
                id: back
                objectName: "welfareBackButton"
                visible: page.routeArgs !== undefined && page.routeArgs !== null && page.routeArgs.standalone === true
                anchors { left: parent.left; verticalCenter: parent.verticalCenter; verticalCenterOffset: ScreenMetrics.safeTop / 2 }
            }
            Text {
                objectName: "welfareTitle"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: ScreenMetrics.safeTop / 2
                text: "福利专区"
                textFormat: Text.PlainText
                color: Theme.ink
                font.pixelSize: 18
                font.weight: Font.Bold
            }
        }

        Item {
            id: welfareBody
            anchors { top: headerBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            readonly property string listState: page.controller ? page.controller.listState : "loading"

            Column {
                objectName: "welfareLoading"
                visible: welfareBody.listState === "loading"
                anchors.centerIn: parent
                spacing: 12
                BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
                Text { text: "正在加载福利列表..."; textFormat: Text.PlainText; color: Theme.softInk; font.pixelSize: 14 }
            }

            Column {
                objectName: welfareBody.listState === "failed" ? "welfareFailed" : "welfareEmpty"
                visible: welfareBody.listState === "failed" || welfareBody.listState === "empty"
                anchors.centerIn: parent
                spacing: 14
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 76; height: 76; radius: 38
                    color: Theme.accentSoft
                    Text {
                        anchors.centerIn: parent
                        text: welfareBody.listState === "failed" ? "!" : "◇"
                        color: Theme.accent
                        font.pixelSize: 32
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: welfareBody.listState === "failed" ? "加载失败: 请重新尝试" : "暂无可用福利"
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 16
                }
                Button {
                    id: welfareRetry
                    objectName: "welfareRetry"
                    contentItem: Text {
                        text: welfareRetry.text
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 120
                        implicitHeight: 40
                        radius: 20
                        opacity: welfareRetry.down ? 0.8 : 1
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: "#3D8BFF" }
                            GradientStop { position: 1.0; color: "#6DB9FF" }
                        }
                    }
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: welfareBody.listState === "failed" ? "重试" : "刷新"
                    onClicked: page.controller.reloadWelfareItems()
                }
            }

            Column {
                visible: welfareBody.listState === "loaded"
                anchors.fill: parent
                spacing: 0
                Rectangle {
                    objectName: "welfareNotice"
                    width: parent.width; height: 40
                    color: Theme.accentSoft
                    Text {
                        anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                        elide: Text.ElideRight
                        text: "投放广告联系 " + (page.controller ? page.controller.contact : "")
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: 13
                    }
                }
                GridView {
                    id: grid
                    objectName: "welfareGrid"
                    width: parent.width
                    height: parent.height - 40
                    clip: true
                    leftMargin: 12; rightMargin: 12; topMargin: 12; bottomMargin: 12
                    cellWidth: (width - 24) / page.columns
                    cellHeight: cellWidth / 0.8
                    model: page.controller ? page.controller.items : []
                    delegate: Item {
                        required property var modelData
                        width: grid.cellWidth; height: grid.cellHeight
                        Rectangle {
                            objectName: "welfareEntry"
                            anchors { fill: parent; margins: 6 }
                            radius: 16
                            color: Theme.card
                            border.color: Theme.cardBorder
                            Column {
                                anchors.centerIn: parent
                                width: parent.width - 16
                                spacing: 8
                                Rectangle {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: Math.min(parent.width * 0.62, 88); height: width; radius: width / 2
                                    color: Theme.chip
                                    clip: true
                                    // cut to the circle by the poster provider (a clip cuts
                                    // only to the square box)
                                    NetworkPoster { anchors.fill: parent; url: modelData.image; radius: width / 2 }
                                }
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    color: Theme.ink
                                    font.pixelSize: 13
                                }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: "›"; color: Theme.faintInk; font.pixelSize: 14 }
                            }
                            MouseArea {
                                objectName: "welfareItem"
                                anchors.fill: parent
                                onClicked: page.controller.openWelfareItem(modelData.url, modelData.name)
                            }
                        }
                    }
                }
            }
        }
    }

    // The open entry, with the in-app web page's look.
    Item {
        objectName: "welfareDetail"
        anchors.fill: parent
        visible: page.controller && page.controller.entryUrl.length > 0
        Rectangle {
            id: detailBar
            objectName: "welfareDetailBar"
            width: parent.width; height: 56 + ScreenMetrics.safeTop // content below the top inset
            color: "white"
            ToolButton {
                id: detailBack
                objectName: "welfareDetailBack"
                anchors { left: parent.left; verticalCenter: parent.verticalCenter; verticalCenterOffset: ScreenMetrics.safeTop / 2 }
                text: "\u2039"
                font.pixelSize: 28
                // The bar is white in both themes, as the in-app web page's.
                contentItem: Text {
                    text: detailBack.text
                    font: detailBack.font
                    color: "#1B1C22"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: page.controller.closeWelfareDetail()
            }
            Text {
                anchors { left: detailBack.right; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter
                          verticalCenterOffset: ScreenMetrics.safeTop / 2 }
                text: page.controller && page.controller.entryTitle.length > 0 ? page.controller.entryTitle : "福利详情"
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: "#1B1C22"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#ECEDF2" }
        }
        WebPageBody {
            anchors { top: detailBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            webState: page.controller ? page.controller.detail : null
        }
    }
}
