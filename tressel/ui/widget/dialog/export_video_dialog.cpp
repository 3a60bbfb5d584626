/*
 * Builds the export settings dialog and keeps its controls and stored choices in step. Control
 * callbacks write either to the process-wide kept() choices or to this dialog's own _speed and
 * _selectedSize; most then call _refresh(), which pushes the stored state back into the widgets.
 * Export runs checkTarget() first, then takes a settings() snapshot, closes the dialog and calls
 * the callback, in that order. The folder chooser and the hint box are awaited, so code after
 * those waits cannot assume that nothing has changed.
 */
#include "tressel/ui/widget/dialog/export_video_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "tressel/app_config/app_config.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/help_widget.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/parts/styled_radio_button.h"

namespace tressel {
namespace {

// Plain text format makes Qt show characters such as < or & in a text literally instead of reading
// them as rich text.
QLabel* textLabel(const QString& text, QWidget* parent, int pixelSize = 12) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::uiFont(pixelSize));
    return label;
}

// T has to be a type that dropDownText() accepts; here it is used with QString and VideoSize.
template <typename T>
void paintEntry(QPainter& painter, const QRect& rect, const T& item, bool hovered) {
    if (hovered) painter.fillRect(rect, style::kBlue);
    painter.setPen(hovered ? QColor(Qt::white) : style::kDarkText);
    painter.setFont(style::uiFont(12));
    painter.drawText(rect, Qt::AlignCenter, dropDownText(item));
}

// Callers name T explicitly, as in dropDown<QString>(...), because a lambda argument cannot deduce
// it through std::function. The value is wrapped in a filled optional, so these menus start with
// an entry selected.
template <typename T>
CoustomDropDownMenu<T>* dropDown(std::function<void(const T&)> onSelected, int width, int height, T value,
                                 QList<T> items, QWidget* parent) {
    return new CoustomDropDownMenu<T>(std::move(onSelected), width, height, std::optional<T>(std::move(value)),
                                      std::move(items), 24, &paintEntry<T>, DropDownOptions{}, parent);
}

// A spin box in its white box with a grey frame.
QWidget* boxed(CustomSpinBox* spin, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFixedSize(65, 26);
    frame->setStyleSheet(QStringLiteral("QFrame{background:white;border:1px solid #999999;}"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    // The spin boxes are created without a parent; from here on the frame owns them and deletes
    // them with itself.
    spin->setParent(frame);
    layout->addWidget(spin);
    return frame;
}

// The size is only a minimum, so a longer translated text can widen the button.
QPushButton* blueButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumSize(90, 35);
    button->setFont(style::uiFont(12));
    button->setStyleSheet(QStringLiteral("QPushButton{background:#009FFF;color:white;border:none;padding:0 12px;}"
                                         "QPushButton:hover{background:#33B2FF;}"));
    return button;
}

} // namespace

// One instance serves every dialog and lives until the process ends. Callers get a mutable
// reference, so a change counts at once and stays even when the dialog is closed without
// exporting.
ExportVideoChoices& ExportVideoDialog::kept() {
    static ExportVideoChoices choices;
    return choices;
}

// _selectFrameRate() parses these texts with toInt() and shownFrameRate() compares them with
// QString::number(), so each must be a plain integer without padding.
const QStringList& ExportVideoDialog::frameRateEntries() {
    static const QStringList entries{"5", "7", "10", "15", "20", "25", "30"};
    return entries;
}
// The texts must equal what _refresh() formats from _speed: two decimals for 0.75 and 1.25, one
// for the others. A new entry with two decimals needs its own case there, or the box would show a
// text that is not in the list.
const QStringList& ExportVideoDialog::speedEntries() {
    static const QStringList entries{"0.5", "0.75", "1.0", "1.25", "1.5", "2.0"};
    return entries;
}
// The dot belongs to the entry, because settings() appends it straight to the name. The first
// entry is the default for the first opening of a run.
const QStringList& ExportVideoDialog::containerEntries() {
    static const QStringList entries{".mp4", ".mp3", ".avi"};
    return entries;
}
// The position in this list is what kept().preset stores and what settings() tests, so the order
// must not change on its own. The list is built on each call because the texts depend on the
// current language.
QStringList ExportVideoDialog::presetEntries() const {
    const S& s = S::of(this);
    return {s.recommand(), s.volumepriority(), s.qualitypriority()};
}

