/*
 * Follows controllers through their life in the shared registry: created or handed in, started,
 * found by type or name, closed with the scope they belong to and deleted later by the event loop.
 * The probe classes write each step to one global list, so the tests can compare the order of
 * events. Route ids from the navigator serve as scopes, which ties a controller's life to its
 * page.
 */
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

using namespace yj;

namespace regtest {

QStringList g_events;

class ProbeController : public Controller {
    Q_OBJECT
public:
    // The default tag matters: a controller made by name in ensure() gets no arguments.
    explicit ProbeController(QString tag = {}) : tag(std::move(tag)) {}
    // Has no suspension point, so its event is logged before the call returns.
    QCoro::Task<void> start() override
    {
        g_events.append("start " + tag);
        co_return;
    }
    void close() override { g_events.append("close " + tag); }
    ~ProbeController() override { g_events.append("delete " + tag); }
    QString tag;
};

// Not declared to the registry; it serves as the type that is absent, or that lives in another
// scope.
class OtherController : public Controller {
    Q_OBJECT
public:
    void close() override { g_events.append("close other"); }
};

} // namespace regtest

using namespace regtest;

namespace {

// Runs during static initialisation, so the name is known to ensure() before the first test.
[[maybe_unused]] const bool declaredProbeController = ControllerRegistry::declare<ProbeController>();

// Deletions put off with deleteLater() need an event loop, which a plain test lacks. This carries
// them out at once, so a test can look at the state before and after.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class ControllerRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ControllerRegistry::instance().closeAll();
        Navigator::instance().reset();
        flushDeletes();
        // Cleared last, because the closing and deleting above write events too.
        g_events.clear();
    }
    void TearDown() override
    {
        Navigator::instance().reset();
        ControllerRegistry::instance().closeAll();
        flushDeletes();
    }
    ControllerRegistry &reg = ControllerRegistry::instance();
};

TEST_F(ControllerRegistryTest, KeepsTheFirstInstanceAndFindsByTypeAndName)
{
    auto *first = reg.put(new ProbeController("a"));
    // The registry takes over the object even when it does not keep it, so only the returned
    // pointer may be used afterwards.
    auto *again = reg.put(new ProbeController("b"));
    EXPECT_EQ(first, again);
    EXPECT_EQ(reg.find<ProbeController>(), first);
    EXPECT_EQ(reg.find("ProbeController"), first);
    EXPECT_EQ(reg.findOrCreate<ProbeController>(), first);
    EXPECT_EQ(reg.find<OtherController>(), nullptr);
    // The second one never started and was deleted at once.
    EXPECT_EQ(g_events, (QStringList{"start a", "delete b"}));
}

TEST_F(ControllerRegistryTest, ClosingAScopeRunsCloseHooksThenDeletesOnlyThatScope)
{
    QPointer<Controller> routed = reg.put(new ProbeController("r"), 7);
    QPointer<Controller> process = reg.put(new OtherController, ProcessScope);
    g_events.clear();

    // Closing has two stages: the controller leaves the registry and runs close() now, but is
    // deleted only at the flush. Code still holding it can ask isClosed() in between.
    reg.closeScope(7);
    EXPECT_EQ(reg.find<ProbeController>(), nullptr) << "removed at once";
    EXPECT_EQ(reg.find<OtherController>(), process.data());
    EXPECT_EQ(g_events, QStringList{"close r"});
    ASSERT_TRUE(routed);
    EXPECT_TRUE(routed->isClosed()) << "a chain still running can tell before the object goes";
    EXPECT_FALSE(process->isClosed());
    flushDeletes();
    EXPECT_TRUE(routed.isNull());
    EXPECT_EQ(g_events, (QStringList{"close r", "delete r"}));
    EXPECT_FALSE(process.isNull());
}

TEST_F(ControllerRegistryTest, EnsureCreatesDeclaredTypesInTheRouteScope)
{
    auto *c = reg.ensure("ProbeController", 12);
    ASSERT_NE(c, nullptr);
    // An existing instance wins over the requested scope: it stays in 12 and does not move to 99.
    EXPECT_EQ(reg.ensure("ProbeController", 99), c);
    EXPECT_EQ(reg.typesInScope(12), QStringList{"ProbeController"});
    EXPECT_EQ(reg.ensure("NoSuchController", 12), nullptr);
}

TEST_F(ControllerRegistryTest, ReplacingARouteWithItselfGivesAFreshController)
{
    auto &nav = Navigator::instance();
    nav.addRoute({"/", QUrl("qrc:/x.qml"), nullptr});
    const int firstId = nav.replaceAll("/");
    QPointer<Controller> first = reg.ensure("ProbeController", firstId);
    ASSERT_TRUE(first);

    // The same path still gets a new id, and the old id's scope is closed within this call.
    const int secondId = nav.replaceAll("/");
    ASSERT_NE(secondId, firstId);
    EXPECT_EQ(reg.find<ProbeController>(), nullptr) << "old route's controller gone before the new page registers";
    Controller *second = reg.ensure("ProbeController", secondId);
    // Compared before the flush, while the old object's deletion is still pending, so its memory
    // cannot have been reused for the new one.
    EXPECT_NE(second, first.data());
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(reg.find<ProbeController>(), second);
}

} // namespace

#include "ControllerRegistryTest.moc"
