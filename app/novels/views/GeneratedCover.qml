import QtQuick
import Qt5Compat.GraphicalEffects
import Yunjian.Frame
import Yunjian.Novels

// The cover drawn from a book's title (NovelCovers.art: the gradient pair and
// the letter). Variants: "search" (76 × 110, with the title at the bottom),
// "shelf" (80 × 110, no title, the "未读 " strip when unread > 0) and
// "detail" (fills its box, larger letter).
Item {
    id: cover
    objectName: "generatedCover"
    property string title: ""
    property string variant: "search"
    property int unread: 0
    property bool shadow: true
    readonly property var art: NovelCovers.art(title)
    readonly property string letter: art.letter
    readonly property int pair: art.pair
    readonly property bool rounded: variant !== "detail"
    width: variant === "shelf" ? 80 : 76
    height: 110

    // The shadow, offset down and blurred where shaders draw; the software
    // scene graph (offscreen tests) shows a soft dark plate instead.
    readonly property real shadowOpacity: Theme.isDark ? (variant === "detail" ? 0.35 : 0.5) : (variant === "shelf" ? 0.18 : 0.15)
    readonly property bool blurredShadow: GraphicsInfo.api !== GraphicsInfo.Software
    Loader {
        active: cover.shadow && cover.blurredShadow
        x: 0; y: cover.variant === "detail" ? 8 : 4
        width: parent.width; height: parent.height
        sourceComponent: RectangularGlow {
            glowRadius: cover.variant === "detail" ? 16 : 10
            cornerRadius: (cover.rounded ? 10 : 0) + glowRadius
            color: Qt.rgba(0, 0, 0, cover.shadowOpacity)
        }
    }
    Rectangle {
        visible: cover.shadow && !cover.blurredShadow
        x: 1; y: cover.variant === "detail" ? 8 : 4
        width: parent.width - 2; height: parent.height
        radius: cover.rounded ? 10 : 0
        color: "black"
        opacity: cover.shadowOpacity
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: cover.rounded ? 10 : 0
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: cover.art.from }
            GradientStop { position: 1; color: cover.art.to }
        }
        // Diagonal: a second, vertical layer shading the bottom-left corner.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(cover.art.to.r, cover.art.to.g, cover.art.to.b, 0.55) }
            }
        }
        NovelIcon {
            kind: "book"
            color: Qt.rgba(1, 1, 1, 0.15)
            Accessible.ignored: true // a watermark
            width: cover.variant === "detail" ? 50 : 42; height: width
            stroke: 2.2
            x: parent.width - width + 8
            y: -6
        }
        // The letter's shadow, 2 down: blurred by 6 where shaders draw, a
        // plain offset copy on the software scene graph.
        Loader {
            objectName: "coverLetterShadow"
            active: cover.blurredShadow
            x: letterText.x; y: letterText.y
            width: letterText.width; height: letterText.height
            sourceComponent: DropShadow {
                source: letterText
                verticalOffset: 2
                radius: 6
                samples: 13
                transparentBorder: true
                color: Qt.rgba(0, 0, 0, 0.15)
            }
        }
        Text {
            objectName: "coverLetterPlainShadow"
            visible: !cover.blurredShadow
            x: letterText.x; y: letterText.y + 2
            text: letterText.text
            textFormat: Text.PlainText
            color: Qt.rgba(0, 0, 0, 0.15)
            font: letterText.font
        }
        Text {
            id: letterText
            objectName: "coverLetter"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: cover.variant === "search" ? -6 : 0
            text: cover.letter
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.95)
            font.pixelSize: cover.variant === "detail" ? 42 : 34
            font.weight: Font.Bold
        }
        Text {
            visible: cover.variant === "search"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 4 }
            text: cover.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(1, 1, 1, 0.85)
            font.pointSize: 8.5 * 0.75 // 8.5 px at 96 dpi
            font.weight: Font.Medium
        }
        // The face's clip is square: the shade rounds its own bottom corners
        // as the face does, and its top (square) is cut by its own box.
        Item {
            objectName: "unreadStrip"
            visible: cover.variant === "shelf" && cover.unread > 0
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 22
            clip: true
            Rectangle {
                id: shade
                readonly property real hidden: radius / height
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: parent.height + radius
                radius: face.radius
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: shade.hidden; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.55) }
                }
            }
            Text {
                objectName: "unreadText"
                anchors { right: parent.right; bottom: parent.bottom; rightMargin: 6; bottomMargin: 4 }
                text: "未读 " + cover.unread
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
    }
}
