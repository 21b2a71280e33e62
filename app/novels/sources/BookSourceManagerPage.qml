import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Novels

// 书源: the stored sources with ticks and switches, the name filter, the
// bulk actions in the bottom bar, the batch validation's progress and the
// per-source menu at the touch point.
Page {
    id: page
    objectName: "bookSourceManagerPage"
    property int routeId: -1
    property var routeArgs: ({})
    readonly property bool landscape: width > height
    readonly property int pad: landscape ? 20 : 12
    property alias managerState: manager
    property bool shownOnce: false

    BookSourceManagerState { id: manager; objectName: "bookSourceManagerState" }
    Component.onCompleted: manager.start()
    // Back from the import page: the full list again.
    StackView.onActivated: {
        if (page.shownOnce)
            manager.reloadSources()
        page.shownOnce = true
    }

    function addSources() {
        if (typeof NovelNavigator !== "undefined" && Router.topId() !== page.routeId)
            NovelNavigator.push("source_add")
        else
            Router.pushPage("qrc:/Yunjian/Novels/sources/BookSourceImportPage.qml")
    }

    background: Rectangle { color: Theme.page }

    header: Rectangle {
        height: 58
        color: Theme.page
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: page.pad
            anchors.rightMargin: page.pad
            spacing: 10
            Text { text: "\u2630"; color: Theme.accent; font.pixelSize: 18; textFormat: Text.PlainText }
            Text {
                Layout.fillWidth: true
                text: "书源"
                color: Theme.ink
                font.pixelSize: 20
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            Rectangle {
                Layout.preferredWidth: page.landscape ? 260 : 160
                Layout.preferredHeight: 36
                radius: 18
                color: Theme.card
                border.color: filterField.activeFocus ? Theme.accent : Theme.cardBorder
                Text {
                    id: searchIcon
                    anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    text: "\u2315"
                    color: Theme.faintInk
                    font.pixelSize: 16
                    textFormat: Text.PlainText
                }
                TextField {
                    id: filterField
                    objectName: "sourceFilterField"
                    anchors { left: searchIcon.right; leftMargin: 2; right: clearIcon.visible ? clearIcon.left : parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                    placeholderText: "搜索书源"
                    placeholderTextColor: Theme.faintInk
                    color: Theme.ink
                    font.pixelSize: 14
                    background: null
                    text: manager.filterText
                    onTextEdited: manager.filterText = text
                    onAccepted: manager.submitFilter()
                    inputMethodHints: Qt.ImhNoPredictiveText
                }
                Text {
                    id: clearIcon
                    objectName: "sourceFilterClear"
                    visible: manager.filterText.length > 0
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    text: "\u2715"
                    color: Theme.faintInk
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: manager.clearFilter() }
                }
            }
            Rectangle {
                objectName: "addSourceButton"
                width: 36; height: 36; radius: 18
                color: addArea.pressed ? Qt.darker(Theme.accent, 1.1) : Theme.accent
                Text { anchors.centerIn: parent; text: "+"; color: Theme.onAccent; font.pixelSize: 22; textFormat: Text.PlainText }
                MouseArea { id: addArea; anchors.fill: parent; onClicked: page.addSources() }
                HoverTip { text: "添加书源" }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: page.pad
        anchors.topMargin: 4
        radius: 20
        color: Theme.card
        border.color: Theme.cardBorder
        clip: true

        BusyIndicator {
            objectName: "sourcesLoading"
            anchors.centerIn: parent
            width: 32; height: 32
            running: manager.loading
            visible: manager.loading
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6
            visible: !manager.loading

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.preferredWidth: 34 }
                Text {
                    Layout.fillWidth: true
                    Layout.preferredWidth: page.landscape ? 3 : 1
                    text: "名称/分组"; color: Theme.faintInk; font.pixelSize: 12; textFormat: Text.PlainText
                }
                Text {
                    visible: page.landscape
                    Layout.fillWidth: true
                    Layout.preferredWidth: 4
                    text: "网站源"; color: Theme.faintInk; font.pixelSize: 12; textFormat: Text.PlainText
                }
                Text {
                    Layout.preferredWidth: 56
                    horizontalAlignment: Text.AlignHCenter
                    text: "启用"; color: Theme.faintInk; font.pixelSize: 12; textFormat: Text.PlainText
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "sourceList"
                    anchors.fill: parent
                    model: manager.model
                    spacing: 6
                    clip: true
                    visible: count > 0
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Rectangle {
                        id: row
                        required property int index
                        required property var sourceId
                        required property string name
                        required property string group
                        required property string url
                        required property bool sourceEnabled
                        required property bool selected
                        width: list.width
                        height: Math.max(56, rowLayout.implicitHeight + 16)
                        radius: 12
                        color: rowArea.pressed ? Theme.chip : (row.selected ? Theme.accentSoft : "transparent")
                        MouseArea {
                            id: rowArea
                            anchors.fill: parent
                            onClicked: function(mouse) {
                                const p = row.mapToItem(page, mouse.x, mouse.y)
                                manager.showSourceMenu(p.x, p.y, row.index)
                            }
                        }
                        RowLayout {
                            id: rowLayout
                            anchors.fill: parent
                            anchors.leftMargin: 2
                            anchors.rightMargin: 4
                            spacing: 8
                            SourceCheckBox {
                                objectName: "sourceCheck"
                                checked: row.selected
                                onToggled: manager.setSelected(row.index, checked)
                            }
                            Column {
                                Layout.fillWidth: true
                                Layout.preferredWidth: page.landscape ? 3 : 1
                                spacing: 4
                                Text {
                                    width: parent.width
                                    text: row.name
                                    color: Theme.ink
                                    font.pixelSize: 15
                                    font.bold: true
                                    maximumLineCount: 2
                                    wrapMode: Text.WrapAnywhere
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                }
                                Rectangle {
                                    visible: row.group.length > 0
                                    width: Math.min(groupText.implicitWidth + 14, parent.width)
                                    height: 20
                                    radius: 10
                                    color: Theme.accentSoft
                                    Text {
                                        id: groupText
                                        anchors.centerIn: parent
                                        width: Math.min(implicitWidth, parent.width - 14)
                                        text: row.group
                                        color: Theme.accent
                                        font.pixelSize: 11
                                        elide: Text.ElideRight
                                        textFormat: Text.PlainText
                                    }
                                }
                            }
                            Text {
                                visible: page.landscape
                                Layout.fillWidth: true
                                Layout.preferredWidth: 4
                                text: row.url
                                color: Theme.softInk
                                font.pixelSize: 13
                                maximumLineCount: 2
                                wrapMode: Text.WrapAnywhere
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            SourceSwitch {
                                objectName: "sourceSwitch"
                                scale: 0.85
                                checked: row.sourceEnabled
                                onToggled: manager.setSourceEnabled(row.index, checked)
                            }
                        }
                    }
                }

                Column {
                    objectName: "sourcesEmpty"
                    anchors.centerIn: parent
                    spacing: 10
                    visible: list.count === 0
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72; height: 72; radius: 36
                        color: Theme.accentSoft
                        Text { anchors.centerIn: parent; text: "\u2630"; color: Theme.accent; font.pixelSize: 30; textFormat: Text.PlainText }
                    }
                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: "暂无书源"; color: Theme.ink; font.pixelSize: 16; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: "点击右上角 + 添加书源"; color: Theme.faintInk; font.pixelSize: 13; textFormat: Text.PlainText }
                }
            }

            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }

            // The bottom bar.
            RowLayout {
                objectName: "sourceBottomBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                visible: !manager.validating
                spacing: 6
                SourceCheckBox {
                    objectName: "selectAllCheck"
                    checked: manager.allSelected
                    onToggled: manager.setAllSelected(checked)
                }
                Text {
                    objectName: "selectAllText"
                    text: manager.selectAllText
                    color: Theme.ink
                    font.pixelSize: 14
                    textFormat: Text.PlainText
                }
                Item { Layout.fillWidth: true }
                Button {
                    id: invertButton
                    objectName: "invertSelection"
                    text: "反选"
                    flat: true
                    onClicked: manager.invertSelection()
                    contentItem: Text { text: "反选"; color: Theme.accent; font.pixelSize: 14; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; textFormat: Text.PlainText }
                    background: Rectangle { radius: 16; color: invertButton.pressed ? Theme.chip : Theme.accentSoft; implicitWidth: 60; implicitHeight: 32 }
                }
                Button {
                    objectName: "deleteSelected"
                    visible: page.landscape
                    text: "删除"
                    onClicked: manager.deleteSelected()
                    contentItem: Text { text: "删除"; color: Theme.onFill(Theme.danger); font.pixelSize: 14; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; textFormat: Text.PlainText }
                    background: Rectangle { radius: 16; color: Theme.danger; implicitWidth: 64; implicitHeight: 32 }
                }
                Button {
                    id: moreButton
                    objectName: "moreActions"
                    text: "\u22EF"
                    flat: true
                    contentItem: Text { text: "\u22EF"; color: Theme.ink; font.pixelSize: 20; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; textFormat: Text.PlainText }
                    background: Rectangle { radius: 16; color: moreButton.pressed ? Theme.chip : "transparent"; implicitWidth: 40; implicitHeight: 32 }
                    ToolTip.visible: hovered
                    ToolTip.text: "更多操作"
                    onClicked: moreMenu.popup(moreButton, 0, -260)
                    Menu {
                        id: moreMenu
                        objectName: "moreActionsMenu"
                        MenuItem { text: "启用所选"; onTriggered: manager.runMoreAction(0) }
                        MenuItem { text: "禁用所选"; onTriggered: manager.runMoreAction(1) }
                        MenuItem { text: "校验所选"; onTriggered: manager.runMoreAction(2) }
                        MenuItem {
                            objectName: "deleteSelectedMenu"
                            text: "删除所选"
                            visible: !page.landscape
                            height: visible ? implicitHeight : 0
                            onTriggered: manager.runMoreAction(3)
                            contentItem: Text { text: "删除所选"; color: Theme.danger; font.pixelSize: 14; textFormat: Text.PlainText; verticalAlignment: Text.AlignVCenter }
                        }
                        MenuItem { text: "选择所有禁用"; onTriggered: manager.runMoreAction(4) }
                        MenuItem { text: "选择所有启用"; onTriggered: manager.runMoreAction(5) }
                    }
                }
            }

            RowLayout {
                objectName: "validationBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                visible: manager.validating
                spacing: 8
                BusyIndicator { width: 18; height: 18; Layout.preferredWidth: 18; Layout.preferredHeight: 18; running: manager.validating }
                Text {
                    objectName: "validationStatus"
                    Layout.fillWidth: true
                    text: "校验中... " + manager.validationStatus
                    color: Theme.ink
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Button {
                    objectName: "stopValidation"
                    text: "停止"
                    onClicked: manager.stopValidation()
                    contentItem: Text { text: "停止"; color: "white"; font.pixelSize: 14; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; textFormat: Text.PlainText }
                    background: Rectangle { radius: 16; color: Theme.danger; implicitWidth: 64; implicitHeight: 32 }
                }
            }
        }
    }

    Menu {
        id: rowMenu
        objectName: "sourceRowMenu"
        onClosed: manager.closeMenu()
        background: Rectangle { implicitWidth: 160; radius: 14; color: Theme.card; border.color: Theme.cardBorder }
        MenuItem {
            objectName: "sourceMenuValidate"
            text: "\u2713  校验书源"
            onTriggered: manager.chooseMenuItem(0)
            contentItem: Text { text: "\u2713  校验书源"; color: Theme.ink; font.pixelSize: 14; textFormat: Text.PlainText; verticalAlignment: Text.AlignVCenter }
        }
        MenuItem {
            objectName: "sourceMenuCopy"
            text: "\u{1F4CB}  复制到剪贴板"
            onTriggered: manager.chooseMenuItem(1)
            contentItem: Text { text: "\u{1F4CB}  复制到剪贴板"; color: Theme.ink; font.pixelSize: 14; textFormat: Text.PlainText; verticalAlignment: Text.AlignVCenter }
        }
    }
    Connections {
        target: manager
        function onMenuChanged() {
            if (manager.menuOpen && !rowMenu.visible)
                rowMenu.popup(page, manager.menuPosition.x, manager.menuPosition.y)
        }
    }
}
