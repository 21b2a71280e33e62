import QtQuick
import QtQuick.Controls

// Shown for a route whose feature has not arrived yet.
Page {
    id: page
    objectName: "underDevelopmentPage"
    property string featureName: ""
    Column {
        anchors.centerIn: parent
        spacing: 12
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "功能开发中"
            font.pixelSize: 20
            textFormat: Text.PlainText
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.featureName
            opacity: 0.6
            textFormat: Text.PlainText
        }
    }
}
