/*
 * Holds the grid's arithmetic and list rules without touching a widget. A wheel turn changes the
 * step, the step gives a scale, the scale a cell size, and the cell is then cut into frame,
 * picture and name line. The import helpers compare paths exactly and use up one entry per match,
 * so repeated paths are counted, not merged.
 */
#include "tressel/ui/widget/resource/material_grid.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace tressel::material_grid {

// Step 0 gives 1, step 3 gives 1.728 and step -3 about 0.58.
double cellScale(double step) { return std::pow(1.2, step); }

QSizeF cellSize(double scale) { return {kCellWidth * scale + 1, kCellHeight * scale + 1}; }

QRectF frameRect(const QRectF& cell) {
    return QRectF(cell.left(), cell.top(), cell.width(), std::max(0.0, cell.height() - kNameLineHeight));
}

QRectF pictureRect(const QRectF& cell) {
    // The inset is 3 on each side: at scale 1 the cell is 95 x 75, its frame 95 x 59 and the
    // picture 89 x 53.
    const double inset = kBorder + kBorderGap;
    const QRectF frame = frameRect(cell);
    return frame.adjusted(inset, inset, -inset, -inset);
}

QRectF nameRect(const QRectF& cell) {
    return QRectF(cell.left(), cell.bottom() - kNameLineHeight, cell.width(), kNameLineHeight);
}

double wheelStep(double step, int angleDeltaY) {
    // Only the sign is used, so a delta of 240 moves one step just as 120 does.
    if (angleDeltaY < 0) step -= 1;
    else if (angleDeltaY > 0) step += 1;
    return std::clamp(step, kMinStep, kMaxStep);
}

QString materialName(const EditMaterialData& material) {
    if (dynamic_cast<const SubtitleData*>(&material)) return material.path;
    return QFileInfo(material.path).fileName();
}

EllipsisText ellipsisText(const QString& name, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(QStringLiteral("1") + name) <= width) return {name, false};
    // Tries tails from the shortest up, with "123" measured in place of the dots. If the tail of 7
    // characters is the first too wide, the result is the dots and the last 6.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (metrics.horizontalAdvance(QStringLiteral("123") + name.right(i)) > width) {
            // The tail one shorter than the first that did not fit; none at all when even "123" alone is too wide.
            return {QStringLiteral("...") + name.right(std::max<qsizetype>(0, i - 1)), false};
        }
    }
    return {name, true};
}

void MaterialSelection::click(const EditMaterialDataPtr& material, bool ctrl) {
    if (!ctrl) {
        items = {material};
    } else if (!items.removeOne(material)) {
        items.append(material);
    }
}

void MaterialSelection::clickEmpty(bool ctrl) {
    if (!ctrl) items.clear();
}

void MaterialSelection::rightClick(const EditMaterialDataPtr& material) { items = {material}; }

void MaterialSelection::dragStart(const EditMaterialDataPtr& material, bool ctrl) {
    // Unlike a click, a Ctrl drag never deselects the material it starts on.
    if (!ctrl) items = {material};
    else if (!items.contains(material)) items.append(material);
}

ImportSplit splitDuplicates(const QList<EditMaterialDataPtr>& materials, QStringList paths) {
    ImportSplit split;
    for (const EditMaterialDataPtr& material : materials) {
        if (material->path.isEmpty()) continue;
        // With one material "a" and the paths "a", "a", the first becomes a duplicate and the
        // second remains. Duplicates follow the order of the materials, not of the paths.
        if (paths.removeOne(material->path)) split.duplicates.append(material->path);
    }
    split.remaining = std::move(paths);
    return split;
}

QStringList pathsWithoutMaterial(QStringList read, const QList<EditMaterialDataPtr>& given) {
    for (const EditMaterialDataPtr& material : given) read.removeOne(material->path);
    return read;
}

QStringList baseNames(const QStringList& paths) {
    QStringList names;
    names.reserve(paths.size());
    for (const QString& path : paths) names.append(QFileInfo(path).fileName());
    return names;
}

QStringList openDialogFilters(bool english) {
    // This list is the union of the three below, so a new extension belongs both here and in its
    // own group. GIF counts as video.
    const QString all = QStringLiteral(
        "(*.png *.bmp *.jpg *.jpeg *.mp3 *.wav *.wma *.m4a *.mp4 *.avi *.mkv *.rmvb *.rm *.wmv *.flv *.mpg *.mov "
        "*.3gp *.gif *.ts)");
    const QString video = QStringLiteral("(*.mp4 *.avi *.mkv *.rmvb *.rm *.wmv *.flv *.mpg *.mov *.3gp *.gif *.ts)");
    const QString music = QStringLiteral("(*.mp3 *.wav *.wma *.m4a)");
    const QString image = QStringLiteral("(*.png *.bmp *.jpg *.jpeg)");
    if (english) {
        return {QStringLiteral("All") + all, QStringLiteral("Video") + video, QStringLiteral("Music") + music,
                QStringLiteral("Image") + image};
    }
    return {QStringLiteral("全部") + all, QStringLiteral("视频") + video, QStringLiteral("音乐") + music,
            QStringLiteral("图片") + image};
}

} // namespace tressel::material_grid
