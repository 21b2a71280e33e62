import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Yunjian.Frame

// NumberWheelDialog: a wheel of numbers (rows 40 high, 200 high in all), no
// title; "取消" closes with nothing, "确定" emits chosen with the centred
// value (a whole number when decimals is 0). Tapping outside closes it with
// nothing. Open with show(values, selectedIndex, decimals).
Popup {
    id: dialog
    objectName: "numberWheelDialog"
    property var values: []
    property int selectedIndex: 0
    property int decimals: 0
    signal chosen(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    width: 280
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { color: Theme.card; radius: 12; border.color: Theme.cardBorder }

    function show(list, index, digits) {
        values = list
        decimals = digits
        selectedIndex = Math.max(0, index)
        open()
    }
    onOpened: {
        tumbler.currentIndex = selectedIndex
        tumbler.positionViewAtIndex(selectedIndex, Tumbler.Center)
    }

    contentItem: Column {
        spacing: 12
        Item {
            width: parent.width
            height: 200
            Rectangle {
                anchors.centerIn: parent
                width: parent.width; height: 40; radius: 8
                color: Theme.accentSoft
            }
            Tumbler {
                id: tumbler
                objectName: "numberWheel"
                anchors.fill: parent
                visibleItemCount: 5
                wrap: false
                model: dialog.values
                onCurrentIndexChanged: dialog.selectedIndex = currentIndex
                delegate: Text {
                    required property var modelData
                    required property int index
                    text: modelData
                    height: 40
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.ink
                    font.pixelSize: 20
                    font.bold: index === tumbler.currentIndex
                    // The rows around the chosen one fade, yet stay legible.
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 5
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button { objectName: "numberWheelCancel"; text: "取消"; flat: true; onClicked: dialog.close() }
            Button {
                objectName: "numberWheelConfirm"
                text: "确定"
                highlighted: true
                Material.accent: Theme.accentDeep
                onClicked: {
                    var v = Number(dialog.values[dialog.selectedIndex])
                    dialog.close()
                    dialog.chosen(dialog.decimals === 0 ? Math.trunc(v) : v)
                }
            }
        }
    }
}
