#pragma once
// ConsoleCapture: collects what the product prints with qInfo/qWarning while it lives, so a
// test can ask for a line; the previous handler is put back afterwards.
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tressel::test {

class ConsoleCapture {
public:
    ConsoleCapture() {
        _current = this;
        _previous = qInstallMessageHandler(&ConsoleCapture::_handle);
    }
    ~ConsoleCapture() {
        qInstallMessageHandler(_previous);
        _current = nullptr;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&_mutex);
        return _lines;
    }
    // Whether some line starts with `prefix`.
    bool has(const QString& prefix) const {
        for (const QString& line : lines())
            if (line.startsWith(prefix)) return true;
        return false;
    }

private:
    static void _handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (ConsoleCapture* self = _current) {
            QMutexLocker lock(&self->_mutex);
            self->_lines.append(text);
        }
    }

    static inline ConsoleCapture* _current = nullptr;
    QtMessageHandler _previous = nullptr;
    mutable QMutex _mutex;
    QStringList _lines;
};

} // namespace tressel::test
