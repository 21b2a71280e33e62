import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "memberCentrePage"
    featureName: "我的会员中心"
}
