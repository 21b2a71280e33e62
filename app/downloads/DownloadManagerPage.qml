import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "downloadManagerPage"
    featureName: "下载管理"
}
