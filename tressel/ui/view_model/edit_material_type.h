#pragma once
// EditMaterialType: the kind of an imported material, and how a file's kind follows from its
// extension. The numeric order is fixed. No extension maps to audio: audio materials (the
// recordings) enter only from project files.
#include <QString>
#include <utility>
#include <vector>

namespace tressel {

enum class EditMaterialType { none = 0, video = 1, image = 2, music = 3, audio = 4, subtitle = 5 };

QString toString(EditMaterialType type);

// The extension table of material kinds: a lower-case extension with its dot, and its kind.
const std::vector<std::pair<QString, EditMaterialType>>& _materialTypeTable();

// The kind of a path from the extension of its last component (lower-cased, from the last
// dot; a dot that begins the name does not count); none without an extension or for one not
// in the table.
EditMaterialType getMaterialTypeFromFilename(const QString& path);

// The extension of a path's last component with its dot, lower-cased; "" when there is none
// (a dot that begins the name does not count).
QString lowerExtension(const QString& path);

} // namespace tressel
