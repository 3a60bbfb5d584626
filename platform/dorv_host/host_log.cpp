/*
 * Passes log lines from callers to one background thread through a queue guarded by a mutex. A
 * write stamps its line and queues it, and the thread takes the whole queue at once and writes it
 * to stderr and the log file. Stopping lets the thread drain the queue before it is joined; lines
 * written after that bypass the queue.
 */
#include "platform/dorv_host/host_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace dorv {

namespace {
constexpr size_t kMaxQueued = 10000; // beyond this a flood of lines is dropped, not buffered
}

// The thread member is declared last in the class, so the mutex, conditions and flags that run()
// uses exist before it starts.
HostLog::HostLog() : _thread([this] { run(); }) {}

HostLog::~HostLog() { stop(); }

void HostLog::stop() noexcept {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    // A second stop, such as the destructor's after an explicit one, finds nothing to join; a
    // thread cannot join itself.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) {
        _thread.join();
        _ended = true;
    }
}

bool HostLog::isStopped() const { return _ended; }

QString HostLog::levelName(int level) {
    switch (level) {
    case 1: return QStringLiteral("fatal");
    case 2: return QStringLiteral("error");
    case 4: return QStringLiteral("info");
    default: return QStringLiteral("level %1").arg(level);
    }
}

QString HostLog::logFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs/tressel.log");
}

void HostLog::write(int level, const QString& content) noexcept {
    try {
        QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QStringLiteral(" [") +
                       levelName(level) + QStringLiteral("] ") + content;
        {
            std::lock_guard lock(_mutex);
            if (!_stop) {
                // A batch already taken by the thread no longer counts towards this limit.
                if (_lines.size() >= kMaxQueued) return;
                _lines.push_back(std::move(line));
                _wake.notify_one();
                return;
            }
        }
        const QByteArray text = line.toUtf8() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    } catch (...) {
        // A log line is never worth an error.
    }
}

void HostLog::flush() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return (_lines.empty() && !_busy) || _stop; });
}

void HostLog::run() {
    for (;;) {
        std::deque<QString> batch;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return !_lines.empty() || _stop; });
            // Stop alone does not end the loop: lines still queued get one more pass.
            if (_lines.empty() && _stop) break;
            batch.swap(_lines);
            // Set under the same lock as the swap, or flush() could see an empty queue while this
            // batch is still unwritten.
            _busy = true;
        }
        try {
            QByteArray text;
            for (const QString& line : batch) text += line.toUtf8() + '\n';
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
            std::fflush(stderr);
            const QString path = logFilePath();
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(text);
        } catch (...) {
        }
        {
            std::lock_guard lock(_mutex);
            _busy = false;
        }
        _idle.notify_all();
    }
    _idle.notify_all();
}

} // namespace dorv
