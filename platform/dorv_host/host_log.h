#pragma once
// HostLog: the host's log. Lines "timestamp [level] text" go to
// <application data folder>/logs/tressel.log and to stderr, written by a thread of their own,
// so a caller never waits on the disk and never sees an error.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dorv {

class HostLog {
public:
    HostLog();
    ~HostLog();

    // Never throws, never blocks on I/O. Levels: 1 fatal, 2 error, 4 info.
    void write(int level, const QString& content) noexcept;
    // Waits until every line written so far is on disk (tests and shutdown).
    void flush();
    // Writes what is queued, then ends the thread; later lines go to stderr alone, at once. For
    // the process's end: the thread must not be left writing, through Qt's file and path
    // services, while the libraries' own objects go.
    void stop() noexcept;
    bool isStopped() const;

    static QString levelName(int level);
    // The log file, under the application data folder of the moment.
    static QString logFilePath();

private:
    void run();

    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<QString> _lines;
    bool _busy = false;
    bool _stop = false;
    std::atomic<bool> _ended{false}; // the thread has ended
    std::thread _thread;
};

} // namespace dorv
