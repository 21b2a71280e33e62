/*
 * Answers a channel call before returning, with the platform version string; an empty result
 * callback is skipped.
 */
#include "gleanor_plugin_handler.h"

#include <QSysInfo>

void GleanorPluginHandler::handleMethodCall(const QString& method, const QVariant& arguments,
                                            const Result& result) const {
  Q_UNUSED(method);
  Q_UNUSED(arguments);
  if (result) result(platformVersion());
}

QString GleanorPluginHandler::platformVersion() {
  return QStringLiteral("iOS ") + QSysInfo::productVersion();
}
