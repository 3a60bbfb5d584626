/*
 * Parses INI text into sections of ordered key and value pairs, and formats the lines for writing
 * it back. readIniFile() passes the bytes to parseIni(), which first has logicalLines() join
 * continuations and drop blanks and comments, then sorts each line into header, setting or
 * problem. Lookups are linear scans that compare names exactly.
 */
#include "tressel/app_config/ini_file.h"

#include <QFile>

namespace tressel {

bool IniSection::contains(const QString& key) const {
    for (const auto& [k, v] : entries) {
        if (k == key) return true;
    }
    return false;
}

// The fallback is for an absent key only; a key that is present with an empty value gives the
// empty text.
QString IniSection::value(const QString& key, const QString& fallback) const {
    for (const auto& [k, v] : entries) {
        if (k == key) return v;
    }
    return fallback;
}

void IniSection::set(const QString& key, const QString& value) {
    for (auto& [k, v] : entries) {
        if (k == key) {
            v = value;
            return;
        }
    }
    entries.append({key, value});
}

// The pointer leads into the section list, so it must not be kept across a change to that list.
const IniSection* IniDocument::section(const QString& name) const {
    for (const IniSection& s : sections) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// Appending may move the sections, so a reference from an earlier call must not be used after the
// next one. parseIni() keeps only the latest.
IniSection& IniDocument::addSection(const QString& name) {
    for (IniSection& s : sections) {
        if (s.name == name) return s;
    }
    sections.append(IniSection{name, {}});
    return sections.last();
}

namespace {

bool startsWithSpace(const QString& line) { return !line.isEmpty() && line.front().isSpace(); }

QString trimmedLeft(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace()) ++i;
    return line.mid(i);
}

struct LogicalLine {
    int number; // of its first physical line, counted from 1
    QString text;
};

// Joins continuation lines and drops blank and comment lines.
QList<LogicalLine> logicalLines(const QString& text) {
    QList<LogicalLine> lines;
    const QStringList physical = text.split(QLatin1Char('\n'));
    for (int i = 0; i < physical.size(); ++i) {
        QString line = physical.at(i);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString t = line.trimmed();
        // Tested before the continuation rule, so an indented comment is not glued to a value. A
        // continuation after a blank line still joins the last line kept.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) continue;
        if (startsWithSpace(line) && !lines.isEmpty()) {
            // Joined without a separator: "path = /a" followed by an indented "b" becomes "path =
            // /ab". An indented "[Audio]" is joined in the same way and opens no section.
            lines.last().text += trimmedLeft(line);
        } else {
            lines.append({i + 1, line});
        }
    }
    return lines;
}

} // namespace

IniDocument parseIni(const QByteArray& utf8) {
    IniDocument doc;
    QString text = QString::fromUtf8(utf8);
    // A byte order mark left in front would keep a header on the first line from being recognised.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    IniSection* current = nullptr; // keys before the first section go nowhere
    for (const LogicalLine& line : logicalLines(text)) {
        const QString t = line.text.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) && t.size() >= 2) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            if (name.isEmpty()) {
                doc.problems.append(QStringLiteral("line %1: section without a name").arg(line.number));
                // Settings below a nameless header are dropped, not added to the section before
                // it.
                current = nullptr;
                continue;
            }
            current = &doc.addSection(name);
            continue;
        }
        // Only the first "=" splits, so "url = a=b" gives the value "a=b". A line without "=" and
        // one with nothing before it both end up with an empty key.
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : t.left(eq).trimmed();
        if (key.isEmpty()) {
            doc.problems.append(QStringLiteral("line %1: not a setting: %2").arg(line.number).arg(t));
            continue;
        }
        if (current) current->set(key, t.mid(eq + 1).trimmed());
    }
    return doc;
}

IniDocument readIniFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parseIni(file.readAll());
}

QString iniHeaderLine(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

// parseIni() trims values, so spaces at either end of a value do not survive writing and reading
// back.
QString iniKeyLine(const QString& key, const QString& value) { return key + QStringLiteral(" = ") + value; }

} // namespace tressel
