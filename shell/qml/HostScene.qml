import QtQuick

// The host window's content before the application runs: the first-launch
// notice or the loading screen, chosen by the host.
Rectangle {
    id: scene
    objectName: "hostScene"
    color: "#555555"

    NoticeScreen {
        objectName: "noticeScreen"
        anchors.fill: parent
        visible: host.screen === "notice"
    }

    LoadingScreen {
        objectName: "loadingScreen"
        anchors.fill: parent
        visible: host.screen === "loading"
        skipVisible: host.skipVisible
        onSkipClicked: host.skip()
    }
}
