import QtQuick
import QtQuick.Controls

// The strip under the header while a run is shown: "正在搜索中 done/total"
// with a spinner, then "搜索完成".
Rectangle {
    id: strip
    objectName: "searchProgressStrip"
    property var controller: null
    property bool dark: false
    readonly property bool finished: controller !== null && controller.done >= controller.total
    readonly property string label: !controller ? "" : finished ? "搜索完成"
                                    : "正在搜索中 " + controller.done + "/" + controller.total

    height: 36
    color: dark ? Qt.rgba(0.43, 0.66, 1, 0.10) : Qt.rgba(0.24, 0.55, 1, 0.07)

    // a thin bar for the share of sources that have answered
    Rectangle {
        anchors.bottom: parent.bottom
        height: 2
        width: !strip.controller || strip.controller.total === 0 ? parent.width
               : parent.width * Math.min(1, strip.controller.done / strip.controller.total)
        color: strip.finished ? "#34C759" : "#3D8BFF"
        Behavior on width { NumberAnimation { duration: 200 } }
    }

    Row {
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        spacing: 8
        Rectangle {
            width: 16; height: 16; radius: 8
            anchors.verticalCenter: parent.verticalCenter
            color: strip.finished ? "#34C759" : "#3D8BFF"
            Text {
                anchors.centerIn: parent
                text: strip.finished ? "✓" : "⌕"
                color: "white"
                font.pixelSize: 11
                font.bold: true
            }
        }
        Text {
            objectName: "searchProgressText"
            anchors.verticalCenter: parent.verticalCenter
            text: strip.label
            textFormat: Text.PlainText
            color: strip.dark ? "#C9D6F2" : "#3A4A66"
            font.pixelSize: 13
        }
    }
    BusyIndicator {
        objectName: "searchSpinner"
        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
        width: 24; height: 24
        running: visible
        visible: strip.controller !== null && !strip.finished
    }
}
