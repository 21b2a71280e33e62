import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Yunjian.Frame

// Base of every page shown by a route: the navigator hands it the id of its
// route instance (the scope of the controllers it registers) and the route's
// arguments map. The controls of the page (menus, switches, spinners, tool
// buttons) follow the light or dark palette wherever the page is shown.
Page {
    property int routeId: -1
    property var routeArgs: ({})
    Material.theme: Theme.isDark ? Material.Dark : Material.Light
}
