#pragma once
// Opening the engine's shared libraries.
//
// A bare file name is looked for next to the running executable first and then through the
// system's default library search; a name with a folder is opened as it is. Libraries stay open
// until the process ends, so every address resolved from them stays valid.
#include <string>

#include "quelm/native_detail.h"

namespace quelm {

// Opens the library and returns its symbol lookup; throws LibraryLoadError naming the library.
SymbolLookup openLibrary(const std::string& fileName);

// The folder of the running executable (empty when it cannot be told).
std::string executableDir();

} // namespace quelm
