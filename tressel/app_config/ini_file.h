#pragma once
// A small INI reader and writer for "AppConfig.ini".
//
// Reading rules: blank lines and lines whose first non-blank character is ";" or "#" are
// skipped; a line that begins with white space continues the line before it; "[name]"
// (trimmed, name not blank) opens a section; any other line is split at its first "=" into
// a trimmed key and value. A key read twice in a section keeps its first place and its last
// value; keys before the first section belong to no section.
//
// The reader keeps whatever it can use: a line that fits none of the rules is skipped and
// reported in `problems`, and a section that appears twice is read as one. A settings file
// with one damaged line must not cost the user the rest of it (the recent projects above
// all), because the next write would make the loss permanent.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace tressel {

struct IniSection {
    QString name;
    QList<std::pair<QString, QString>> entries; // key, value in file order

    bool contains(const QString& key) const;
    QString value(const QString& key, const QString& fallback = {}) const;
    void set(const QString& key, const QString& value); // replaces in place or appends
};

struct IniDocument {
    QList<IniSection> sections; // in file order
    QStringList problems;       // lines that were skipped, for the log

    const IniSection* section(const QString& name) const; // exact, case-sensitive
    IniSection& addSection(const QString& name);           // the existing one or a new one
};

IniDocument parseIni(const QByteArray& utf8);
// A missing or unreadable file reads as a document without sections.
IniDocument readIniFile(const QString& path);

// Writes a header line "[name]".
QString iniHeaderLine(const QString& name);
// Writes a key line "key = value" (an empty value leaves the line ending in " = ").
QString iniKeyLine(const QString& key, const QString& value);

} // namespace tressel
