#pragma once
// SingleInstanceManager: one running editor at a time.
//
// Start-up calls ensureSingleInstance without waiting. The host's guard (SingleInstanceHost)
// says whether this process is the first. A later instance writes its command-line arguments
// as one JSON list of strings to the first instance's pipe and ends with exit code 0, whether
// or not that write worked. The first instance runs the pipe reader, a worker thread that
// serves one writer after the other and hands every well-formed list to the user-interface
// thread, where each listener is told in the order it was added and the window is brought to
// the front.
//
// The pipe is a local socket named "TresselSingleInstance" in the user's runtime folder, so
// instances of different users never meet. A message is at most 16384 bytes of UTF-8 JSON
// holding a list of strings; anything else is dropped by the reader, which then serves the
// next writer.
//
// Static members only; user-interface thread, except the reader itself. A listener must not
// add or remove listeners while it is told.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "tressel/ui/app/instance_message.h"

class QLockFile;
class QWidget;

namespace tressel {

class SingleInstanceListener {
public:
    virtual ~SingleInstanceListener() = default;
    virtual void onSecondInstance(const QStringList& args) = 0;
};

// The host's side of the guard: which instance is first, and bringing the window forward.
class SingleInstanceHost {
public:
    virtual ~SingleInstanceHost() = default;
    // True for the first instance of `pipeName`. May throw when the question cannot be answered.
    virtual QCoro::Task<bool> isFirstInstance(QString pipeName) = 0;
    virtual void bringToFront() = 0;
};

// The desktop's guard: a lock file beside the pipe, held for the life of the process (a lock
// left by a crashed process counts as free), and the main window raised and activated.
class LockFileInstanceHost final : public SingleInstanceHost {
public:
    LockFileInstanceHost();
    ~LockFileInstanceHost() override;
    QCoro::Task<bool> isFirstInstance(QString pipeName) override;
    // Raises and activates SingleInstanceManager::window(), when there is one.
    void bringToFront() override;

private:
    std::unique_ptr<QLockFile> _lock;
};

class SingleInstanceManager {
public:
    static constexpr const char* kPipeName = "TresselSingleInstance";
    static constexpr qsizetype kMaxMessageBytes = kMaxInstanceMessageBytes;
    static constexpr int kPollMs = 200;

    // Checks whether this is the first instance; a later one forwards `args` and exits.
    static QCoro::Task<> ensureSingleInstance(QStringList args);

    // The folder of the pipe and its lock: $XDG_RUNTIME_DIR, else the temporary folder.
    static QString pipeFolder();
    static QString pipePath();

    // A later instance's side: one connection, one write of the message. True when all of it
    // was handed to the first instance.
    static bool sendToFirstInstance(const QStringList& args, const QString& path = pipePath());

    static void addListener(SingleInstanceListener* listener);
    static void removeListener(SingleInstanceListener* listener);
    static const QList<SingleInstanceListener*>& listeners() { return _listeners; }

    // The guard that answers; the desktop's lock file unless replaced.
    static std::shared_ptr<SingleInstanceHost> host();
    static void setHost(std::shared_ptr<SingleInstanceHost> host);
    // How a later instance ends; by default the process leaves at once with the code.
    static void setExit(std::function<void(int code)> exit);
    // The window a later start brings to the front: the main window once start-up made it, none
    // before (or after it went).
    static void setWindow(QWidget* window);
    static QWidget* window();

    // Whether this process runs the pipe reader.
    static bool isReading();
    // Stops the pipe reader and waits for it (at the end of the run and in tests).
    static void shutdown();

    // Tells every listener about one forwarded list and brings the window forward.
    static void deliver(const QStringList& args);

private:
    static void _startReader(const QString& path);
    static QList<SingleInstanceListener*> _listeners;
};

} // namespace tressel
