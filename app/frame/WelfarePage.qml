import QtQuick
import Yunjian.Frame

UnderDevelopmentPage {
    objectName: "welfarePage"
    featureName: "福利"
}
