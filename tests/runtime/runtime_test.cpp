/*
 * Checks how work crosses threads: messages sent through a port, calls posted to the UI thread,
 * and detached coroutine tasks. The port tests share one port between the test and a worker
 * thread, with blocking takes and joins setting the pace. The UI and task tests have no event loop
 * running, so a posted call or an awaited delay moves on only while the test itself pumps
 * processEvents, for two seconds at the longest. They need a QCoreApplication that lives on the
 * test's thread.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

#include "tressel/runtime/message_port.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/runtime/ui_call.h"
#include "tressel/runtime/worker_thread.h"

using namespace std::chrono_literals;
using tressel::MessagePort;
using tressel::WorkerThread;

TEST(MessagePort, DeliversInOrderAcrossThreads) {
    auto port = MessagePort<int>::create();
    WorkerThread worker("producer", [port] {
        for (int i = 0; i < 1000; ++i) port->post(i);
    });
    for (int i = 0; i < 1000; ++i) {
        // The limit turns a lost message into a failed assertion instead of a test that hangs.
        auto v = port->take(5s);
        ASSERT_TRUE(v.has_value());
        ASSERT_EQ(*v, i);
    }
    EXPECT_FALSE(port->tryTake().has_value());
}

TEST(MessagePort, TakeTimesOutEmpty) {
    auto port = MessagePort<int>::create();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(port->take(30ms).has_value());
    // Five milliseconds of slack below the requested 30, since elapsed() counts whole
    // milliseconds.
    EXPECT_GE(clock.elapsed(), 25);
}

TEST(MessagePort, CloseWakesWaiterAndDropsLaterPosts) {
    auto port = MessagePort<int>::create();
    std::atomic<bool> woke = false;
    WorkerThread waiter("waiter", [port, &woke] {
        auto v = port->take();
        woke = !v.has_value();
    });
    // Gives the waiter time to block in take(), so that close() has a sleeper to wake. Should the
    // worker be slower, take() finds the port closed and empty and gives the same result.
    QThread::msleep(20);
    port->close();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(port->post(1));
    EXPECT_EQ(port->size(), 0u);
}

TEST(MessagePort, MessagesQueuedBeforeCloseCanStillBeTaken) {
    auto port = MessagePort<std::string>::create();
    port->post("last words");
    port->close();
    auto v = port->take(1s);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, "last words");
    EXPECT_FALSE(port->take(1s).has_value());
}

TEST(WorkerThread, KeepsTheExceptionThatEndedTheBody) {
    WorkerThread worker("thrower", [] { throw std::runtime_error("boom"); });
    worker.join();
    ASSERT_TRUE(worker.error());
    try {
        std::rethrow_exception(worker.error());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
    WorkerThread fine("fine", [] {});
    fine.join();
    EXPECT_FALSE(fine.error());
}

TEST(UiCall, PostToUiRunsLaterOnTheUiThread) {
    std::atomic<bool> ran = false;
    QThread* ranOn = nullptr;
    WorkerThread worker("poster", [&] {
        EXPECT_FALSE(tressel::onUiThread());
        tressel::postToUi([&] {
            // Set before ran, because the pumping loop below ends as soon as it sees ran.
            ranOn = QThread::currentThread();
            ran = true;
        });
    });
    worker.join();
    EXPECT_FALSE(ran); // queued, not run on the worker
    QElapsedTimer clock;
    clock.start();
    while (!ran && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(tressel::onUiThread());
}

TEST(TaskHelpers, DetachedTaskRunsToCompletionAndSwallowsErrors) {
    bool finished = false;
    bool threwAfterAwait = false;
    tressel::detach([&]() -> QCoro::Task<> {
        auto waiting = tressel::delay(10ms);
        co_await waiting;
        finished = true;
    });
    tressel::detach([&]() -> QCoro::Task<> {
        auto waiting = tressel::delay(5ms);
        co_await waiting;
        threwAfterAwait = true;
        // Thrown after the await, so it surfaces while the event loop resumes the coroutine and
        // not inside the call to detach().
        throw std::runtime_error("escaped");
    }, "failing task");
    // The delay can only end once events are pumped, so detach() must have returned with the task
    // still suspended.
    EXPECT_FALSE(finished);
    QElapsedTimer clock;
    clock.start();
    while (!(finished && threwAfterAwait) && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(threwAfterAwait);
}