// A project of 1280 x 720 gives 8 entries, since its preset is left out; one of 1000 x 500 gives
// 9.
QList<VideoSize> ExportVideoDialog::sizeList(VideoSize projectSize) {
    static const QList<VideoSize> presets{{1920, 1080}, {1080, 1920}, {1280, 720}, {720, 1280}, {720, 640},
                                          {640, 480},   {480, 320},   {320, 480}};
    QList<VideoSize> sizes{projectSize};
    for (const VideoSize& size : presets) {
        if (!(size == projectSize)) sizes.append(size);
    }
    return sizes;
}

// The result holds only letters, digits and an underscore, so it passes the character test in
// checkTarget(). Its resolution is one second: two calls within the same second give the same
// name.
QString ExportVideoDialog::defaultName(const QDateTime& now) {
    return QStringLiteral("export_") + now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// absolutePath() drops the last component, so "/home/u/Documents" yields "/home/u".
QString ExportVideoDialog::defaultFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).absolutePath();
}

// The tests run from cheap to costly and the first failure decides: characters of the name, then
// the folder, then a real write. A bad name is therefore reported even when the folder is missing
// too.
ExportVideoDialog::TargetCheck ExportVideoDialog::checkTarget(const QString& name, const QString& folder) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c)) return TargetCheck::BadName;
    }
    // NoFolder also covers a path that exists but names a file.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return TargetCheck::NoFolder;
    // A probe file of its own name, so that no file of the user's is overwritten or removed.
    QTemporaryFile probe(folder + QStringLiteral("/.tmp_XXXXXX.bin"));
    // Automatic removal is off because the removal below is part of the test and its result
    // counts.
    probe.setAutoRemove(false);
    // The chain stops at the first failure. write() must report all 4 bytes of "test", and flush()
    // pushes them out of the buffer so that a write error shows here.
    bool writable = probe.open() && probe.write("test") == 4 && probe.flush();
    const QString probePath = probe.fileName();
    probe.close();
    writable = writable && QFileInfo::exists(probePath);
    // Removal is tried even after a failed write, so that no probe stays behind. A folder where
    // files can be created but not deleted counts as not writable.
    if (!probePath.isEmpty() && QFileInfo::exists(probePath) && !QFile::remove(probePath)) writable = false;
    return writable ? TargetCheck::Ok : TargetCheck::NotWritable;
}

