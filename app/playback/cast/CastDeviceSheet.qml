import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Playback

// "DLNA投屏": the renderers found on the network. Opening it registers a
// CastController in the dialog's scope (or uses the one registered already)
// and starts a device search; closing it stops the search.
CastDialogFrame {
    id: sheet
    objectName: "castDeviceSheet"
    property int routeId: -1
    property var routeArgs: ({})
    property var controller: null

    readonly property color ink: Theme.isDark ? "#F2F3F7" : "#1B1C22"
    readonly property color soft: Theme.isDark ? "#9EA2B2" : Theme.faintInk
    readonly property color rowColor: Theme.isDark ? "#2A2C3A" : "#F4F5F8"

    cardWidth: ScreenMetrics.logicalScreenWidth * (PlayerGlobals.isFullscreen ? 0.5 : 0.85)
    maxHeight: ScreenMetrics.logicalScreenHeight * 0.7

    function close() { Dialogs.answer(sheet.routeId, "") }

    Component.onCompleted: {
        controller = Controllers.ensure("CastController", sheet.routeId)
        if (controller)
            controller.startDeviceSearch()
    }

    // Header
    Item {
        width: parent.width
        height: 52
        Text {
            anchors { left: parent.left; leftMargin: 18; verticalCenter: parent.verticalCenter }
            text: "DLNA投屏"
            color: sheet.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
        Text {
            anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
            text: "✕"
            color: sheet.soft
            font.pixelSize: 18
            textFormat: Text.PlainText
            MouseArea {
                objectName: "castSheetClose"
                anchors.fill: parent
                anchors.margins: -10
                onClicked: sheet.close()
            }
        }
    }

    Flickable {
        id: scroller
        width: parent.width
        height: Math.min(contentColumn.implicitHeight, sheet.maxHeight - 52 - 44)
        contentHeight: contentColumn.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: contentColumn
            x: 16
            width: scroller.width - 32
            spacing: 10

            // The current device
            Rectangle {
                objectName: "castCurrentDevice"
                visible: CastState.hasCastDevice
                width: parent.width
                height: visible ? 54 : 0
                radius: 10
                color: Theme.isDark ? "#233556" : "#E8F1FF"
                border.color: "#3D8BFF"
                Row {
                    anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                    spacing: 10
                    PlayerIcon { name: "cast"; size: 22; color: "#3D8BFF"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: contentColumn.width - 90
                        text: CastState.castDeviceName
                        color: sheet.ink
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                    text: "›"
                    color: "#3D8BFF"
                    font.pixelSize: 22
                    textFormat: Text.PlainText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (sheet.controller)
                            sheet.controller.castToCurrentDevice()
                        sheet.close()
                    }
                }
            }

            Text {
                text: "可用设备"
                color: sheet.soft
                font.pixelSize: 13
                textFormat: Text.PlainText
            }

            // Searching
            Column {
                objectName: "castSearching"
                visible: !sheet.controller || sheet.controller.searching
                width: parent.width
                spacing: 8
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    width: 36
                    height: 36
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "正在搜索设备..."
                    color: sheet.ink
                    font.pixelSize: 14
                    textFormat: Text.PlainText
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "请确保手机和电视连接同一WiFi"
                    color: sheet.soft
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
                Item { width: 1; height: 6 }
            }

            // Devices found
            Column {
                objectName: "castDeviceList"
                visible: sheet.controller !== null && !sheet.controller.searching && sheet.controller.devices.length > 0
                width: parent.width
                spacing: 8
                Repeater {
                    model: sheet.controller ? sheet.controller.devices : []
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "castDeviceRow" + index
                        width: contentColumn.width
                        height: 50
                        radius: 10
                        color: sheet.rowColor
                        Row {
                            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                            spacing: 10
                            PlayerIcon { name: "cast"; size: 20; color: sheet.soft; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                objectName: "castDeviceName" + index
                                anchors.verticalCenter: parent.verticalCenter
                                width: contentColumn.width - 90
                                text: modelData.name ? modelData.name : "未知设备"
                                color: sheet.ink
                                font.pixelSize: 15
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                        }
                        Text {
                            anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                            text: "›"
                            color: sheet.soft
                            font.pixelSize: 22
                            textFormat: Text.PlainText
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                sheet.controller.chooseDevice(index)
                                sheet.close()
                            }
                        }
                    }
                }
            }

            // None found
            Column {
                objectName: "castNoDevice"
                visible: sheet.controller !== null && !sheet.controller.searching && sheet.controller.devices.length === 0
                width: parent.width
                spacing: 8
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "未发现设备"
                    color: sheet.ink
                    font.pixelSize: 15
                    textFormat: Text.PlainText
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "请确保手机和电视连接同一WiFi"
                    color: sheet.soft
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
                Rectangle {
                    objectName: "castRetryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 110
                    height: 34
                    radius: 17
                    color: "#3D8BFF"
                    Text {
                        anchors.centerIn: parent
                        text: "重新搜索"
                        color: "white"
                        font.pixelSize: 14
                        textFormat: Text.PlainText
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: sheet.controller.startDeviceSearch()
                    }
                }
                Item { width: 1; height: 6 }
            }
        }
    }

    Item {
        width: parent.width
        height: 44
        Text {
            objectName: "castHelpLink"
            anchors.centerIn: parent
            text: "搜索不到设备？查看帮助"
            color: "#3D8BFF"
            font.pixelSize: 13
            textFormat: Text.PlainText
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: CastActions.openCastHelp()
            }
        }
    }
}
