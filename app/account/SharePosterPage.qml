import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Yunjian.Platform
import Yunjian.Frame
import Yunjian.Account

// "分享赚积分": the poster with the QR code of the invitation link, shared as
// a text or as a captured PNG.
RoutePage {
    id: page
    objectName: "sharePosterPage"
    property var controller: null
    readonly property string link: routeArgs.link || ""
    readonly property string imageUrl: routeArgs.imageUrl || ""
    readonly property bool wide: ScreenMetrics.isWideScreen
    readonly property size posterSize: controller ? controller.posterSizeFor(ScreenMetrics.logicalScreenWidth, wide,
                                                                             ScreenMetrics.isLandscape)
                                                  : Qt.size(0, 0)
    readonly property real qrSide: controller ? controller.qrSideFor(posterSize.width) : 0
    readonly property bool networkImage: imageUrl.indexOf("http") === 0

    Component.onCompleted: controller = Controllers.ensure("SharePosterController", routeId)

    background: Rectangle { color: Theme.page }
    header: AccountTopBar { title: "分享赚积分" }

    PressScale { id: press }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: page.posterSize.width
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            spacing: 24

            // The capture boundary: the poster and its overlay.
            Item {
                id: poster
                objectName: "posterBoundary"
                width: page.posterSize.width
                height: page.posterSize.height

                // A network poster (desktop User-Agent and Referer, cached).
                NetworkPoster {
                    id: networkPicture
                    objectName: "posterImage"
                    anchors.fill: parent
                    visible: page.networkImage
                    url: page.networkImage ? page.imageUrl : ""
                }
                // An asset of the application.
                Image {
                    id: assetPicture
                    anchors.fill: parent
                    visible: !page.networkImage
                    source: page.networkImage || page.imageUrl.length === 0 ? ""
                            : (page.imageUrl.indexOf("qrc:") === 0 || page.imageUrl.indexOf(":/") === 0 ? page.imageUrl
                               : "qrc:/" + page.imageUrl.replace(/^\/+/, ""))
                    sourceSize.width: page.posterSize.width
                    fillMode: Image.PreserveAspectCrop
                }
                Rectangle {
                    objectName: "posterImageFailed"
                    anchors.fill: parent
                    visible: page.imageUrl.length === 0
                             || (page.networkImage ? networkPicture.status === Image.Error : assetPicture.status === Image.Error)
                    color: "#9E9E9E"
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "🖼"; font.pixelSize: 48; textFormat: Text.PlainText; opacity: 0.7 }
                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "图片加载失败"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 15 }
                    }
                }
                // Softened corners.
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    radius: 16
                    border.width: 0
                }

                Row {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
                    spacing: 10
                    Rectangle {
                        width: parent.width - page.qrSide - parent.spacing
                        height: page.qrSide
                        radius: 12
                        color: Qt.rgba(0, 0, 0, 0.6)
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "全网VIP视频免费看"; textFormat: Text.PlainText; color: "white"; font.pixelSize: page.wide ? 18 : 15; font.weight: Font.Bold }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "长按识别二维码"; textFormat: Text.PlainText; color: "#FFD54F"; font.pixelSize: page.wide ? 14 : 12 }
                        }
                    }
                    Rectangle {
                        width: page.qrSide
                        height: page.qrSide
                        radius: 8
                        color: "white"
                        QrCodeItem {
                            objectName: "posterQrCode"
                            anchors.fill: parent
                            text: page.link
                            margin: 10
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 16
                readonly property real buttonHeight: page.wide ? 56 : 50
                GradientButton {
                    objectName: "shareTextButton"
                    width: (parent.width - parent.spacing) / 2
                    implicitHeight: parent.buttonHeight
                    label: "分享文案"
                    from: Theme.isDark ? "#FFA726" : "#A16918"; to: Theme.isDark ? "#F57C00" : "#B85D00"
                    scale: press.scale
                    onPressedChanged2: (down) => {
                        if (down) press.press()
                        else press.release()
                    }
                    onClicked: page.controller.shareInviteText(page.link)
                }
                GradientButton {
                    objectName: "sharePosterButton"
                    width: (parent.width - parent.spacing) / 2
                    implicitHeight: parent.buttonHeight
                    label: "分享海报"
                    from: Theme.isDark ? "#42A5F5" : "#317AB5"; to: Theme.isDark ? "#1E88E5" : "#1B79CC"
                    onClicked: page.controller.sharePosterImage(poster)
                }
            }
        }
    }
}
