import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A busy indicator in the discover tab's accent, 3D8BFF, in the application's
// Material style as in the basic one.
BusyIndicator {
    Material.accent: "#3D8BFF"
    palette.dark: "#3D8BFF"
}
