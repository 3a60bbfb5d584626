/*
 * Finds a material's kind from its file name alone, without opening the file: the path is cut down
 * to a lower-case extension, which is then looked up in a fixed table. The table keys must
 * therefore stay lower-case and keep their dot, or they would never match.
 */
#include "tressel/ui/view_model/edit_material_type.h"

namespace tressel {

QString toString(EditMaterialType type) {
    switch (type) {
    case EditMaterialType::none: return QStringLiteral("EditMaterialType.none");
    case EditMaterialType::video: return QStringLiteral("EditMaterialType.video");
    case EditMaterialType::image: return QStringLiteral("EditMaterialType.image");
    case EditMaterialType::music: return QStringLiteral("EditMaterialType.music");
    case EditMaterialType::audio: return QStringLiteral("EditMaterialType.audio");
    case EditMaterialType::subtitle: return QStringLiteral("EditMaterialType.subtitle");
    }
    // Reached only by a value outside the enum, which is named like none.
    return QStringLiteral("EditMaterialType.none");
}

const std::vector<std::pair<QString, EditMaterialType>>& _materialTypeTable() {
    using T = EditMaterialType;
    // Built once, on the first call, and shared afterwards. GIF files count as video here, so they
    // are probed as media and not decoded as pictures.
    static const std::vector<std::pair<QString, EditMaterialType>> table = {
        {QStringLiteral(".mp4"), T::video},  {QStringLiteral(".avi"), T::video},  {QStringLiteral(".mkv"), T::video},
        {QStringLiteral(".rmvb"), T::video}, {QStringLiteral(".rm"), T::video},   {QStringLiteral(".wmv"), T::video},
        {QStringLiteral(".flv"), T::video},  {QStringLiteral(".mpg"), T::video},  {QStringLiteral(".mov"), T::video},
        {QStringLiteral(".3gp"), T::video},  {QStringLiteral(".gif"), T::video},  {QStringLiteral(".ts"), T::video},
        {QStringLiteral(".mp3"), T::music},  {QStringLiteral(".wav"), T::music},  {QStringLiteral(".wma"), T::music},
        {QStringLiteral(".m4a"), T::music},  {QStringLiteral(".png"), T::image},  {QStringLiteral(".jpg"), T::image},
        {QStringLiteral(".bmp"), T::image},  {QStringLiteral(".jpeg"), T::image}, {QStringLiteral(".srt"), T::subtitle},
    };
    return table;
}

QString lowerExtension(const QString& path) {
    // Both separators count. With neither present the result is -1, and mid(0) then takes the
    // whole path. Cutting first keeps a dot in a folder name, as in "a.b/clip", from passing for
    // an extension.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0): ".mp4" has no extension, while "Clip.MP4"
    // gives ".mp4".
    if (dot <= 0) return {};
    return name.mid(dot).toLower();
}

EditMaterialType getMaterialTypeFromFilename(const QString& path) {
    const QString extension = lowerExtension(path);
    if (extension.isEmpty()) return EditMaterialType::none;
    for (const auto& [ext, type] : _materialTypeTable()) {
        if (ext == extension) return type;
    }
    return EditMaterialType::none;
}

} // namespace tressel
