import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "homePage"
    featureName: "首页"
}
