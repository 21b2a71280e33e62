import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "novelSectionApp"
    featureName: "小说"
}
