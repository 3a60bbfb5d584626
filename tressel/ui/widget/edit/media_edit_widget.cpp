/*
 * Keeps the fields, volume row and fill buttons in step with one picture slice, in both
 * directions. Typing goes through _applyLive, which notes the exact starting value in _typing and
 * writes straight to the slice; _finish then turns the whole edit into one record on the
 * ChangeStack or puts the exact value back. The fill buttons skip the live step and hand their
 * records to _fill. Changes from elsewhere arrive in _updateSliceInfo, which compares a fresh
 * MediaShown with _shown and rewrites only texts that differ. A refresh leaves the field named in
 * _typing alone, so _finish clears _typing before it adds a record.
 */
#include "tressel/ui/widget/edit/media_edit_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tressel/generated/l10n.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/edit/material_info_widget.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/edit/volume_widget.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/value_changes.h"

namespace tressel {

namespace {

constexpr int kRowHeight = 30;
constexpr int kRowGap = 4;
constexpr int kCaptionWidth = 80;
constexpr QSize kSpinSize(60, 24);
constexpr QSize kFillButtonSize(80, 30);
// Below 2147483647, the largest 32-bit int, so both the limit and its negative fit the int a field
// works with.
constexpr int kNumberLimit = 999999999;

// One number field of the table: where it sits, its range and its caption.
struct FieldSpec {
    MediaField field;
    int min;
    int max;
    QString (*caption)(const S&);
};

// Four rows of three fields, each row with its label (the last has none).
struct RowSpec {
    // May be null for a row without a label; _buildNumberRows tests it before the call.
    QString (*label)(const S&);
    std::array<FieldSpec, 3> fields;
};

// Built on the first call and shared by later panels. Captions are kept as functions rather than
// text, so each panel looks them up in its own S when it is built.
const std::array<RowSpec, 4>& rowSpecs() {
    static const std::array<RowSpec, 4> rows{{
        {[](const S& s) { return s.sourcePos(QStringLiteral(":")); },
         {{{MediaField::x, -kNumberLimit, kNumberLimit, [](const S&) { return QStringLiteral("X"); }},
           {MediaField::y, -kNumberLimit, kNumberLimit, [](const S&) { return QStringLiteral("Y"); }},
           {MediaField::angle, 0, 360, [](const S& s) { return s.sourceRotate(QStringLiteral(":")); }}}}},
        {[](const S& s) { return s.sourceSize(QStringLiteral(":")); },
         {{{MediaField::width, 0, kNumberLimit, [](const S& s) { return s.width(); }},
           {MediaField::height, 0, kNumberLimit, [](const S& s) { return s.height(); }},
           {MediaField::translucent, 0, 255, [](const S& s) { return s.tranparent(QStringLiteral(":")); }}}}},
        {[](const S& s) { return s.color_control(); },
         {{{MediaField::contrast, -50, 50, [](const S& s) { return s.contrast(); }},
           {MediaField::brightness, -50, 50, [](const S& s) { return s.bright(); }},
           {MediaField::highlight, 0, 50, [](const S& s) { return s.highlight(); }}}}},
        {nullptr,
         {{{MediaField::hue, -50, 50, [](const S& s) { return s.hue(); }},
           {MediaField::temperature, -50, 50, [](const S& s) { return s.temperature(); }},
           {MediaField::saturation, -50, 50, [](const S& s) { return s.saturability(); }}}}},
    }};
    return rows;
}

// The angle field's degrees as a rotation: 0..179 turn clockwise, 180..360 are -180..0.
double angleRadians(int degrees) {
    // 270 becomes -90, a quarter turn back; 180 becomes -180; 360 becomes 0, the same rotation as
    // 0. shownNumber reverses this by adding 360 to negative degrees.
    return (degrees < 180 ? degrees : degrees - 360) * std::numbers::pi / 180;
}

// lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would cut
// them to 2 and -2.
int nearest(double value) { return int(std::lround(value)); }

// The fill buttons compare whole shown numbers with their target exactly.
bool sameSize(QSizeF a, QSizeF b) { return a.width() == b.width() && a.height() == b.height(); }

// The frame around a spin box (the box draws none of its own).
class SpinFrame : public QWidget {
public:
    explicit SpinFrame(QWidget* parent) : QWidget(parent) { setFixedSize(kSpinSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(style::kLightGrey);
        // A one-pixel pen is centred on its path, so moving each edge in by half a pixel puts the
        // line on whole pixels and keeps the right and bottom edges inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Tries the three concrete slice types in turn; a slice of another type gives an empty path.
QString pathOf(const EditGraphicsSlice& slice) {
    if (const auto* video = dynamic_cast<const EditVideoSlice*>(&slice)) return video->path();
    if (const auto* image = dynamic_cast<const EditImageSlice*>(&slice)) return image->path();
    if (const auto* sticker = dynamic_cast<const EditGifSlice*>(&slice)) return sticker->path();
    return {};
}

} // namespace

namespace {

// What a field shows for the exact value behind it: whole units, halves away from zero; the
// angle in whole degrees from 0 to 359.
int shownNumber(MediaField field, double exact) {
    if (field != MediaField::angle) return nearest(exact);
    // Rounding comes before the wrap: -0.4 degrees rounds to 0 and stays 0, while adding 360 first
    // would give 359.6 and show 360. A rotation of -90 degrees shows as 270.
    int angle = nearest(exact * 180 / std::numbers::pi);
    if (angle < 0) angle += 360;
    return angle;
}

} // namespace

// What is not read below stays at the defaults of MediaShown, such as volume 128 and not muted for
// an image. The numbers are rounded, so the starting values of undo records are taken from the
// slice or its item instead.
MediaShown MediaShown::of(const EditGraphicsSlice& slice) {
    MediaShown shown;
    shown.path = pathOf(slice);
    if (const auto* video = dynamic_cast<const EditVideoSlice*>(&slice)) {
        shown.volume = int(video->volume());
        shown.mute = video->mute();
    }
    if (const quelm::GsItem* item = slice.gsItem()) {
        const QPointF pos = item->pos();
        const QSizeF size = item->size();
        shown[MediaField::x] = shownNumber(MediaField::x, pos.x());
        shown[MediaField::y] = shownNumber(MediaField::y, pos.y());
        shown[MediaField::width] = shownNumber(MediaField::width, size.width());
        shown[MediaField::height] = shownNumber(MediaField::height, size.height());
        shown[MediaField::angle] = shownNumber(MediaField::angle, item->rotation());
    }
    // These belong to the slice and not to its item, so they are read even when there is no item.
    shown[MediaField::translucent] = int(slice.translucent());
    shown[MediaField::contrast] = int(slice.contrast());
    shown[MediaField::brightness] = int(slice.brightness());
    shown[MediaField::highlight] = int(slice.highlight());
    shown[MediaField::hue] = int(slice.hue());
    shown[MediaField::temperature] = int(slice.temperature());
    shown[MediaField::saturation] = int(slice.saturation());
    return shown;
}

// The slice is read into _shown before the rows are built, because each spin box takes its
// starting number from there. The signals are connected last, once the widgets their handlers
// write to exist.
MediaEditWidget::MediaEditWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent)
    : QWidget(parent), _editProject(std::move(project)), _editModel(viewport) {
    setObjectName(QStringLiteral("MediaEditWidget"));
    // Null when the edited slice is not a picture or there is none; the fields then show the
    // defaults, and the edit handlers return early until a picture slice arrives.
    _slice = std::dynamic_pointer_cast<EditGraphicsSlice>(_editModel.editingSlice());
    if (_slice) _shown = MediaShown::of(*_slice);
    const int labelWidth = LanguageProvider::isEnglish() ? 82 : 74;
    const S& s = S::of(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _info = new MaterialInfoWidget(labelWidth, 30, this);
    column->addWidget(_info);
    column->addWidget(panelDivider(1, this));
    _buildNumberRows(column, labelWidth);
    column->addStretch(1);

    // Made for every kind of slice and merely hidden where it does not apply, since the panel can
    // move from an image to a video without being rebuilt.
    _volume = new VolumeWidget(
        _shown.volume, _shown.mute, [this](double v) { _onVolume(v); }, [this] { _onMute(); }, 0, 0, this);
    _volume->setFixedHeight(kRowHeight);
    column->addWidget(_volume);
    column->addWidget(panelDivider(1, this));
    column->addStretch(1);

    auto* fill = new QHBoxLayout;
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(6);
    QLabel* fillLabel = _createStyleText(s.sourceFill(QStringLiteral(":")), this);
    fillLabel->setFixedSize(labelWidth, kRowHeight);
    fill->addWidget(fillLabel);
    // This button and the next both give the item the canvas size; the argument only says whether
    // the item should keep its aspect ratio there.
    _autoFit = new PanelTextButton(s.autoFit(), kFillButtonSize, [this] { _fillCanvas(true); }, this);
    _stretch = new PanelTextButton(s.stretch(), kFillButtonSize, [this] { _fillCanvas(false); }, this);
    _originSize = new PanelTextButton(s.originSize(), kFillButtonSize, [this] { _onOriginSize(); }, this);
    fill->addWidget(_autoFit);
    fill->addWidget(_stretch);
    fill->addWidget(_originSize);
    fill->addStretch(1);
    column->addLayout(fill);
    column->addStretch(1);

    _info->setSlice(_slice);
    _info->showName();
    _info->showPath(_shown.path);
    _showVolumeRow();

    // The panel's own records come back through this signal too, as _finish and _fill add to the
    // same stack. All three connections have the panel as receiver, so Qt drops them when it is
    // destroyed.
    connect(&ChangeStack::instance(), &ChangeStack::changed, this, &MediaEditWidget::_updateSliceInfo);
    connect(&_editProject->previewNotifier, &TrackUpdateNotifier::changed, this, &MediaEditWidget::_updateSliceInfo);
    connect(&_editModel, &TrackViewportModel::changed, this, &MediaEditWidget::_onEditingSliceChanged);
}

MediaEditWidget::~MediaEditWidget() = default;

QLineEdit* MediaEditWidget::nameField() const { return _info->nameField(); }

ScrollTextWidget* MediaEditWidget::pathText() const { return _info->pathText(); }

void MediaEditWidget::_buildNumberRows(QVBoxLayout* column, int labelWidth) {
    const S& s = S::of(this);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kRowGap);
    for (const RowSpec& spec : rowSpecs()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // A row without a label still gets an empty one of full width, so that its fields line up
        // with those above.
        QLabel* label = _createStyleText(spec.label ? spec.label(s) : QString(), this);
        label->setFixedSize(labelWidth, kRowHeight);
        row->addWidget(label);
        for (const FieldSpec& f : spec.fields) {
            QLabel* caption = _createStyleText(f.caption(s), this);
            caption->setFixedSize(kCaptionWidth, kRowHeight);
            caption->setAlignment(Qt::AlignCenter);
            row->addWidget(caption);
            auto* frame = new SpinFrame(this);
            // The first callback carries each value while typing, the second the value when
            // editing ends. Both capture a copy of the field's enum value, not the loop variable.
            auto* box = new CustomSpinBox(
                f.min, f.max, [this, field = f.field](int v) { _applyLive(field, v); }, 1, _shown[f.field],
                {true, [this, field = f.field](int v) { _finish(field, v); }}, frame);
            // The name follows the enum's number, from mediaField0 for x to mediaField11 for
            // saturation, so reordering MediaField renames the boxes.
            box->setObjectName(QStringLiteral("mediaField%1").arg(int(f.field)));
            auto* inside = new QHBoxLayout(frame);
            // The margins leave the frame's painted line uncovered: inside a 60 by 24 frame the
            // box has 58 by 22.
            inside->setContentsMargins(1, 1, 1, 1);
            inside->addWidget(box);
            // Indexed by enum value, not by place in the table. Each MediaField needs its entry in
            // rowSpecs; a slot left null would be dereferenced by _updateSliceInfo.
            _fields[std::size_t(f.field)] = box;
            row->addWidget(frame, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        auto* holder = new QWidget(this);
        holder->setFixedHeight(kRowHeight);
        holder->setLayout(row);
        rows->addWidget(holder);
    }
    column->addLayout(rows);
}

void MediaEditWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show moves the focus to the name; showing the panel again does not take it
    // from another widget.
    if (_focusedOnce) return;
    _focusedOnce = true;
    nameField()->setFocus(Qt::OtherFocusReason);
}

void MediaEditWidget::_updateSliceInfo() {
    if (!_slice) return;
    // Done before the comparison because MediaShown does not hold the name: a change of name alone
    // would end at the return below.
    _info->showName();
    const MediaShown read = MediaShown::of(*_slice);
    if (read == _shown) return;
    // The copy also takes the new number of the field being typed in, although that field's text
    // is skipped in the loop.
    _shown = read;
    for (int i = 0; i < kMediaFieldCount; ++i) {
        // The field being typed in keeps the user's text.
        if (_typing && int(_typing->field) == i) continue;
        const QString text = QString::number(_shown.numbers[std::size_t(i)]);
        // Compared as text, so a field that already reads 25 because the user typed it is not
        // written again.
        if (_fields[std::size_t(i)]->text() != text) _fields[std::size_t(i)]->setText(text);
    }
    _info->showPath(_shown.path);
    _volume->setVolume(_shown.volume);
    _volume->setMute(_shown.mute);
}

void MediaEditWidget::_onEditingSliceChanged() {
    auto next = std::dynamic_pointer_cast<EditGraphicsSlice>(_editModel.editingSlice());
    // The model can signal without the edited slice having changed; typing then goes on
    // undisturbed.
    if (next == _slice) return;
    // What was typed belongs to the slice it was applied to.
    if (_typing) _finish(_typing->field, _typing->last);
    // Without a new picture slice the panel keeps the last one, whose pending edit has just been
    // closed.
    if (!next) return;
    // _slice may change only after the pending edit is closed, since _finish takes the slice it
    // writes to from here.
    _slice = std::move(next);
    _info->setSlice(_slice);
    _showVolumeRow();
    _updateSliceInfo();
}

void MediaEditWidget::_showVolumeRow() { _volume->setVisible(dynamic_cast<EditVideoSlice*>(_slice.get()) != nullptr); }

double MediaEditWidget::_exact(MediaField field) const {
    const quelm::GsItem* item = _slice->gsItem();
    const QPointF pos = item ? item->pos() : QPointF();
    const QSizeF size = item ? item->size() : QSizeF(0, 0);
    switch (field) {
    case MediaField::x: return pos.x();
    case MediaField::y: return pos.y();
    case MediaField::angle: return item ? item->rotation() : 0;
    case MediaField::width: return size.width();
    case MediaField::height: return size.height();
    case MediaField::translucent: return double(_slice->translucent());
    case MediaField::contrast: return double(_slice->contrast());
    case MediaField::brightness: return double(_slice->brightness());
    case MediaField::highlight: return double(_slice->highlight());
    case MediaField::hue: return double(_slice->hue());
    case MediaField::temperature: return double(_slice->temperature());
    case MediaField::saturation: return double(_slice->saturation());
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // about a field that was left out.
    return 0;
}

// Writes in the units _exact reads, and adds no undo record. It serves live typing as well as
// putting an old value back.
void MediaEditWidget::_restore(MediaField field, double value) {
    const quelm::GsItem* item = _slice->gsItem();
    switch (field) {
    case MediaField::x:
        // The position is set as a pair, so the other coordinate is read from the item at full
        // precision; taking it from _shown would round it.
        if (item) item->setPos(value, item->pos().y());
        break;
    case MediaField::y:
        if (item) item->setPos(item->pos().x(), value);
        break;
    case MediaField::angle:
        if (item) item->setRotation(value);
        break;
    case MediaField::width:
        if (item) item->setSize(value, item->size().height());
        break;
    case MediaField::height:
        if (item) item->setSize(item->size().width(), value);
        break;
    // The doubles for these seven fields are whole, coming from a typed int or from an integer
    // converted by _exact, so the cast drops nothing.
    case MediaField::translucent: _slice->setTranslucent(std::int64_t(value)); break;
    case MediaField::contrast: _slice->setContrast(std::int64_t(value)); break;
    case MediaField::brightness: _slice->setBrightness(std::int64_t(value)); break;
    case MediaField::highlight: _slice->setHighlight(std::int64_t(value)); break;
    case MediaField::hue: _slice->setHue(std::int64_t(value)); break;
    case MediaField::temperature: _slice->setTemperature(std::int64_t(value)); break;
    case MediaField::saturation: _slice->setSaturation(std::int64_t(value)); break;
    }
}

// With x at 10.4, typing 2 and then 25 makes _typing at the 2 with 10.4 as its before; the 25 only
// replaces last. _finish can then record the edit as a single step.
void MediaEditWidget::_applyLive(MediaField field, int value) {
    if (!_slice) return;
    // Only one edit is pending at a time: typing in another field first closes the earlier one
    // with its last value. That clears _typing, so the next line starts a new one.
    if (_typing && _typing->field != field) _finish(_typing->field, _typing->last);
    // _exact must be read before _restore writes, or the typed value would become the one undo
    // returns to.
    if (!_typing) _typing = Typing{field, _exact(field), value};
    _typing->last = value;
    _restore(field, field == MediaField::angle ? angleRadians(value) : double(value));
}

// With x at 10.4 and shown as 10, finishing with 25 records a move from 10.4 to 25. Finishing with
// 10 records nothing and writes 10.4 back, so passing through a field does not round the slice.
void MediaEditWidget::_finish(MediaField field, int value) {
    if (!_slice) return;
    // Without typing since the field took the focus the slice still holds the value from before.
    double before = _exact(field);
    if (_typing && _typing->field == field) before = _typing->before;
    // Cleared ahead of both ways out, so that the refresh after the record may write this field
    // again.
    _typing.reset();
    const int shownBefore = shownNumber(field, before);
    // Both sides go through angleRadians, which makes 360 equal to a shown 0. Comparing the
    // doubles exactly works because the same degrees give the same result.
    const bool same = field == MediaField::angle ? angleRadians(value) == angleRadians(shownBefore)
                                                 : value == shownBefore;
    if (same) {
        // Typed back to what was shown (0 and 360 are one turn): the exact value comes back.
        _restore(field, before);
        return;
    }
    // Only the coordinate that was not edited is used from here; the edited one comes from before
    // and value, as the item may already hold the typed number.
    const quelm::GsItem* item = _slice->gsItem();
    const QPointF pos = item ? item->pos() : QPointF();
    const QSizeF size = item ? item->size() : QSizeF(0, 0);
    // Used only for the adjustments, whose old values are whole; position, size and angle pass
    // before on with its fraction.
    const auto old = std::int64_t(before);
    ChangePtr record;
    switch (field) {
    case MediaField::x:
        record = std::make_shared<PositionChange>(_slice, QPointF(before, pos.y()), QPointF(value, pos.y()));
        break;
    case MediaField::y:
        record = std::make_shared<PositionChange>(_slice, QPointF(pos.x(), before), QPointF(pos.x(), value));
        break;
    case MediaField::angle: record = std::make_shared<RotateChange>(_slice, before, angleRadians(value)); break;
    case MediaField::width:
        record = std::make_shared<SizeChange>(_slice, QSizeF(before, size.height()), QSizeF(value, size.height()));
        break;
    case MediaField::height:
        record = std::make_shared<SizeChange>(_slice, QSizeF(size.width(), before), QSizeF(size.width(), value));
        break;
    case MediaField::translucent: record = std::make_shared<TranslucentChange>(_slice, old, value); break;
    case MediaField::contrast: record = std::make_shared<ContrastChange>(_slice, old, value); break;
    case MediaField::brightness: record = std::make_shared<BrightnessChange>(_slice, old, value); break;
    case MediaField::highlight: record = std::make_shared<HighlightChange>(_slice, old, value); break;
    case MediaField::hue: record = std::make_shared<HueChange>(_slice, old, value); break;
    case MediaField::temperature: record = std::make_shared<TemperatureChange>(_slice, old, value); break;
    case MediaField::saturation: record = std::make_shared<SaturationChange>(_slice, old, value); break;
    }
    // Stored first, so the refresh caused by the record usually finds nothing new. After a
    // finished 360 it does: the slice reads as 0, and the field's text turns from 360 to 0.
    _shown[field] = value;
    ChangeStack::instance().add(std::move(record));
}

void MediaEditWidget::_fillCanvas(bool keepAspect) {
    const quelm::GsItem* item = _slice ? _slice->gsItem() : nullptr;
    if (!item || !_editProject->gsScene()) return;
    const QSizeF canvas = _editProject->gsScene()->size();
    const QSizeF shown(_shown[MediaField::width], _shown[MediaField::height]);
    const bool keeps = item->isKeepAspect();
    if (sameSize(shown, canvas) && keeps == keepAspect) return;
    // Undo gives back the exact size, not the rounded one shown.
    ChangeList records{std::make_shared<SizeChange>(_slice, item->size(), canvas)};
    // The record turns the flag over from the one it is given.
    if (keeps != keepAspect) records.push_back(std::make_shared<ItemKeepAspectChange>(_slice, keeps));
    _fill(std::move(records));
}

// The target is the crop rectangle, not the whole source: a crop of 800 by 600 gives an item of
// 800 by 600. The aspect flag stays as it is.
void MediaEditWidget::_onOriginSize() {
    if (!_slice || !_slice->gsItem()) return;
    const CropRect& crop = _slice->cropRect();
    const QSizeF target(crop.width(), crop.height());
    const QSizeF shown(_shown[MediaField::width], _shown[MediaField::height]);
    if (sameSize(shown, target)) return;
    _fill({std::make_shared<SizeChange>(_slice, _slice->gsItem()->size(), target)});
}

// The records enter the stack as one group. If the stack's signal has already refreshed the panel,
// the last call finds equal values and ends early.
void MediaEditWidget::_fill(ChangeList records) {
    ChangeStack::instance().addGroup(std::move(records));
    RenderManager::instance().notifyRealTimePreview();
    _updateSliceInfo();
}

// Shows and keeps what applyVolume returns rather than the value passed in, so a later refresh
// compares against the applied volume.
void MediaEditWidget::_onVolume(double value) {
    auto* video = dynamic_cast<EditVideoSlice*>(_slice.get());
    if (!video) return;
    _shown.volume = applyVolume(*video, value);
    _volume->setVolume(_shown.volume);
}

// The toggle starts from the shown state, so its result has to go back into _shown for the next
// click.
void MediaEditWidget::_onMute() {
    auto* video = dynamic_cast<EditVideoSlice*>(_slice.get());
    if (!video) return;
    _shown.mute = toggleMute(*video, _shown.mute);
    _volume->setMute(_shown.mute);
}

} // namespace tressel