// Fractional project sizes are rounded to the nearest pixel, so 1279.6 becomes 1280. The body sets
// up the state, then builds the common rows, then the advanced section, and calls _refresh() last
// because that touches widgets from both parts.
ExportVideoDialog::ExportVideoDialog(QSizeF projectSize, AppConfig& config, OnExport onExport, QWidget* parent,
                                     FileDialogsPtr fileDialogs)
    : FramedDialog(QSize(520, 210), parent),
      _config(config),
      _onExport(std::move(onExport)),
      _fileDialogs(fileDialogs ? std::move(fileDialogs) : std::make_shared<QtFileDialogs>()),
      _projectSize{int(std::lround(projectSize.width())), int(std::lround(projectSize.height()))} {
    setObjectName(QStringLiteral("exportVideoDialog"));
    const S& s = S::of(this);
    ExportVideoChoices& k = kept();
    // Empty only until the first dialog of the run; it must be filled before the container box is
    // built from it.
    if (k.container.isEmpty()) k.container = containerEntries().first();
    _sizes = sizeList(_projectSize);
    // Equals the first entry of _sizes, so the size box opens on an entry of its own list.
    _selectedSize = _projectSize;

    auto* column = titledColumn(s.exportMV(), false);

    auto* common = new QWidget(this);
    // The fixed height keeps these rows in place when the advanced section makes the dialog
    // taller.
    common->setFixedHeight(175);
    auto* rows = new QVBoxLayout(common);
    rows->setContentsMargins(20, 4, 20, 8);
    rows->setSpacing(6);
    rows->addWidget(textLabel(s.exportMVSettings(), common, 13));

    auto* fpsRow = new QHBoxLayout();
    fpsRow->addWidget(textLabel(s.fps(), common));
    _frameRateBox = dropDown<QString>([this](const QString& e) { _selectFrameRate(e); }, 60, 26, shownFrameRate(),
                                      frameRateEntries(), common);
    fpsRow->addWidget(_frameRateBox);
    fpsRow->addWidget(textLabel(s.framePerSec(), common));
    fpsRow->addStretch(1);
    rows->addLayout(fpsRow);

    auto* folderRow = new QHBoxLayout();
    folderRow->addWidget(textLabel(s.savePath(), common));
    _folderField = new QLineEdit(common);
    // The user cannot type a path; it changes through the folder button, which also updates the
    // configuration.
    _folderField->setReadOnly(true);
    _folderField->setFixedHeight(26);
    // A configured folder is shown without testing that it still exists; checkTarget() does that
    // when the user exports.
    _folderField->setText(config.exportDir.isEmpty() ? defaultFolder() : config.exportDir);
    folderRow->addWidget(_folderField, 1);
    // A click handler cannot await, so the coroutine is handed to detach(). The coroutine is a
    // member function and holds the dialog pointer itself, not the lambda.
    _folderButton = new StyledIconButton(QSize(25, 25), assetPixmap(QStringLiteral("assets/images/setting_select_dir.png")),
                                         assetPixmap(QStringLiteral("assets/images/setting_select_dir_hover.png")),
                                         [this] { detach([this] { return _selectOutputDir(); }, "export folder"); },
                                         QString(), common);
    folderRow->addWidget(_folderButton);
    rows->addLayout(folderRow);

    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(textLabel(s.videoName(), common));
    _nameField = new QLineEdit(defaultName(QDateTime::currentDateTime()), common);
    _nameField->setFixedHeight(26);
    nameRow->addWidget(_nameField, 1);
    _containerBox = dropDown<QString>([this](const QString& e) { _selectContainer(e); }, 65, 26, k.container,
                                      containerEntries(), common);
    nameRow->addWidget(_containerBox);
    rows->addLayout(nameRow);

    auto* actionRow = new QHBoxLayout();
    auto* advance = new QPushButton(s.advance(), common);
    advance->setFlat(true);
    advance->setFont(style::uiFont(12));
    advance->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#009FFF;}"));
    connect(advance, &QPushButton::clicked, this, [this] { _toggleAdvanced(); });
    actionRow->addWidget(advance);
    // Stays empty until _refresh() sets the up or down triangle.
    _advanceArrow = textLabel(QString(), common);
    actionRow->addWidget(_advanceArrow);
    actionRow->addStretch(1);
    auto* exportButton = blueButton(s.export_(), common);
    connect(exportButton, &QPushButton::clicked, this, [this] { detach([this] { return _doExportVideo(); }, "export check"); });
    actionRow->addWidget(exportButton);
    rows->addLayout(actionRow);
    column->addWidget(common);

    // All advanced controls are children of this one widget, so _refresh() shows or hides them
    // with a single call.
    _advanced = new QWidget(this);
    auto* adv = new QVBoxLayout(_advanced);
    adv->setContentsMargins(20, 0, 20, 10);
    adv->setSpacing(6);
    auto* line = new QFrame(_advanced);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#DDDDDD;"));
    adv->addWidget(line);
    adv->addWidget(textLabel(s.exportSize(), _advanced, 13));

    // Both radio buttons of a group share one handler and report their own value: 1 or 2 for the
    // size, 0 or 1 for the bit rate. _refresh() and settings() test these same numbers.
    auto onSizeChoice = [this](const int& v) { _setSizeChoice(v); };
    auto onRateChoice = [this](const int& v) { _setBitRateChoice(v); };
    auto* chooseRow = new QHBoxLayout();
    _sizeListRadio = new StyledRadioButton<int>(s.exportChoose(), true, 1, k.sizeChoice, onSizeChoice, _advanced);
    chooseRow->addWidget(_sizeListRadio);
    _sizeBox = dropDown<VideoSize>([this](const VideoSize& v) { _selectSize(v); }, 110, 24, _selectedSize, _sizes,
                                   _advanced);
    chooseRow->addWidget(_sizeBox);
    chooseRow->addWidget(textLabel(s.srcSize(_projectSize.text()), _advanced));
    chooseRow->addStretch(1);
    adv->addLayout(chooseRow);

    auto* customRow = new QHBoxLayout();
    _sizeCustomRadio = new StyledRadioButton<int>(s.exportCustom(), true, 2, k.sizeChoice, onSizeChoice, _advanced);
    customRow->addWidget(_sizeCustomRadio);
    customRow->addWidget(textLabel(s.exportWidth(), _advanced));
    // Takes two callbacks: one stores the value unchanged, the other rounds it down to a multiple
    // of 4 and writes it back. Both limits are multiples of 4 (96 = 24 * 4, 3840 = 960 * 4), so
    // rounding a value within the range cannot leave it.
    _widthBox = new CustomSpinBox(96, 3840, [this](int v) { _typeCustomWidth(v); }, 4, k.customWidth,
                                  {true, [this](int v) { _finishCustomWidth(v); }});
    customRow->addWidget(boxed(_widthBox, _advanced));
    customRow->addWidget(textLabel(s.exportHeight(), _advanced));
    // Works like the width box, but rounds to even numbers; both limits are even.
    _heightBox = new CustomSpinBox(96, 3840, [this](int v) { _typeCustomHeight(v); }, 2, k.customHeight,
                                   {true, [this](int v) { _finishCustomHeight(v); }});
    customRow->addWidget(boxed(_heightBox, _advanced));
    customRow->addStretch(1);
    adv->addLayout(customRow);

    adv->addWidget(textLabel(s.bitrate(), _advanced, 13));
    auto* presetRow = new QHBoxLayout();
    _presetRadio = new StyledRadioButton<int>(s.exportChoose(), true, 0, k.bitRateChoice, onRateChoice, _advanced);
    presetRow->addWidget(_presetRadio);
    const QStringList presets = presetEntries();
    // An index outside the list falls back to the first preset.
    _presetBox = dropDown<QString>([this](const QString& e) { _selectPreset(e); }, 120, 24,
                                   presets.value(k.preset, presets.first()), presets, _advanced);
    presetRow->addWidget(_presetBox);
    presetRow->addStretch(1);
    adv->addLayout(presetRow);

    auto* rateRow = new QHBoxLayout();
    _bitRateRadio = new StyledRadioButton<int>(s.exportCustom(), true, 1, k.bitRateChoice, onRateChoice, _advanced);
    rateRow->addWidget(_bitRateRadio);
    // The bit rate needs no rounding, so one handler serves as both callbacks.
    auto setRate = [this](int v) { _setCustomBitRate(v); };
    _bitRateBox = new CustomSpinBox(200, 500000, setRate, 1, k.customBitRate, {true, setRate});
    rateRow->addWidget(boxed(_bitRateBox, _advanced));
    rateRow->addWidget(new HelpWidget(s.bitrateTooltip(), true, _advanced));
    rateRow->addStretch(1);
    adv->addLayout(rateRow);

    auto* speedRow = new QHBoxLayout();
    speedRow->addWidget(textLabel(s.playRate(), _advanced));
    // Must match the initial value of _speed, which belongs to the dialog and so starts afresh
    // with each one.
    _speedBox = dropDown<QString>([this](const QString& e) { _selectSpeed(e); }, 56, 24, QStringLiteral("1.0"),
                                  speedEntries(), _advanced);
    speedRow->addWidget(_speedBox);
    speedRow->addWidget(textLabel(s.changeRate(), _advanced));
    speedRow->addStretch(1);
    adv->addLayout(speedRow);
    adv->addStretch(1);
    column->addWidget(_advanced, 1);
    column->addStretch(0);

    // Has to come after all the widgets exist, because it uses their pointers without testing
    // them.
    _refresh();
}

