/*
 * Builds the material page, a bar with add, delete, zoom and filter controls above the grid, and
 * carries out what they ask for. Files come from a dialog or a drop and meet in addMaterial, which
 * imports one batch at a time and then reports duplicates and failures. Imports and removals are
 * recorded in the ChangeStack as groups. The page owns the selection that the grid edits, so
 * deleting from the button, the key or the context menu works on the same items. Work that waits
 * for a dialog or an import runs as a coroutine and checks through a QPointer whether the page
 * still exists.
 */
#include "tressel/ui/widget/resource/resource_material_page.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "tressel/controller/works_controller.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/parts/resource_drag.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"

namespace tressel {

using namespace material_grid;

namespace {

const QColor kButtonGround(0xF4, 0xF4, 0xF4);
const QColor kButtonHoverGround(0xD9, 0xD9, 0xD9);
const QColor kListCurrent(0x42, 0x9F, 0xFF);

// Add and Delete: an icon and a label on a light grey ground that darkens under the pointer.
class _MaterialButton : public ImageButton {
public:
    _MaterialButton(const QString& icon, const QString& label, std::function<void()> onPressed, QWidget* parent)
        : ImageButton(QSize(84, 30), std::move(onPressed), parent), _icon(icon), _label(label) {
        setFixedSize(84, 30);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), isHovered() ? kButtonHoverGround : kButtonGround);
        const QFont font = style::uiFont(12);
        const int textWidth = QFontMetrics(font).horizontalAdvance(_label);
        // Centres icon, gap and label as one group. A label 40 wide makes 16 + 4 + 40 = 60, so the
        // icon starts at 12 in a button of 84 and the text at 32.
        const int left = (width() - (16 + 4 + textWidth)) / 2;
        drawImage(painter, QRectF(left, (height() - 16) / 2.0, 16, 16), assetPixmap(_icon));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(left + 20, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    }

private:
    QString _icon;
    QString _label;
};

// Lists the kinds without a default branch, so a compiler can warn when a new one is added. Kinds
// without a picture of their own share the "all" icon.
QString filterIcon(EditMaterialType kind) {
    switch (kind) {
    case EditMaterialType::video: return QStringLiteral("assets/images/resource/material_video.png");
    case EditMaterialType::image: return QStringLiteral("assets/images/resource/material_image.png");
    case EditMaterialType::music: return QStringLiteral("assets/images/resource/material_audio.png");
    case EditMaterialType::subtitle: return QStringLiteral("assets/images/resource/material_text.png");
    case EditMaterialType::none:
    case EditMaterialType::audio: break;
    }
    return QStringLiteral("assets/images/resource/material_all.png");
}

// The local files a drop brings, in order.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // toLocalFile is empty for a URL that is not a file, so links dragged from a browser are
        // left out.
        const QString path = url.toLocalFile();
        if (!path.isEmpty()) paths.append(path);
    }
    return paths;
}

bool acceptsDrop(const QMimeData* data) {
    // The browser's own drags (a material dragged out of this very grid) are not files.
    return !draggedResource(data) && !droppedPaths(data).isEmpty();
}

} // namespace

