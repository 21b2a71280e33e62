import QtQuick

// While the advertising path runs: a loading line and, after a while, a
// button that starts the application at once.
Rectangle {
    id: loadingScreen
    property bool skipVisible: false
    signal skipClicked()

    color: "#555555"

    Text {
        id: label
        objectName: "loadingText"
        anchors.centerIn: parent
        text: "正在加载中..."
        textFormat: Text.PlainText
        color: "red"
        font.bold: true
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
    }

    Rectangle {
        id: skipButton
        objectName: "skipButton"
        anchors.top: label.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: 200
        height: 50
        radius: 10
        visible: loadingScreen.skipVisible
        color: tap.pressed ? "#e0e0e0" : "white"

        Text {
            objectName: "skipText"
            anchors.centerIn: parent
            text: "跳过"
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 15
        }

        TapHandler {
            id: tap
            onTapped: loadingScreen.skipClicked()
        }
    }
}
