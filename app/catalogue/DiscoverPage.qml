import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "discoverPage"
    featureName: "发现"
}
