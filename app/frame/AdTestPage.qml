import QtQuick

UnderDevelopmentPage {
    objectName: "adTestPage"
    featureName: "广告测试"
}
