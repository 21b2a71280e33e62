/*
 * Opens the plug-in's channel on the given registrar and passes its calls to one handler, which
 * the registered closure keeps alive.
 */
#include "gleanor_plugin.h"

#include <memory>

#include "gleanor_plugin_handler.h"

void GleanorPlugin::registerWith(const ChannelRegistrar& registrar) {
  if (!registrar) return;
  auto handler = std::make_shared<const GleanorPluginHandler>();
  registrar(QString::fromLatin1(kChannelName),
            [handler](const QString& method, const QVariant& arguments, const Result& result) {
              handler->handleMethodCall(method, arguments, result);
            });
}
