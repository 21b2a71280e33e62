#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// Handles calls on the "Gleanor" method channel. Stateless.
class GleanorPluginHandler {
 public:
  using Result = std::function<void(const QVariant&)>;

  // Every call, whatever its method name and arguments, is answered once with
  // the platform's name and version; no call fails.
  void handleMethodCall(const QString& method, const QVariant& arguments,
                        const Result& result) const;

  static QString platformVersion();
};
