import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "videoSearchPage"
    featureName: "搜索"
}