ExportVideoDialog::~ExportVideoDialog() = default;

// A kept rate that is not in the list is shown as 30; the kept value itself is left alone.
QString ExportVideoDialog::shownFrameRate() const {
    const QString rate = QString::number(kept().frameRate);
    return frameRateEntries().contains(rate) ? rate : QStringLiteral("30");
}

// The closed size repeats the one the constructor passes to FramedDialog. When the section is
// open, English gets 690 pixels of width instead of 520.
QSize ExportVideoDialog::_dialogSize() const {
    if (!kept().advancedOpen) return {520, 210};
    return {LanguageProvider::isEnglish() ? 690 : 520, 450};
}

// Copies state to widgets, never the other way. It sets no value in the three spin boxes, only
// whether they are enabled, so a refresh caused by another control does not replace a number being
// typed.
void ExportVideoDialog::_refresh() {
    const ExportVideoChoices& k = kept();
    setFixedSize(_dialogSize());
    _advanced->setVisible(k.advancedOpen);
    _advanceArrow->setText(k.advancedOpen ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
    _frameRateBox->setValue(shownFrameRate());
    _containerBox->setValue(k.container);
    // With one decimal everywhere, 0.75 and 1.25 would lose a digit and match no entry. Both are
    // exact in binary, so comparing with == is reliable here; 2 becomes "2.0".
    _speedBox->setValue(QString::number(_speed, 'f', _speed == 0.75 || _speed == 1.25 ? 2 : 1));
    _sizeBox->setValue(_selectedSize);
    _presetBox->setValue(presetEntries().value(k.preset));
    for (auto* radio : {_sizeListRadio, _sizeCustomRadio}) radio->setGroupValue(k.sizeChoice);
    for (auto* radio : {_presetRadio, _bitRateRadio}) radio->setGroupValue(k.bitRateChoice);
    // Only the control that belongs to the chosen radio button can be used; the other keeps its
    // value for when the user switches back.
    _sizeBox->setEnabled(k.sizeChoice == 1);
    _widthBox->setEnabled(k.sizeChoice == 2);
    _heightBox->setEnabled(k.sizeChoice == 2);
    _presetBox->setEnabled(k.bitRateChoice == 0);
    _bitRateBox->setEnabled(k.bitRateChoice == 1);
    update();
}

// A text that is not a number changes nothing, and the refresh puts the kept rate back into the
// box.
void ExportVideoDialog::_selectFrameRate(const QString& entry) {
    bool ok = false;
    const int rate = entry.toInt(&ok);
    if (ok) kept().frameRate = rate;
    _refresh();
}
void ExportVideoDialog::_selectContainer(const QString& entry) {
    kept().container = entry;
    _refresh();
}
void ExportVideoDialog::_selectSpeed(const QString& entry) {
    bool ok = false;
    const double speed = entry.toDouble(&ok);
    if (ok) _speed = speed;
    _refresh();
}
// Stored in the dialog and not in kept(), so the next opening starts at the project size again.
void ExportVideoDialog::_selectSize(const VideoSize& size) {
    _selectedSize = size;
    _refresh();
}
// Translates the shown text back to its index. A text that is not in the current language's list
// is ignored.
void ExportVideoDialog::_selectPreset(const QString& entry) {
    const int index = presetEntries().indexOf(entry);
    if (index < 0) return;
    kept().preset = index;
    _refresh();
}
void ExportVideoDialog::_setSizeChoice(int choice) {
    kept().sizeChoice = choice;
    _refresh();
}
void ExportVideoDialog::_setBitRateChoice(int choice) {
    kept().bitRateChoice = choice;
    _refresh();
}
// Stores the number as it comes, without rounding or refreshing, so the box is not rewritten
// during input.
void ExportVideoDialog::_typeCustomWidth(int value) { kept().customWidth = value; }
void ExportVideoDialog::_finishCustomWidth(int value) {
    // Integer division rounds down: 1283 / 4 is 320, and 320 * 4 gives 1280. The box is set
    // explicitly because _refresh() does not write spin box values.
    kept().customWidth = value / 4 * 4;
    _widthBox->setValue(kept().customWidth);
    _refresh();
}
void ExportVideoDialog::_typeCustomHeight(int value) { kept().customHeight = value; }
void ExportVideoDialog::_finishCustomHeight(int value) {
    // Rounds down to an even number: 721 / 2 is 360, which gives 720.
    kept().customHeight = value / 2 * 2;
    _heightBox->setValue(kept().customHeight);
    _refresh();
}
// Needs no refresh, as no other control depends on the number.
void ExportVideoDialog::_setCustomBitRate(int value) { kept().customBitRate = value; }
void ExportVideoDialog::_toggleAdvanced() {
    kept().advancedOpen = !kept().advancedOpen;
    _refresh();
}

QString ExportVideoDialog::name() const { return _nameField->text(); }
void ExportVideoDialog::setName(const QString& name) { _nameField->setText(name); }
QString ExportVideoDialog::folder() const { return _folderField->text(); }
void ExportVideoDialog::setFolderText(const QString& folder) { _folderField->setText(folder); }

QCoro::Task<> ExportVideoDialog::_selectOutputDir() {
    // A forwarded project may close and delete this dialog while the chooser is open.
    QPointer<ExportVideoDialog> self(this);
    const QString shown = folder();
    // The chooser starts in the shown folder only while that still exists as a folder, otherwise
    // in the default one.
    const QString start = !shown.isEmpty() && QFileInfo(shown).isDir() ? shown : defaultFolder();
    // This copy of the shared pointer keeps the chooser object alive during the wait, even if the
    // dialog and its own pointer are destroyed.
    FileDialogsPtr dialogs = _fileDialogs;
    auto choosing = dialogs->chooseFolder(this, start);
    const std::optional<QString> chosen = co_await choosing;
    // The self test must come first: once the dialog is gone, no member may be touched. Cancelling
    // leaves both the field and the configuration as they were.
    if (!self || !chosen || chosen->isEmpty()) co_return;
    _folderField->setText(*chosen);
    _config.exportDir = *chosen;
}

ExportSettings ExportVideoDialog::settings() const {
    const ExportVideoChoices& k = kept();
    ExportSettings out;
    // The list selection still holds while custom is chosen, but is not used.
    out.size = k.sizeChoice == 2 ? VideoSize{k.customWidth, k.customHeight} : _selectedSize;
    out.path = folder() + QStringLiteral("/") + name() + k.container;
    out.frameRate = k.frameRate;
    out.bitRate = k.bitRateChoice == 1 ? k.customBitRate : 0;
    // The interval is 4 only for a preset choice with index 1. For example, bitRateChoice 0 with
    // preset 1 gives bit rate 0 and interval 4, while a custom rate gives interval 1 whatever
    // preset is stored.
    out.keyFrameInterval = k.bitRateChoice == 1 ? 1 : (k.preset == 1 ? 4 : 1);
    out.speed = _speed;
    return out;
}

// The check and the settings both read the fields directly, so nothing may wait between a passed
// check and the snapshot.
QCoro::Task<bool> ExportVideoDialog::_doExportVideo() {
    const S& s = S::of(this);
    const QString shownFolder = folder();
    QString hint;
    switch (checkTarget(name(), shownFolder)) {
    case TargetCheck::BadName: hint = s.nameLimit(); break;
    case TargetCheck::NoFolder: hint = s.dirNoneExist(); break;
    case TargetCheck::NotWritable: hint = s.writeForbidden(shownFolder); break;
    case TargetCheck::Ok: break;
    }
    // An empty hint is what lets the export go on, so each failing case above has to supply a
    // text.
    if (!hint.isEmpty()) {
        // The box lives in the coroutine's frame and so lasts until the wait is over.
        MessageDialog<int> box{QSizeF(300, 140), s.hint(), hint, {{s.confirm(), 1}}, Qt::AlignRight};
        auto showing = box.show(this);
        co_await showing;
        co_return false;
    }
    // Settings and callback are copied to locals before done(), because closing may lead to the
    // dialog's deletion. After done() no member is used.
    const ExportSettings chosen = settings();
    OnExport onExport = _onExport;
    done(1);
    // The callback may be empty; the dialog then just closes and true is still returned.
    if (onExport) onExport(chosen);
    co_return true;
}

} // namespace tressel
