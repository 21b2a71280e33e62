import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame

// "主题管理": follow the system, light or dark; applied at once everywhere.
RoutePage {
    id: page
    objectName: "themeSettingsPage"
    property var controller: null
    readonly property bool dark: Theme.isDark
    readonly property color ink: Theme.ink
    readonly property color softInk: Theme.softInk
    readonly property color card: Theme.card
    readonly property color accent: Theme.accent

    Component.onCompleted: controller = Controllers.ensure("ThemeSettingsController", routeId)

    background: Rectangle { color: Theme.page }

    header: ToolBar {
        height: 52
        background: Rectangle { color: Theme.bar }
        BackButton {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        }
        Label {
            anchors.centerIn: parent
            text: "主题管理"
            textFormat: Text.PlainText
            color: page.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: content
            x: 16
            y: 16
            width: Math.min(page.width - 32, 640)
            spacing: 16

            Rectangle {
                width: parent.width
                height: 56
                radius: 16
                color: page.dark ? Qt.rgba(0.43, 0.66, 1, 0.10) : Qt.rgba(0.24, 0.55, 1, 0.08)
                Rectangle {
                    id: info
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    width: 20; height: 20; radius: 10
                    color: page.accent
                    Text { anchors.centerIn: parent; text: "i"; color: Theme.onFill(parent.color); font.pixelSize: 13; font.bold: true }
                }
                Text {
                    anchors { left: info.right; leftMargin: 10; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    text: "选择你喜欢的主题模式，切换后立即生效"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.ink
                    font.pixelSize: 14
                }
            }

            Rectangle {
                width: parent.width
                height: optionsColumn.implicitHeight + 32
                radius: 20
                color: page.card
                Column {
                    id: optionsColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 12
                    Text {
                        text: "主题模式"
                        textFormat: Text.PlainText
                        color: page.ink
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Repeater {
                        model: page.controller ? page.controller.options : []
                        Rectangle {
                            id: option
                            objectName: "themeOption_" + modelData.value
                            required property var modelData
                            readonly property bool selected: page.controller && page.controller.mode === modelData.value
                            width: optionsColumn.width
                            height: 68
                            radius: 14
                            color: selected ? Qt.rgba(page.accent.r, page.accent.g, page.accent.b, page.dark ? 0.16 : 0.09)
                                            : Theme.chip
                            border.width: selected ? 1.5 : 1
                            border.color: selected ? page.accent : Theme.cardBorder
                            Rectangle {
                                id: glyph
                                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                                width: 36; height: 36; radius: 18
                                color: option.selected ? page.accent : (page.dark ? "#2E303E" : "#E9EBF2")
                                Text {
                                    anchors.centerIn: parent
                                    text: option.modelData.value === "auto" ? "A" : (option.modelData.value === "light" ? "☀" : "☾")
                                    color: option.selected ? Theme.onAccent : page.softInk
                                    font.pixelSize: 17
                                }
                            }
                            Column {
                                anchors { left: glyph.right; leftMargin: 12; right: check.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                                spacing: 3
                                Text {
                                    text: option.modelData.title
                                    textFormat: Text.PlainText
                                    color: option.selected ? page.accent : page.ink
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    text: option.modelData.subtitle
                                    textFormat: Text.PlainText
                                    color: page.softInk
                                    font.pixelSize: 12
                                }
                            }
                            Text {
                                id: check
                                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                                visible: option.selected
                                text: "✓"
                                color: page.accent
                                font.pixelSize: 18
                                font.bold: true
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: page.controller.selectThemeMode(option.modelData.value)
                            }
                        }
                    }
                }
            }
        }
    }
}
