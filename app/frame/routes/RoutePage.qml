import QtQuick
import QtQuick.Controls

// Base of every page shown by a route: the navigator hands it the id of its
// route instance (the scope of the controllers it registers) and the route's
// arguments map.
Page {
    property int routeId: -1
    property var routeArgs: ({})
}
