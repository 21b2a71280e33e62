import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "minePage"
    featureName: "我的"
}
