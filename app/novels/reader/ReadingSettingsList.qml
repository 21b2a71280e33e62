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
    property alias controller: readingSettings

    ReadingSettingsController { id: readingSettings }

    component SettingRow: Rectangle {
        id: row
        objectName: "settingRow_" + field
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
            text: { readingSettings.revision; return readingSettings.trailingText(row.field) }
            color: Theme.softInk
            textFormat: Text.PlainText
        }
        Rectangle {
            id: swatch
            objectName: "swatch_" + row.field
            visible: row.isColour
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            width: 30; height: 30; radius: 15
            // A colour close to the row's own (black text on a dark row)
            // still shows: a ring that stands out from the row.
            border.width: Theme.swatchNeedsRing(color, row.color) ? 2 : 1
            border.color: Theme.swatchRing(color, row.color)
            color: { readingSettings.revision; var v = readingSettings.value(row.field); return row.isColour ? Qt.rgba(((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, ((v / 16777216) & 255) / 255) : "transparent" }
        }
        Switch {
            visible: row.isSwitch
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            checked: { readingSettings.revision; var v = readingSettings.value(row.field); return v === true || v === 1 }
            onToggled: readingSettings.choose(row.field, checked)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!row.isSwitch) { row.tapped(); return }
                var v = readingSettings.value(row.field)
                readingSettings.choose(row.field, !(v === true || v === 1))
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
    }

    function openWheel(field, min, max, decimals) {
        wheel.field = field
        wheel.show(readingSettings.wheelValues(min, max, decimals),
                   readingSettings.wheelIndex(min, max, decimals, readingSettings.value(field)), decimals)
    }
    function openColour(field) {
        colourPicker.field = field
        var v = readingSettings.value(field)
        colourPicker.show(Qt.rgba(((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255,
                                  Math.floor(v / 16777216) % 256 / 255))
    }
    function openFonts() {
        var rows = readingSettings.fontChoices()
        for (var i = 0; i < rows.length; ++i) {
            rows[i].value = rows[i].key
            rows[i].family = rows[i].key.length > 0 ? readingSettings.fontFamily(rows[i].key) : ""
        }
        fontChooser.rows = rows
        var current = readingSettings.value("fontPath")
        fontChooser.current = current === undefined || current === null ? "" : current
        fontChooser.open()
    }
    function openDirections() {
        directionChooser.current = readingSettings.value("direction")
        directionChooser.open()
    }

    SettingRow { title: "页边距 左"; subtitle: "阅读页面和四周的边距"; field: "marginLeft"; onTapped: list.openWheel(field, 0, 200, 0) }
    SettingRow { title: "页边距 右"; subtitle: "阅读页面和四周的边距"; field: "marginRight"; onTapped: list.openWheel(field, 0, 200, 0) }
    SettingRow { title: "页边距 上"; subtitle: "阅读页面和四周的边距"; field: "marginTop"; onTapped: list.openWheel(field, 0, 300, 0) }
    SettingRow { title: "页边距 下"; subtitle: "阅读页面和四周的边距"; field: "marginBottom"; onTapped: list.openWheel(field, 0, 100, 0) }
    SettingRow { title: "标题和正文间距"; subtitle: "标题和正文之间的留白"; field: "titleMargin"; onTapped: list.openWheel(field, 0, 100, 0) }
    SettingRow { title: "行间距"; subtitle: "正文行距，缩放倍数1为基准"; field: "lineSpace"; onTapped: list.openWheel(field, 0.8, 3, 1) }
    SettingRow { title: "段落留白"; subtitle: "段落开头的空格数"; field: "spaceParagraph"; onTapped: list.openWheel(field, 0, 10, 0) }
    SettingRow { title: "段落间距"; subtitle: "每个段落之间空一行"; field: "paragraphSpace"; isSwitch: true }
    SettingRow { objectName: "textColorRow"; title: "正文颜色"; field: "textColor"; isColour: true; onTapped: list.openColour(field) }
    SettingRow { title: "标题颜色"; field: "titleColor"; isColour: true; onTapped: list.openColour(field) }
    SettingRow { title: "背景色"; field: "backgroundColor"; isColour: true; onTapped: list.openColour(field) }
    SettingRow { title: "标题加粗"; field: "isTitleBold"; isSwitch: true }
    SettingRow { title: "正文加粗"; field: "isTextBold"; isSwitch: true }
    SettingRow { title: "翻页动画"; field: "animPage"; isSwitch: true }
    SettingRow { objectName: "fontRow"; title: "自定义字体"; subtitle: "选择使用内置的字体"; field: "fontPath"; onTapped: list.openFonts() }
    SettingRow { objectName: "directionRow"; title: "阅读方向"; subtitle: "自定义阅读界面的方向"; field: "direction"; onTapped: list.openDirections() }

    NumberWheelDialog {
        id: wheel
        property string field
        onChosen: value => readingSettings.choose(field, value)
    }
    ColorPickerDialog {
        id: colourPicker
        property string field
        onChosen: colour => readingSettings.choose(field, colour)
    }
    ChoiceListDialog {
        id: fontChooser
        objectName: "fontChooserDialog"
        title: "选择字体"
        onChosen: value => readingSettings.choose("fontPath", value)
    }
    ChoiceListDialog {
        id: directionChooser
        objectName: "directionChooserDialog"
        title: "选择方向"
        rows: [{ name: "跟随系统", value: 0 }, { name: "竖直", value: 1 }, { name: "横屏", value: 2 }]
        onChosen: value => readingSettings.choose("direction", value)
    }
}
