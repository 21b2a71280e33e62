#pragma once

namespace yj {

class MessageChannelRegistry;

// Registers the eight device plug-ins on the channel registry before the
// application's QML loads, in the product's order: screen brightness and
// volume, video player, paths, the rule parser ("GleanorPlugin", which opens
// its "Gleanor" channel), share sheet, SQLite access, URL launcher, web view.
class PluginRegistrant {
public:
    static void registerWith(MessageChannelRegistry &registry);
};

} // namespace yj
