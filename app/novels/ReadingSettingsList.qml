import QtQuick
import QtQuick.Controls
import Yunjian.Frame
import Yunjian.Novels

// The reading settings: one column as tall as its rows (the host scrolls it),
// editing the current display settings in place; every change is written.
Column {
    id: list
    objectName: "readingSettingsList"
    width: parent ? parent.width : 390
    property alias controller: settings

    ReadingSettingsController { id: settings }

    component SettingRow: Rectangle {
        id: row
        property string title
        property string subtitle
        property string field
        property bool isSwitch: false
        property bool isColour: false
        signal tapped()
        width: list.width
        height: subtitle.length > 0 ? 64 : 52
        color: Theme.card
        Column {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            Text { text: row.title; color: Theme.ink; font.pixelSize: 16; textFormat: Text.PlainText }
            Text { visible: row.subtitle.length > 0; text: row.subtitle; color: Theme.faintInk; font.pixelSize: 12; textFormat: Text.PlainText }
        }
        Text {
            visible: !row.isSwitch && !row.isColour
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: { settings.revision; return settings.trailingText(row.field) }
            color: Theme.softInk
            textFormat: Text.PlainText
        }
        Rectangle {
            visible: row.isColour
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            width: 30; height: 30; radius: 15
            border.color: Theme.cardBorder
            color: { settings.revision; var v = settings.value(row.field); return row.isColour ? Qt.rgba(((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, ((v / 16777216) & 255) / 255) : "transparent" }
        }
        Switch {
            visible: row.isSwitch
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            checked: { settings.revision; var v = settings.value(row.field); return v === true || v === 1 }
            onToggled: settings.choose(row.field, checked)
        }
        MouseArea {
            anchors.fill: parent
            enabled: !row.isSwitch
            onClicked: row.tapped()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
    }

    function openWheel(field, min, max, decimals) {
        wheel.field = field
        wheel.decimals = decimals
        wheel.values = settings.wheelValues(min, max, decimals)
        wheel.startIndex = settings.wheelIndex(min, max, decimals, settings.value(field))
        wheel.open()
    }

    SettingRow { title: "页边距 左"; subtitle: "阅读页面和四周的边距"; field: "marginLeft"; onTapped: list.openWheel(field, 0, 200, 0) }
    SettingRow { title: "页边距 右"; subtitle: "阅读页面和四周的边距"; field: "marginRight"; onTapped: list.openWheel(field, 0, 200, 0) }
    SettingRow { title: "页边距 上"; subtitle: "阅读页面和四周的边距"; field: "marginTop"; onTapped: list.openWheel(field, 0, 300, 0) }
    SettingRow { title: "页边距 下"; subtitle: "阅读页面和四周的边距"; field: "marginBottom"; onTapped: list.openWheel(field, 0, 100, 0) }
    SettingRow { title: "标题和正文间距"; subtitle: "标题和正文之间的留白"; field: "titleMargin"; onTapped: list.openWheel(field, 0, 100, 0) }
    SettingRow { title: "行间距"; subtitle: "正文行距，缩放倍数1为基准"; field: "lineSpace"; onTapped: list.openWheel(field, 0.8, 3, 1) }
    SettingRow { title: "段落留白"; subtitle: "段落开头的空格数"; field: "spaceParagraph"; onTapped: list.openWheel(field, 0, 10, 0) }
    SettingRow { title: "段落间距"; subtitle: "每个段落之间空一行"; field: "paragraphSpace"; isSwitch: true }
    SettingRow { title: "正文颜色"; field: "textColor"; isColour: true }
    SettingRow { title: "标题颜色"; field: "titleColor"; isColour: true }
    SettingRow { title: "背景色"; field: "backgroundColor"; isColour: true }
    SettingRow { title: "标题加粗"; field: "isTitleBold"; isSwitch: true }
    SettingRow { title: "正文加粗"; field: "isTextBold"; isSwitch: true }
    SettingRow { title: "翻页动画"; field: "animPage"; isSwitch: true }
    SettingRow { title: "自定义字体"; subtitle: "选择使用内置的字体"; field: "fontPath" }
    SettingRow { title: "阅读方向"; subtitle: "自定义阅读界面的方向"; field: "direction" }

    // The number wheel: 取消 closes with nothing, 确定 with the centred value.
    Popup {
        id: wheel
        objectName: "numberWheelDialog"
        property string field
        property int decimals: 0
        property var values: []
        property int startIndex: 0
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 280
        padding: 16
        background: Rectangle { color: Theme.card; radius: 8 }
        onOpened: {
            tumbler.currentIndex = startIndex
            tumbler.positionViewAtIndex(startIndex, Tumbler.Center)
        }
        contentItem: Column {
            spacing: 12
            Tumbler {
                id: tumbler
                objectName: "numberWheel"
                width: parent.width
                height: 200
                visibleItemCount: 5
                wrap: false
                model: wheel.values
                delegate: Text {
                    required property var modelData
                    required property int index
                    text: modelData
                    height: 40
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.ink
                    font.pixelSize: 18
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 3
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button { text: "取消"; onClicked: wheel.close() }
                Button {
                    objectName: "numberWheelConfirm"
                    text: "确定"
                    onClicked: {
                        var v = Number(wheel.values[tumbler.currentIndex])
                        settings.choose(wheel.field, wheel.decimals === 0 ? Math.trunc(v) : v)
                        wheel.close()
                    }
                }
            }
        }
    }
}
