/*
 * Swaps the process environment for one inside a temporary folder and puts it back at the end, and
 * reads and writes whole files for tests.
 */
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>

namespace tressel::test {

namespace {
// Must name every variable the constructor sets, or the destructor would not restore it.
const char* const kVariables[] = {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                  "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"};
}

// The folder is made before TMPDIR changes, so a nested TempHome lies in the outer one's tmp
// folder.
TempHome::TempHome() : _dir(QDir::tempPath() + "/tressel-test-XXXXXX") {
    for (const char* name : kVariables) {
        const char* old = std::getenv(name);
        // nullopt marks a variable that was unset, which the destructor unsets again; an empty
        // value is restored as empty.
        _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    const QString root = _dir.path();
    const struct { const char* name; const char* sub; } dirs[] = {
        {"HOME", "home"},           {"TMPDIR", "tmp"},          {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"}, {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_STATE_HOME", "home/.local/state"}, {"XDG_DOCUMENTS_DIR", "home/Documents"}};
    for (const auto& d : dirs) {
        const QString p = root + "/" + d.sub;
        QDir().mkpath(p);
        qputenv(d.name, p.toLocal8Bit());
    }
    // In test mode QStandardPaths would use its own test folders and not the ones set above.
    QStandardPaths::setTestModeEnabled(false);
}

TempHome::~TempHome() {
    for (const auto& [name, value] : _saved) {
        if (value) qputenv(name.c_str(), QByteArray::fromStdString(*value));
        else qunsetenv(name.c_str());
    }
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened and an empty file both give an empty array.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace tressel::test
