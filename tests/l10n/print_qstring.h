#pragma once
// Shows QStrings as readable UTF-8 in failed expectations.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