ResourceMaterialPage::ResourceMaterialPage(RootModels& models, ResourceServices services, QWidget* parent)
    : QWidget(parent), _models(models), _services(std::move(services)) {
    setObjectName(QStringLiteral("ResourceMaterialPage"));
    setAcceptDrops(true);
    const S& s = S::of(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(16, 16, 16, 16);
    bar->setSpacing(10);
    // The callbacks below hold this guarded pointer instead of `this`, and each tests it before
    // touching the page.
    QPointer<ResourceMaterialPage> self(this);
    _addButton = _createButton(QStringLiteral("assets/images/resource/material_add.png"), s.resAdd(), [self] {
        detach([self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto picking = self->pickMaterial();
            co_await picking;
        }, "pick material");
    });
    _deleteButton = _createButton(QStringLiteral("assets/images/resource/material_delete.png"), s.delete_(), [self] {
        if (self) self->_delete();
    });
    bar->addWidget(_addButton);
    bar->addWidget(_deleteButton);
    bar->addStretch(1);
    _slider = new CustomSlider(
        0, [self](double value) { if (self) self->_setZoomStep(value); }, kMinStep, kMaxStep, 6, true, this);
    _slider->setObjectName(QStringLiteral("materialZoom"));
    _slider->setFixedWidth(80);
    // Lets the page take wheel turns over the slider in its own eventFilter, which must be given
    // this same object.
    _slider->installEventFilter(this);
    bar->addWidget(_slider);
    // The closed box asks the model for the filter whenever it paints and keeps no copy.
    // Repainting is therefore enough to show a filter that was set elsewhere.
    _filter = new CustomComboBox<EditMaterialType>(
        [self](QPainter& painter, const QRect& rect, bool highlighted) {
            if (!self) return;
            self->_buildMaterialFilterItem(painter, rect, highlighted ? kButtonHoverGround : kButtonGround,
                                           self->_models.resource->filter(), Qt::black, true);
        },
        filterKinds(), 28,
        [self](QPainter& painter, const QRect& rect, const EditMaterialType& kind, bool hovered) {
            if (!self) return;
            self->_buildMaterialFilterItem(painter, rect, hovered ? kListCurrent : style::kListGround, kind,
                                           hovered ? QColor(Qt::white) : QColor(Qt::black), false);
        },
        [self](const EditMaterialType& kind) {
            if (self) self->_onFilterChosen(kind);
        },
        this);
    _filter->setObjectName(QStringLiteral("materialFilter"));
    _filter->setFixedSize(90, 28);
    _filter->setCursor(Qt::PointingHandCursor);
    bar->addWidget(_filter);
    page->addLayout(bar);

    // The list receives _selection by reference, so a click in the grid is visible to _delete
    // without any signal or copy.
    _list = new _MaterialList(
        _models.resource, _models.viewport.get(), _selection, [self] { if (self) self->_delete(); },
        [self](int delta) { if (self) self->_onPointerScroll(delta); }, this);
    page->addWidget(_list, 1);
    // QWidget::update has several overloads, and qOverload<>() picks the one without arguments for
    // the connection.
    connect(_models.resource.get(), &ResourceModel::changed, _filter, qOverload<>(&QWidget::update));
}

ResourceMaterialPage::~ResourceMaterialPage() = default;

// The order here is the order of the drop-down. `none` comes first and is shown with the "all"
// label; `audio` is not offered.
QList<EditMaterialType> ResourceMaterialPage::filterKinds() {
    return {EditMaterialType::none, EditMaterialType::video, EditMaterialType::image, EditMaterialType::music,
            EditMaterialType::subtitle};
}

QString ResourceMaterialPage::_materialFilterText(EditMaterialType kind) const {
    const S& s = S::of(this);
    switch (kind) {
    case EditMaterialType::video: return s.video();
    case EditMaterialType::image: return s.image();
    case EditMaterialType::music: return s.music();
    case EditMaterialType::subtitle: return s.subtitle();
    case EditMaterialType::none:
    case EditMaterialType::audio: break;
    }
    return s.allLabel();
}

ImageButton* ResourceMaterialPage::_createButton(const QString& icon, const QString& label,
                                                 std::function<void()> onPressed) {
    return new _MaterialButton(icon, label, std::move(onPressed), this);
}

// Draws both the closed box and the rows of its list, told apart by showDropArrow.
void ResourceMaterialPage::_buildMaterialFilterItem(QPainter& painter, const QRect& rect, QColor ground,
                                                    EditMaterialType kind, QColor textColor,
                                                    bool showDropArrow) const {
    painter.fillRect(rect, ground);
    const QRect icon(rect.left() + 8, rect.top() + (rect.height() - 16) / 2, 16, 16);
    drawImage(painter, icon, assetPixmap(filterIcon(kind)));
    painter.setFont(style::uiFont(12));
    painter.setPen(textColor);
    // Keeps the text clear of the arrow, or of the edge where there is none. In a box 90 wide
    // starting at 0, the icon ends at 23, the text starts at 28 and, with the arrow, has 69 - 23 -
    // 5 = 41 to fill.
    const int right = showDropArrow ? rect.right() - 20 : rect.right() - 4;
    painter.drawText(QRect(icon.right() + 5, rect.top(), right - icon.right() - 5, rect.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, _materialFilterText(kind));
    if (showDropArrow) {
        drawImage(painter, QRectF(rect.right() - 18, rect.top() + (rect.height() - 12) / 2.0, 12, 12),
                  assetPixmap(QStringLiteral("assets/images/xiala.png")));
    }
}

void ResourceMaterialPage::_onFilterChosen(EditMaterialType kind) {
    // The grid itself deselects only what is no longer shown, so a selected video would survive a
    // change from all to videos. Clearing here makes each choice start with nothing selected.
    _selection.clear();
    _models.resource->setFilter(kind);
}

// Returns at once and leaves the dialog to a detached task. The dialog description is captured by
// value because this frame is gone by the time it is shown.
void ResourceMaterialPage::_showHint(QSizeF size, const QString& text) {
    const S& s = S::of(this);
    MessageDialog<int> hint{size, s.hint(), text, {{s.confirm(), 0}}, Qt::AlignRight};
    QPointer<ResourceMaterialPage> self(this);
    detach([self, hint]() -> QCoro::Task<> {
        if (!self) co_return;
        auto showing = hint.show(self);
        co_await showing;
    }, "material hint");
}

QCoro::Task<> ResourceMaterialPage::pickMaterial() {
    // Tested before the dialog opens, so the user does not choose files for an import that would
    // be refused.
    if (_adding) {
        _showHint(QSizeF(280, 140), S::of(this).materialLoading());
        co_return;
    }
    QPointer<ResourceMaterialPage> self(this);
    // The services can supply their own dialogs; otherwise the Qt ones are used. The shared
    // pointer stays in the coroutine's frame and keeps the object alive while the dialog is open.
    FileDialogsPtr dialogs = _services.fileDialogs ? _services.fileDialogs : std::make_shared<QtFileDialogs>();
    auto choosing = dialogs->openFiles(this, openDialogFilters(LanguageProvider::isEnglish()));
    const QStringList paths = co_await choosing;
    // An empty list is what a cancelled dialog leaves, and it ends here without a message. The
    // page is tested first, since it may have gone during the wait.
    if (!self || paths.isEmpty()) co_return;
    auto adding = self->addMaterial(paths);
    co_await adding;
}

// The paths are taken by value: a reference parameter could dangle once the coroutine has
// suspended. A second call during an import returns silently, as pickMaterial and _onDropped show
// the busy hint themselves.
QCoro::Task<> ResourceMaterialPage::addMaterial(QStringList paths) {
    if (_adding) co_return;
    // Set before the first suspension, so no other import can slip in between the test and the
    // flag.
    _adding = true;
    QPointer<ResourceMaterialPage> self(this);
    // However the import ends (a hint closed, the probe throwing, the page gone), it ends here.
    const auto done = qScopeGuard([self] {
        if (self) self->_adding = false;
    });
    // Held by its own shared pointer so that the import can finish after the page is destroyed.
    // Past the first co_await, the code uses locals and the checked `self`, not members.
    const ResourceModelPtr resource = _models.resource;
    const ImportSplit split = splitDuplicates(resource->materials, paths);
    QStringList failed;
    if (!split.remaining.isEmpty()) {
        std::vector<std::shared_ptr<AddMaterialChange>> records;
        // Carries the outcome out of the try block. C++ does not allow co_await in a catch
        // handler, so the hints have to wait until after it.
        bool read = true;
        try {
            auto reading = resource->addMaterial(split.remaining);
            records = co_await reading;
        } catch (const std::exception& e) {
            // Nothing of this import is recorded; the user hears which files did not arrive.
            read = false;
            Logger::loge(QStringLiteral("material import failed: ") + QString::fromUtf8(e.what()));
        }
        if (read) {
            QList<EditMaterialDataPtr> given;
            for (const auto& record : records) given.append(record->material());
            // The whole batch goes in as one group, so ten files make one entry rather than ten.
            // This happens even if the page has gone, because the materials then exist in the
            // model.
            ChangeStack::instance().addGroup(ChangeList(records.begin(), records.end()));
            // An import can succeed in part: paths that got no material are listed, while the
            // others stay.
            failed = pathsWithoutMaterial(split.remaining, given);
        } else {
            // After an exception no record is available, so all the paths that were tried count as
            // failed.
            failed = split.remaining;
        }
    }
    // The two hints come one after the other, and `self` is tested again after each wait. Of five
    // files with two duplicates and one failure, the first names two and the second one. _adding
    // stays set until both are finished, so a further import is refused up to then.
    if (self && !split.duplicates.isEmpty()) {
        auto showing = self->_showFileList(S::of(self).materialAreadyExist(int(split.duplicates.size()), QString()),
                                           split.duplicates);
        co_await showing;
    }
    if (self && !failed.isEmpty()) {
        auto showing = self->_showFileList(S::of(self).materialNoExist(int(failed.size()), QString()), failed);
        co_await showing;
    }
}

// Shows base names instead of full paths and sizes the dialog from the finished text and the
// number of files. The dialog object lives in this coroutine's frame, so it outlasts the wait.
QCoro::Task<> ResourceMaterialPage::_showFileList(QString header, QStringList paths) {
    const S& s = S::of(this);
    const QString text = WorksController::fileListText(header, baseNames(paths));
    const MessageDialog<int> hint{WorksController::missingFilesSize(text, paths.size()), s.hint(), text,
                                  {{s.confirm(), 0}}, Qt::AlignRight};
    auto showing = hint.show(this);
    co_await showing;
}

void ResourceMaterialPage::_onDropped(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // Comes before the file type is looked at, so a project file is not loaded in the middle of an
    // import either.
    if (_adding) {
        _showHint(QSizeF(280, 140), S::of(this).materialLoading());
        return;
    }
    // A project file is opened only when it is dropped alone. Dropped as a.orv together with
    // b.mp4, both paths go to the material import.
    if (paths.size() == 1 && (paths.front().endsWith(QStringLiteral(".orv")) ||
                              paths.front().endsWith(QStringLiteral(".orv2")))) {
        loadWorksFrom(this, _models, _services, paths.front());
        return;
    }
    QPointer<ResourceMaterialPage> self(this);
    detach([self, paths]() -> QCoro::Task<> {
        if (!self) co_return;
        auto adding = self->addMaterial(paths);
        co_await adding;
    }, "import dropped materials");
}

// Shared by the button, the Delete key and the context menu. With nothing selected it does
// nothing, so no question about zero items appears.
void ResourceMaterialPage::_delete() {
    if (_selection.items.isEmpty()) return;
    const S& s = S::of(this);
    const MessageDialog<int> ask{QSizeF(320, 140), s.hint(), s.resAskDelete(int(_selection.items.size())),
                                 {{s.trackOk(), 1}, {s.cancel(), 2}}, Qt::AlignRight};
    QPointer<ResourceMaterialPage> self(this);
    detach([self, ask]() -> QCoro::Task<> {
        if (!self) co_return;
        auto asking = ask.show(self);
        const std::optional<int> answer = co_await asking;
        // A dialog closed without a choice gives an empty optional, which compares unequal to 1
        // just as Cancel's 2 does. The removal reads the selection at this moment, not the one
        // counted in the question.
        if (self && answer == 1) self->removeSelectedMaterial();
    }, "delete materials");
}

void ResourceMaterialPage::removeSelectedMaterial() {
    // The records are taken before the selection is cleared, since the selection is the list of
    // what to remove.
    const auto records = _models.resource->removeMaterials(_selection.items);
    ChangeStack::instance().addGroup(ChangeList(records.begin(), records.end()));
    _selection.clear();
    // Repaints at once, so the selection frames vanish without waiting for the grid's queued
    // relayout.
    _list->viewport()->update();
}

void ResourceMaterialPage::_onPointerScroll(int angleDeltaY) { _setZoomStep(wheelStep(_zoomStep, angleDeltaY)); }

// The slider, the wheel over it and the Ctrl wheel in the grid all end here, which keeps step,
// scale, slider and cell size in agreement. The clamp lets wheelStep's result run past either end
// without harm.
void ResourceMaterialPage::_setZoomStep(double step) {
    _zoomStep = std::clamp(step, kMinStep, kMaxStep);
    _cellScale = material_grid::cellScale(_zoomStep);
    // Moves the handle along when the step came from a wheel and not from the slider itself.
    _slider->setValue(_zoomStep);
    // The grid ignores an unchanged size, so turning the wheel further at the end of the range
    // causes no relayout.
    _list->setCellSize(cellSize(_cellScale));
}

void ResourceMaterialPage::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

// Qt asks again while the drag moves over the page, so the answer has to follow the same test as
// on entering.
void ResourceMaterialPage::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void ResourceMaterialPage::dropEvent(QDropEvent* event) {
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The paths are copied out of the mime data here, because that data belongs to the drag and
    // the import continues after this event has returned.
    _onDropped(droppedPaths(event->mimeData()));
}

bool ResourceMaterialPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _slider && event->type() == QEvent::Wheel) {
        _setZoomStep(wheelStep(_zoomStep, static_cast<QWheelEvent*>(event)->angleDelta().y()));
        // Consumes the event. If it went on, the slider could apply its own wheel handling on top
        // of this step.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tressel
