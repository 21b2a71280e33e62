#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// The plug-in class the host program registers with its plug-in registry at
// start-up. It opens the method channel "Gleanor"; rule parsing itself goes
// through the library's C interface, not through this channel.
class GleanorPlugin {
 public:
  using Result = std::function<void(const QVariant&)>;
  using MethodCallHandler =
      std::function<void(const QString& method, const QVariant& arguments, const Result& result)>;
  // What the host's registrar offers: open a named method channel with the
  // standard codec and route its calls to a handler.
  using ChannelRegistrar =
      std::function<void(const QString& channelName, MethodCallHandler handler)>;

  static constexpr const char* kRegistryKey = "GleanorPlugin";
  static constexpr const char* kChannelName = "Gleanor";

  // Opens the "Gleanor" channel on the registrar with one handler instance.
  static void registerWith(const ChannelRegistrar& registrar);
};
