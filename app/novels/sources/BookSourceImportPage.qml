import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 添加书源: the link field with its spinner, the help button, the three
// import buttons, the help card and the log panel.
Page {
    id: page
    objectName: "bookSourceImportPage"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property bool landscape: width > height
    readonly property int pad: landscape ? 20 : 12
    property alias importState: importer

    BookSourceImportState { id: importer; objectName: "bookSourceImportState" }

    background: Rectangle { color: Theme.page }

    component ActionButton: Rectangle {
        id: actionButton
        property string label
        property string glyph
        property bool filled: false
        signal activated()
        Layout.fillWidth: true
        Layout.preferredHeight: 42
        radius: 12
        color: filled ? (area.pressed ? Qt.darker(Theme.accent, 1.1) : Theme.accent) : (area.pressed ? Theme.chip : "transparent")
        border.color: filled ? Theme.accent : Theme.cardBorder
        border.width: filled ? 0 : 1
        // Icon and label on one line: in a narrow button the label's type
        // shrinks to fit rather than wrapping.
        Row {
            anchors.centerIn: parent
            spacing: 6
            Text {
                id: glyphText
                anchors.verticalCenter: parent.verticalCenter
                text: actionButton.glyph
                color: actionButton.filled ? Theme.onAccent : Theme.accent
                font.pixelSize: 15
                textFormat: Text.PlainText
            }
            Text {
                objectName: actionButton.objectName + "Label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, actionButton.width - 16 - glyphText.width - parent.spacing)
                text: actionButton.label
                color: actionButton.filled ? Theme.onAccent : Theme.ink
                font.pixelSize: 14
                font.bold: actionButton.filled
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        MouseArea { id: area; anchors.fill: parent; onClicked: actionButton.activated() }
    }

    // The row's buttons reach the import state through the row's own
    // property: an inline component does not see the page's ids.
    component ActionRow: RowLayout {
        id: actionRow
        required property BookSourceImportState actions
        spacing: 10
        ActionButton { objectName: "importButton"; label: "导入"; glyph: "\u2193"; filled: true; onActivated: actionRow.actions.importAction() }
        ActionButton { objectName: "clipboardImportButton"; label: "粘贴板导入"; glyph: "\u{1F4CB}"; onActivated: actionRow.actions.importClipboardAction() }
        ActionButton { objectName: "recommendedButton"; label: "推荐源"; glyph: "\u2605"; onActivated: actionRow.actions.importRecommendedAction() }
    }

    header: Rectangle {
        height: 58
        color: Theme.page
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: page.pad
            anchors.rightMargin: page.pad
            spacing: 10
            SourcePageBack { id: back; routeId: page.routeId; onClicked: leavePage() }
            Text {
                text: "添加书源"
                color: Theme.ink
                font.pixelSize: 18
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                radius: 18
                color: Theme.card
                border.color: linkField.activeFocus ? Theme.accent : Theme.cardBorder
                Text {
                    id: linkIcon
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    text: "\u{1F517}"
                    font.pixelSize: 13
                    color: Theme.faintInk
                    textFormat: Text.PlainText
                }
                TextField {
                    id: linkField
                    objectName: "sourceLinkField"
                    anchors { left: linkIcon.right; leftMargin: 4; right: spinner.visible ? spinner.left : parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    placeholderText: "输入书源链接"
                    placeholderTextColor: Theme.faintInk
                    color: Theme.ink
                    font.pixelSize: 14
                    background: null
                    text: importer.sourceLinkField
                    onTextEdited: importer.sourceLinkField = text
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                }
                BusyIndicator {
                    id: spinner
                    objectName: "importSpinner"
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    width: 16; height: 16
                    running: importer.busy
                    visible: importer.busy
                }
            }
            Rectangle {
                objectName: "helpButton"
                width: 36; height: 36; radius: 18
                color: helpArea.pressed ? Theme.chip : Theme.card
                border.color: Theme.cardBorder
                Text { anchors.centerIn: parent; text: "?"; color: Theme.accent; font.pixelSize: 17; font.bold: true; textFormat: Text.PlainText }
                MouseArea { id: helpArea; anchors.fill: parent; onClicked: importer.showHelp() }
                HoverTip { text: "帮助" }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: page.pad
        anchors.topMargin: 4
        spacing: 12

        ActionRow { actions: importer; visible: page.landscape; Layout.fillWidth: true }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 24
            color: Theme.card
            border.color: Theme.cardBorder
            clip: true

            Flickable {
                id: scroller
                anchors.fill: parent
                anchors.margins: 16
                contentHeight: body.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: body
                    width: scroller.width
                    spacing: 14

                    ActionRow { actions: importer; visible: !page.landscape; Layout.fillWidth: true }

                    Rectangle {
                        objectName: "importHelpCard"
                        Layout.fillWidth: true
                        implicitHeight: helpColumn.implicitHeight + 24
                        radius: 14
                        color: Theme.accentSoft
                        Column {
                            id: helpColumn
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                            spacing: 6
                            Row {
                                spacing: 6
                                Text { text: "\u2139"; color: Theme.accent; font.pixelSize: 15; textFormat: Text.PlainText }
                                Text { text: "书源导入说明"; color: Theme.ink; font.pixelSize: 15; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                            }
                            Text {
                                width: parent.width
                                text: "使用 [阅读3.0] 书源规则，不完全兼容 [阅读2.0] 规则"
                                color: Theme.softInk; font.pixelSize: 13; wrapMode: Text.Wrap; textFormat: Text.PlainText
                            }
                            Repeater {
                                model: ["方式一：上方输入书源链接，点击【导入】", "方式二：复制配置内容到粘贴板，点击【粘贴板导入】", "同网址书源每次导入均覆盖内容"]
                                Text {
                                    required property string modelData
                                    width: helpColumn.width
                                    text: "• " + modelData
                                    color: Theme.softInk; font.pixelSize: 13; wrapMode: Text.Wrap; textFormat: Text.PlainText
                                }
                            }
                        }
                    }

                    Row {
                        spacing: 6
                        Text { text: "\u{1F41E}"; font.pixelSize: 14; color: Theme.softInk; textFormat: Text.PlainText }
                        Text { text: "调试日志"; color: Theme.ink; font.pixelSize: 15; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                    }

                    Rectangle {
                        objectName: "importLogPanel"
                        Layout.fillWidth: true
                        implicitHeight: Math.max(100, logText.implicitHeight + 24)
                        radius: 12
                        color: Theme.isDark ? "#15161C" : "#F6F7FA"
                        border.color: Theme.divider
                        Text {
                            id: marker
                            x: 12; y: 12
                            text: "\u203A"
                            color: Theme.accent
                            font.pixelSize: 14
                            font.bold: true
                            textFormat: Text.PlainText
                        }
                        TextEdit {
                            id: logText
                            objectName: "importLogText"
                            anchors { left: marker.right; leftMargin: 8; right: parent.right; rightMargin: 12; top: parent.top; topMargin: 12 }
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAnywhere
                            textFormat: TextEdit.PlainText
                            text: importer.importLog.length > 0 ? importer.importLog : "暂无日志"
                            color: importer.importLog.length > 0 ? Theme.ink : Theme.faintInk
                            font.family: "monospace"
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
    }
}
