import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "watchPage"
    featureName: "播放"
}
