#pragma once
// TempHome: points HOME, TMPDIR and every XDG folder at a fresh temporary directory for the
// life of the object, so no test ever reads or writes the real user's files. Restores the
// previous environment when destroyed.
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <string>

namespace tressel::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return _dir.path(); }
    QString file(const QString& relative) const { return _dir.filePath(relative); }

private:
    QTemporaryDir _dir;
    std::map<std::string, std::optional<std::string>> _saved;
};

// Writes `bytes` to `path` (creating folders); returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace tressel::test
