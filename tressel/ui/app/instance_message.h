#pragma once
// The single-instance pipe's message: a later instance's command-line arguments as the UTF-8
// text of a JSON list of strings, at most kMaxInstanceMessageBytes long, without a terminating
// byte. Plain functions over Qt Core; any thread.
#include <QByteArray>
#include <QStringList>
#include <optional>

namespace tressel {

inline constexpr qsizetype kMaxInstanceMessageBytes = 16384;

QByteArray encodeInstanceMessage(const QStringList& args);
// The argument list of a message; nothing for one that is too long, not UTF-8, not JSON, or
// not a list of strings.
std::optional<QStringList> decodeInstanceMessage(const QByteArray& bytes);

} // namespace tressel
