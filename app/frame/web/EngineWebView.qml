import QtQuick
import QtWebEngine
import Yunjian.Frame

// The real web view behind a WebViewHandle, loaded only when the host
// initialised the web engine. Locked down for remote pages: unknown URL
// schemes refused, downloads cancelled, permission requests denied, no
// object exposed to page scripts (no web channel), no file: access.
// JavaScript stays on; a link that asks for a new window loads here. The
// page is told the application's theme, light or dark.
WebEngineView {
    id: view
    objectName: "engineWebView"
    property var handle: null

    backgroundColor: handle && handle.transparentBackground ? "transparent" : (Theme.isDark ? Theme.card : "white")
    settings.javascriptEnabled: true
    settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    settings.localStorageEnabled: true

    profile: WebEngineProfile {
        offTheRecord: true
        httpUserAgent: view.handle ? view.handle.userAgent : ""
        onDownloadRequested: function(download) { download.cancel() }
    }

    onNewWindowRequested: function(request) { view.url = request.requestedUrl }
    onFeaturePermissionRequested: function(securityOrigin, feature) {
        view.grantFeaturePermission(securityOrigin, feature, false)
    }
    // The handle decides: the page's filter, then the allowed schemes.
    onNavigationRequested: function(request) {
        const address = String(request.url)
        let allowed
        if (view.handle) {
            allowed = view.handle.acceptNavigation(address)
        } else {
            const scheme = address.split(":")[0].toLowerCase()
            allowed = scheme === "http" || scheme === "https" || scheme === "about" || scheme === "data"
        }
        if (!allowed)
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onCanGoBackChanged: if (view.handle) view.handle.reportCanGoBack(canGoBack)
    onTitleChanged: if (view.handle) view.handle.reportTitle(title)
    onLoadingChanged: function(info) {
        if (!view.handle)
            return
        if (info.status === WebEngineView.LoadStartedStatus)
            view.handle.reportStarted(String(info.url))
        else if (info.status === WebEngineView.LoadSucceededStatus)
            view.handle.reportFinished()
        else if (info.status === WebEngineView.LoadFailedStatus)
            view.handle.reportError(info.errorString)
    }
    onLoadProgressChanged: if (view.handle) view.handle.reportProgress(loadProgress)

    // The page's styles for a colour scheme follow the theme: from the start
    // of every page, and at once when the theme changes.
    function installColorScheme() {
        const found = view.userScripts.find("colorScheme")
        for (let i = 0; i < found.length; ++i)
            view.userScripts.remove(found[i])
        const script = WebEngine.script()
        script.name = "colorScheme"
        script.sourceCode = WebEngineSupport.colorSchemeScript(Theme.isDark)
        script.injectionPoint = WebEngineScript.DocumentReady
        script.worldId = WebEngineScript.ApplicationWorld
        script.runsOnSubFrames = false
        view.userScripts.insert(script)
    }
    Connections {
        target: Theme
        function onChanged() {
            view.installColorScheme()
            view.runJavaScript(WebEngineSupport.colorSchemeScript(Theme.isDark), WebEngineScript.ApplicationWorld)
        }
    }

    Connections {
        target: view.handle
        function onLoadRequested(address) { view.url = address }
        function onBackRequested() { if (view.canGoBack) view.goBack() }
        function onReloadRequested() { view.reload() }
    }
    // The handle may come in with the view or after it (a Loader hands it
    // over once the view is complete): whichever comes last starts the
    // address the page asked for before the view existed.
    property bool viewComplete: false
    function startPending() {
        if (viewComplete && handle && handle.pendingAddress.length > 0 && String(view.url) !== handle.pendingAddress)
            view.url = handle.pendingAddress
    }
    onHandleChanged: startPending()
    Component.onCompleted: {
        WebEngineSupport.prepareProfile(view.profile)
        installColorScheme()
        viewComplete = true
        startPending()
    }
}
