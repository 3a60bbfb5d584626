// Feeds arbitrary bytes to the settings-file reader: it must never crash or hang, and what it
// reads must keep its own promises (named sections, trimmed non-empty keys, one line each).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tressel/app_config/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tressel::IniDocument doc =
        tressel::parseIni(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const tressel::IniSection& section : doc.sections) {
        if (section.name.trimmed().isEmpty() || section.name != section.name.trimmed()) std::abort();
        for (const auto& [key, value] : section.entries) {
            if (key.isEmpty() || key != key.trimmed() || value != value.trimmed()) std::abort();
            if (key.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\n'))) std::abort();
        }
    }
    return 0;
}
