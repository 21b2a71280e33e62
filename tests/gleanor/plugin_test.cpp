// The plug-in class: one channel named "Gleanor" answering every call alike.
#include <gtest/gtest.h>

#include <QSysInfo>

#include "gleanor_plugin.h"

TEST(GleanorPlugin, OpensOneChannelThatAnswersEveryCallWithThePlatformVersion) {
  QStringList channels;
  GleanorPlugin::MethodCallHandler handler;
  // Names are collected in a list, so a second registration would fail the comparison below. The
  // handler is moved out because it is called after registerWith returns.
  GleanorPlugin::registerWith([&](const QString& name, GleanorPlugin::MethodCallHandler h) {
    channels << name;
    handler = std::move(h);
  });
  ASSERT_EQ(channels, QStringList{"Gleanor"});
  ASSERT_TRUE(handler);

  const QString expected = QStringLiteral("iOS ") + QSysInfo::productVersion();
  // A known name, an unknown one and an empty one, each with a different kind of argument.
  const QVariant calls[][2] = {{QStringLiteral("getPlatformVersion"), QVariant()},
                               {QStringLiteral("anything"), QVariantMap{{"a", 1}}},
                               {QString(), QVariantList{1, "x"}}};
  for (const auto& call : calls) {
    // Reset for each call and checked right after the handler returns, so a missing, repeated or
    // late answer fails.
    int answers = 0;
    QVariant answer;
    handler(call[0].toString(), call[1], [&](const QVariant& v) {
      ++answers;
      answer = v;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer.toString(), expected);
  }
}
