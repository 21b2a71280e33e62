import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame

// The card of the hub's form dialogs: 85 % of the logical screen width, at
// most 85 % of its height with the content scrolling, a header with the
// title and a round close button. The form goes into `content`.
Rectangle {
    id: dialog
    property int routeId: -1
    property var routeArgs: ({})
    property string title: ""
    default property alias content: form.data

    implicitWidth: ScreenMetrics.logicalScreenWidth * 0.85
    implicitHeight: Math.min(column.implicitHeight + 40, ScreenMetrics.logicalScreenHeight * 0.85)
    width: implicitWidth
    height: implicitHeight
    radius: 20
    color: Theme.isDark ? "#23242B" : "#FFFFFF"

    DialogScrim {}

    Flickable {
        anchors.fill: parent
        anchors.margins: 20
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 16
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "dialogTitle"
                    Layout.fillWidth: true
                    text: dialog.title
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 19
                    font.bold: true
                }
                RoundButton {
                    objectName: "closeButton"
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                    flat: true
                    background: Rectangle { radius: 18; color: Theme.chip }
                    contentItem: Text {
                        text: "✕"
                        textFormat: Text.PlainText
                        color: Theme.softInk
                        font.pixelSize: 14
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: Router.remove(dialog.routeId)
                }
            }
            ColumnLayout {
                id: form
                Layout.fillWidth: true
                spacing: 14
            }
        }
    }
}
