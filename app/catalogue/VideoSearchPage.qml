import QtQuick
import QtQuick.Controls
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Catalogue

// "/sousuo": one keyword searched across every source. Header with the search
// field, a progress strip while a run is going, and one of three bodies: the
// history, the results grouped by title, or the retry view.
Page {
    id: page
    objectName: "videoSearchPage"
    property int routeId: 0
    property var routeArgs: ({})
    property var controller: null
    property var historyController: null

    readonly property bool dark: Theme.isDark
    readonly property color ink: dark ? "#F0F1F5" : "#1B1C22"
    readonly property color softInk: dark ? "#9EA1AF" : Theme.faintInk
    readonly property color card: dark ? "#1B1C25" : "#FFFFFF"
    readonly property color field: dark ? "#24252F" : "#F0F2F7"
    readonly property color accent: dark ? "#6EA8FF" : "#3D8BFF"

    // Which body shows: 0 history, 1 results, 2 retry.
    readonly property int body: !controller ? 0 : controller.noResult ? 2 : controller.searching ? 1 : 0

    Component.onCompleted: {
        controller = Controllers.ensure("VideoSearchController", routeId)
        if (controller && controller.autofocus)
            searchField.forceActiveFocus()
    }

    function openSheet(title, cover) {
        linePicker.title = title
        linePicker.cover = cover
        linePicker.open()
    }

    Connections {
        target: page.controller
        function onUnfocusRequested() { searchField.focus = false; page.forceActiveFocus() }
    }

    background: Rectangle { color: page.dark ? "#111218" : "#F4F5F9" }

    header: Rectangle {
        objectName: "searchHeader"
        height: 60
        color: page.dark ? "#16171E" : "#FFFFFF"

        Row {
            anchors { fill: parent; leftMargin: 10; rightMargin: 12 }
            spacing: 8

            // circular back button
            Rectangle {
                objectName: "backButton"
                width: 38; height: 38; radius: 19
                anchors.verticalCenter: parent.verticalCenter
                color: page.field
                Text {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -2
                    text: "‹"
                    font.pixelSize: 26
                    color: page.ink
                }
                MouseArea { anchors.fill: parent; onClicked: Router.goBack() }
            }

            Rectangle {
                id: box
                width: parent.width - 38 - 64 - 16
                height: 40
                radius: 20
                anchors.verticalCenter: parent.verticalCenter
                color: page.field
                border.width: searchField.activeFocus ? 1.5 : 0
                border.color: page.accent

                SearchGlyph {
                    id: glyph
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    color: page.softInk
                }
                TextField {
                    id: searchField
                    objectName: "searchField"
                    anchors { left: glyph.right; leftMargin: 4; right: clearIcon.left; verticalCenter: parent.verticalCenter }
                    background: null
                    placeholderText: "搜索影片、剧集..."
                    placeholderTextColor: page.softInk
                    color: page.ink
                    font.pixelSize: 15
                    selectByMouse: true
                    text: SearchState.searchFieldText
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextEdited: if (page.controller) page.controller.setKeywordFromField(text)
                    onAccepted: if (page.controller) page.controller.submitFromKeyboard(text)
                }
                Rectangle {
                    id: clearIcon
                    objectName: "clearButton"
                    width: 20; height: 20; radius: 10
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    visible: SearchState.searchFieldText.length > 0
                    color: page.softInk
                    opacity: 0.7
                    Text { anchors.centerIn: parent; text: "×"; color: page.card; font.pixelSize: 15; font.bold: true }
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: if (page.controller) page.controller.clearSearchField()
                    }
                }
            }

            Rectangle {
                objectName: "searchButton"
                width: 64; height: 38; radius: 19
                anchors.verticalCenter: parent.verticalCenter
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: page.dark ? "#4F9BFF" : "#3D77C4" }
                    GradientStop { position: 1; color: page.dark ? "#2F6BFF" : "#2F6AFC" }
                }
                Text { anchors.centerIn: parent; text: "搜索"; color: Theme.onFill("#4F9BFF", "#2F6BFF"); font.pixelSize: 15; font.weight: Font.DemiBold }
                MouseArea { anchors.fill: parent; onClicked: if (page.controller) page.controller.submitSearch() }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: page.dark ? "#22232C" : "#ECEEF3" }
    }

    Column {
        anchors.fill: parent

        SearchProgressStrip {
            id: strip
            width: parent.width
            visible: page.controller !== null && page.controller.searching
            controller: page.controller
            dark: page.dark
        }

        Loader {
            width: parent.width
            height: parent.height - (strip.visible ? strip.height : 0)
            sourceComponent: page.body === 2 ? retryComponent : page.body === 1 ? resultsComponent : historyComponent
        }
    }

    Component {
        id: historyComponent
        SearchHistoryBlock {
            host: page
            onChipTapped: keyword => page.controller.searchKeywordChip(keyword)
        }
    }
    Component {
        id: resultsComponent
        SearchResultsView {
            host: page
            controller: page.controller
            onGroupTapped: (title, cover) => page.openSheet(title, cover)
        }
    }
    Component {
        id: retryComponent
        SearchRetryView {
            host: page
            onRetry: page.controller.startVideoSearch()
        }
    }

    LinePickerSheet {
        id: linePicker
        host: page
        controller: page.controller
    }
}
