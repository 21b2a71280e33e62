import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "loginPage"
    featureName: "登录"
}
