#pragma once

namespace yj {

class MessageChannelRegistry;

// The host's plug-in registration on the desktop, in the product's order:
// brightness and volume, video player, paths, the rule parser
// ("GleanorPlugin"), share, SQLite access, URL launcher, web view. Plug-ins
// that are linked libraries on the desktop (player, rule parser, SQLite, web
// view) are recorded without a channel.
void registerDesktopPlugins(MessageChannelRegistry &registry);

} // namespace yj
