#pragma once
// The material page's rules as plain functions, tested without a window: the cell size of a
// zoom step, the parts of a cell, the zoom step after a wheel turn, the selection rules of the
// grid, the name line's ellipsis, the split of an import into duplicates and new files, and the
// filters of the open dialog.
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "tressel/ui/view_model/edit_material_data.h"

namespace tressel {

namespace material_grid {

inline constexpr double kCellWidth = 94;
inline constexpr double kCellHeight = 74;
inline constexpr double kSpacing = 8;     // between cells of a row
inline constexpr double kRunSpacing = 12; // between rows
inline constexpr double kSideMargin = 10;
inline constexpr double kNameLineHeight = 16;
inline constexpr double kBorder = 2;
inline constexpr double kBorderGap = 1;
inline constexpr double kMinStep = -3;
inline constexpr double kMaxStep = 3;
// The picture a material drag shows.
inline constexpr int kDragWidth = 92;
inline constexpr int kDragHeight = 48;

// 1.2 raised to the zoom step.
double cellScale(double step);
// (94 x scale + 1, 74 x scale + 1).
QSizeF cellSize(double scale);
// Within a cell's rectangle: the framed box of the picture above the name line, the picture
// inside its border and gap, and the name line at the bottom.
QRectF frameRect(const QRectF& cell);
QRectF pictureRect(const QRectF& cell);
QRectF nameRect(const QRectF& cell);

// The zoom step after one wheel turn of vertical delta `angleDeltaY` (Qt's sign: positive
// away from the user): towards the user lowers the step, away raises it, clamped to -3..3.
double wheelStep(double step, int angleDeltaY);

// The name line: the material's base name (a subtitle template's label).
QString materialName(const EditMaterialData& material);

// What the name line shows in `width` with `font`: the name whole when "1" and the name fit;
// else "..." and the longest tail of it for which "123" and the tail fit; the name whole,
// clipped at the edge, when even a tail one shorter than the name fits. `clipped` tells the last.
struct EllipsisText {
    QString text;
    bool clipped = false;
};
EllipsisText ellipsisText(const QString& name, const QFont& font, double width);

// The grid's selection: an ordered list of materials, edited in place by the rules of clicks,
// right clicks and drags; `ctrl` is the grid's Ctrl flag.
struct MaterialSelection {
    QList<EditMaterialDataPtr> items;

    bool contains(const EditMaterialDataPtr& material) const { return items.contains(material); }
    // Alone, or with Ctrl added to or removed from the selection.
    void click(const EditMaterialDataPtr& material, bool ctrl);
    // On the empty area: cleared unless Ctrl is held.
    void clickEmpty(bool ctrl);
    // Alone.
    void rightClick(const EditMaterialDataPtr& material);
    // Alone, or with Ctrl added when it is not selected.
    void dragStart(const EditMaterialDataPtr& material, bool ctrl);
    void clear() { items.clear(); }
};

// The paths of an import that are already imported (the path of any material, whatever the
// filter shows, compared exactly, each taking out its first occurrence) and the rest.
struct ImportSplit {
    QStringList duplicates;
    QStringList remaining;
};
ImportSplit splitDuplicates(const QList<EditMaterialDataPtr>& materials, QStringList paths);

// Of the paths read, those that gave no material: each material given takes out the first path
// equal to its own.
QStringList pathsWithoutMaterial(QStringList read, const QList<EditMaterialDataPtr>& given);

// The base names of paths, in order.
QStringList baseNames(const QStringList& paths);

// The open dialog's four filters (all, video, music, image), labelled in English or Chinese.
QStringList openDialogFilters(bool english);

} // namespace material_grid

} // namespace tressel
