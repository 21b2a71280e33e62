import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Frame

// A labelled one-line field of the hub's dialogs. It opens empty; every edit
// is reported through `edited` (the owner writes it to its controller).
ColumnLayout {
    id: field
    property string label: ""
    property string hint: ""
    property string glyph: ""
    property alias text: input.text
    signal edited(string text)
    spacing: 6
    Layout.fillWidth: true
    Text {
        text: field.label
        textFormat: Text.PlainText
        color: Theme.softInk
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    TextField {
        id: input
        objectName: field.objectName + "Input"
        Layout.fillWidth: true
        placeholderText: field.hint
        placeholderTextColor: Theme.faintInk
        color: Theme.ink
        selectByMouse: true
        leftPadding: field.glyph.length ? 40 : 14
        background: Rectangle {
            implicitHeight: 46
            radius: 12
            color: Theme.field
            border.width: input.activeFocus ? 1.5 : (Theme.fieldBorder.a > 0 ? 1 : 0)
            border.color: input.activeFocus ? Theme.accent : Theme.fieldBorder
            Text {
                visible: field.glyph.length > 0
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: field.glyph
                textFormat: Text.PlainText
                color: Theme.faintInk
                font.pixelSize: 16
            }
        }
        onTextEdited: field.edited(text)
    }
}
