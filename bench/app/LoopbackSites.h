#pragma once

#include "fake/LoopbackFake.h"
#include "platform/threads/WorkerPriority.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace yj::bench {

// Loopback sites served from threads of their own below the UI thread's
// priority, so serving them does not load the UI loop (one thread polling a
// thousand sites' sockets was slower than the search it served).
class LoopbackSites {
public:
    // `serverThreads` threads serve the sites, dealt out in turn.
    explicit LoopbackSites(int serverThreads = 1)
    {
        for (int i = 0; i < serverThreads; ++i) {
            auto server = std::make_unique<Server>();
            server->thread.start();
            server->anchor.moveToThread(&server->thread);
            // The sites stand for the network: they serve below the UI
            // thread, as the application's own workers run.
            QMetaObject::invokeMethod(&server->anchor, [] { lowerThreadPriority(); }, Qt::BlockingQueuedConnection);
            m_servers.push_back(std::move(server));
        }
    }
    ~LoopbackSites()
    {
        for (auto &server : m_servers) {
            QMetaObject::invokeMethod(&server->anchor, [&] { server->fakes.clear(); }, Qt::BlockingQueuedConnection);
            server->thread.quit();
            server->thread.wait();
        }
    }
    LoopbackSites(const LoopbackSites &) = delete;
    LoopbackSites &operator=(const LoopbackSites &) = delete;

    // Makes a site on a server thread; `setup` adds its routes there.
    test::LoopbackFake *addSite(const std::function<void(test::LoopbackFake &)> &setup)
    {
        Server &server = *m_servers[m_nextServer++ % m_servers.size()];
        test::LoopbackFake *made = nullptr;
        QMetaObject::invokeMethod(
            &server.anchor,
            [&] {
                auto fake = std::make_unique<test::LoopbackFake>();
                // A real site's backlog: with the default (50) a hundred
                // simultaneous connects lose SYNs and wait a second to retry.
                const quint16 port = fake->port();
                fake->close();
                fake->setListenBacklogSize(1024);
                fake->listen(QHostAddress::LocalHost, port);
                setup(*fake);
                made = fake.get();
                server.fakes.push_back(std::move(fake));
            },
            Qt::BlockingQueuedConnection);
        return made;
    }

    // Runs `fn` with the site on its server thread and waits for it.
    static void onSiteThread(test::LoopbackFake *site, const std::function<void()> &fn)
    {
        QMetaObject::invokeMethod(site, fn, Qt::BlockingQueuedConnection);
    }

private:
    struct Server {
        QThread thread;
        QObject anchor;
        std::vector<std::unique_ptr<test::LoopbackFake>> fakes;
    };
    std::vector<std::unique_ptr<Server>> m_servers;
    size_t m_nextServer = 0;
};

} // namespace yj::bench
