import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "sourceManagementPage"
    featureName: "订阅管理"
}
