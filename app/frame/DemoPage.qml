import QtQuick

UnderDevelopmentPage {
    objectName: "demoPage"
    featureName: "演示"
}
