import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 社区: the book-source catalogue in a web view; its import links open the
// choice between "直接导入" and "校验", then the progress dialog.
Page {
    id: page
    objectName: "bookSourceImportWebPage"
    property int routeId: -1
    property var routeArgs: ({})
    property alias webState: webImport

    SourceImportWebState { id: webImport; objectName: "sourceImportWebState" }
    Component.onCompleted: webImport.start()
    Component.onDestruction: webImport.close()

    background: Rectangle { color: Theme.isDark ? "#121212" : "#F2F3F7" }

    header: Item {
        height: 56 + ScreenMetrics.safeTop
        RowLayout {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 12; rightMargin: 12 }
            height: 56
            spacing: 10
            SourcePageBack { objectName: "webBack"; tip: "后退"; onClicked: webImport.back() }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                radius: 19
                color: Theme.card
                border.color: addressField.activeFocus ? Theme.accent : Theme.cardBorder
                Text {
                    id: globe
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    text: "\u{1F310}"
                    font.pixelSize: 13
                    color: Theme.faintInk
                    textFormat: Text.PlainText
                }
                TextField {
                    id: addressField
                    objectName: "webAddressField"
                    anchors { left: globe.right; leftMargin: 4; right: busyIndicator.visible ? busyIndicator.left : parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    placeholderText: "输入网址访问"
                    placeholderTextColor: Theme.faintInk
                    color: Theme.ink
                    font.pixelSize: 14
                    background: null
                    EnterKey.type: Qt.EnterKeyGo
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    text: webImport.addressText
                    onTextEdited: webImport.addressText = text
                    onAccepted: webImport.submitAddress()
                }
                BusyIndicator {
                    id: busyIndicator
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    width: 14; height: 14
                    running: webImport.loading
                    visible: webImport.loading
                }
            }
        }
    }

    NovelWebCard {
        anchors.fill: parent
        anchors.margins: 12
        anchors.topMargin: 4
        webState: webImport
    }
}
