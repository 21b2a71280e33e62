import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "readerPage"
    featureName: "阅读"
}
