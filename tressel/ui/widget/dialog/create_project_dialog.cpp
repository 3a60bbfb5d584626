/*
 * Asks for the name, folder and frame size of a new project and returns them as a
 * CreateProjectInfo. The file also holds the name and folder checks, free functions that report a
 * problem as a ready message text. Within the dialog _sizeMode decides which size counts: 0 none,
 * 1 a preset, 2 the custom width and height. Changes of mode go through setSizeMode, which brings
 * the radio buttons and the preset list into line. _create checks the input, stores and reports
 * the result, and closes with code 1, on which show() returns it.
 */
#include "tressel/ui/widget/dialog/create_project_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <cmath>

#include "tressel/app_config/app_config.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_combo_box.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/parts/styled_radio_button.h"

namespace tressel {

// Both slashes are in the set, so an accepted name can't lead into another folder. An empty text
// passes here, which is why checkTargetName tests for it separately.
bool containsSpecialCharacters(const QString& text) {
    static const QString special = QStringLiteral("*/|:<>?\"\\");
    for (QChar c : text) {
        if (special.contains(c)) return true;
    }
    return false;
}

// Tries the real operations, creating, writing and deleting a small file, because permission flags
// alone don't tell reliably whether they will work.
bool canWriteInFolder(const QString& folder) {
    // A unique name: a fixed one would replace, and then delete, a user's file of that name.
    QString path;
    {
        QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".tressel_write_test_XXXXXX")));
        // Automatic removal is off so that the deletion can be done, and its success checked,
        // below.
        file.setAutoRemove(false);
        if (!file.open()) return false;
        path = file.fileName();
        // write() may only fill a buffer; flush() passes the bytes to the system, so a full disk
        // shows up here and not unnoticed on closing.
        const bool written = file.write("test") == 4 && file.flush();
        file.close();
        if (!written) {
            QFile::remove(path);
            return false;
        }
    }
    // The inner block has ended, so the file object is destroyed and its handle closed. Windows
    // would refuse to delete a file that is still open.
    if (!QFileInfo::exists(path)) return false;
    // A folder that allows creating but not deleting counts as not writable.
    return QFile::remove(path) && !QFileInfo::exists(path);
}

// Returns the text to show for the first failed check, or nothing when all pass. The write probe
// comes last because it touches the disk and needs a folder that exists.
std::optional<QString> checkTargetName(const S& s, const QString& name, const QString& folder) {
    // "", "." and ".." name no file of their own: the target would be the folder itself or its
    // parent, so they are refused like names with special characters.
    if (containsSpecialCharacters(name) || name.isEmpty() || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        return s.nameLimit();
    }
    if (!QFileInfo(folder).isDir()) return s.dirNoneExist();
    if (!canWriteInFolder(folder)) return s.writeForbidden(folder);
    return std::nullopt;
}

QString defaultProjectFolder() { return QDir::homePath(); }

namespace {

constexpr int kWidth = 528;
constexpr int kFrame = 1, kBodyMargin = 20, kPanelMargin = 10;

QString sizeText(const QSizeF& size) {
    // Sizes are held as floating point; rounding gives whole pixels, as in "1920 x 1080".
    return QString::number(std::lround(size.width())) + QStringLiteral(" x ") +
           QString::number(std::lround(size.height()));
}

QLabel* textLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::uiFont(12));
    return label;
}

QLineEdit* textField(bool readOnly, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(readOnly);
    field->setFont(style::uiFont(12));
    field->setFixedHeight(26);
    return field;
}

} // namespace

// _presetIndex is a position in this list, so reordering the entries changes which size a given
// index means.
const QList<QSizeF>& CreateProjectDialog::presetSizes() {
    static const QList<QSizeF> sizes{{1920, 1080}, {1080, 1920}, {1280, 720}, {720, 1280},
                                     {960, 480},   {480, 320},   {320, 480}};
    return sizes;
}

QString CreateProjectDialog::defaultName(const QDateTime& time) {
    // A time of 09:05:07 ends the name in "_090507", which has no character that checkTargetName
    // refuses.
    return QStringLiteral("dorv_") + time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

CreateProjectDialog::CreateProjectDialog(AppConfig& config, FileDialogsPtr fileDialogs, QWidget* parent,
                                         const QDateTime& now)
    : FramedDialog(QSize(kWidth, LanguageProvider::isEnglish() ? 330 : 306), parent),
      _config(config),
      _fileDialogs(std::move(fileDialogs)) {
    const S& s = S::of(this);
    // English gets a taller window and size panel, because the label of the first choice wraps
    // onto a second line.
    const bool english = LanguageProvider::isEnglish();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFrame, kFrame, kFrame, 16);
    layout->setSpacing(10);

    auto* titleBar = new DialogTitleBar(s.NewProject(), 30, 10, 6, true, this);
    connect(titleBar, &DialogTitleBar::closeRequested, this, [this] { done(0); });
    layout->addWidget(titleBar);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(kBodyMargin, 0, kBodyMargin, 0);
    body->setSpacing(10);
    layout->addLayout(body);

    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(textLabel(s.proName(), this));
    _nameController = textField(false, this);
    nameRow->addWidget(_nameController, 1);
    // The extension is a fixed label beside the field. The user types the bare name and
    // currentInfo() appends the extension.
    nameRow->addWidget(textLabel(QStringLiteral(".orv2"), this));
    body->addLayout(nameRow);

    auto* dirRow = new QHBoxLayout();
    dirRow->addWidget(textLabel(s.path(), this));
    _dirController = textField(true, this);
    dirRow->addWidget(_dirController, 1);
    _explorer = new DialogButton(s.explorer(), this);
    connect(_explorer, &QPushButton::clicked, this, [this] { detach([this] { return _selectOutputDir(); }, "folder dialog"); });
    dirRow->addWidget(_explorer);
    body->addLayout(dirRow);

    auto* sizePanel = new QWidget(this);
    sizePanel->setFixedHeight(english ? 158 : 138);
    auto* sizeLayout = new QVBoxLayout(sizePanel);
    sizeLayout->setContentsMargins(kPanelMargin, 6, kPanelMargin, 6);
    // One handler serves all three radio buttons; each passes its own value, 0, 1 or 2.
    const auto onMode = [this](const int& mode) { setSizeMode(mode); };
    _radios[0] = new StyledRadioButton<int>(s.projectTooltip(), true, 0, _sizeMode, onMode, sizePanel);
    // The English label is wider than the box: it takes two lines there.
    _radios[0]->wrapWithin(kWidth - 2 * (kFrame + kBodyMargin + kPanelMargin));
    sizeLayout->addWidget(_radios[0]);

    auto* presetRow = new QHBoxLayout();
    _radios[1] = new StyledRadioButton<int>(s.chooseSize(), true, 1, _sizeMode, onMode, sizePanel);
    presetRow->addWidget(_radios[1]);
    // The first painter draws the closed box, the second one entry of the open list. The closed
    // box reads _sizeMode and _presetIndex while painting, so after a change of either a repaint
    // is enough.
    _presetBox = new CustomComboBox<QSizeF>(
        [this](QPainter& painter, const QRect& rect, bool highlighted) {
            painter.setPen(highlighted ? style::kBlue : style::kGrey);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            painter.setFont(style::uiFont(12));
            painter.setPen(_sizeMode == 1 ? style::kDarkText : style::kDisabledText);
            painter.drawText(rect.adjusted(8, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             sizeText(presetSizes().at(_presetIndex)));
            QPainterPath arrow;
            // The tip lies 12 pixels in from the right edge and the base 5 pixels above it, 8
            // pixels wide. The text stops 24 pixels before the edge and so stays clear of the
            // arrow.
            const QPointF tip(rect.right() - 12, rect.center().y() + 3);
            arrow.moveTo(tip + QPointF(-4, -5));
            arrow.lineTo(tip + QPointF(4, -5));
            arrow.lineTo(tip);
            arrow.closeSubpath();
            painter.fillPath(arrow, _sizeMode == 1 ? style::kDarkText : style::kDisabledText);
        },
        presetSizes(), 26,
        [](QPainter& painter, const QRect& rect, const QSizeF& size, bool hovered) {
            if (hovered) painter.fillRect(rect, style::kLightBlue);
            painter.setFont(style::uiFont(12));
            painter.setPen(style::kDarkText);
            painter.drawText(rect.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, sizeText(size));
        },
        {}, sizePanel);
    _presetBox->setFixedSize(130, 24);
    presetRow->addWidget(_presetBox);
    presetRow->addStretch(1);
    sizeLayout->addLayout(presetRow);

    auto* customRow = new QHBoxLayout();
    _radios[2] = new StyledRadioButton<int>(s.customSize(), true, 2, _sizeMode, onMode, sizePanel);
    customRow->addWidget(_radios[2]);
    customRow->addWidget(textLabel(s.exportWidth(), sizePanel));
    // The callbacks keep _customWidth and _customHeight in step with the boxes, so currentInfo()
    // reads those members and not the widgets. Both sides may run from 90 to 3840.
    _widthBox = new CustomSpinBox(90, 3840, [this](int value) { _customWidth = value; }, 2, _customWidth, {}, sizePanel);
    customRow->addWidget(_widthBox);
    customRow->addWidget(textLabel(s.exportHeight(), sizePanel));
    _heightBox = new CustomSpinBox(90, 3840, [this](int value) { _customHeight = value; }, 2, _customHeight, {}, sizePanel);
    customRow->addWidget(_heightBox);
    customRow->addStretch(1);
    sizeLayout->addLayout(customRow);
    body->addWidget(sizePanel);
    body->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _createButton = new DialogButton(s.create(), this);
    connect(_createButton, &QPushButton::clicked, this, [this] { _create(); });
    buttons->addWidget(_createButton);
    _cancelButton = new DialogButton(s.cancel(), this);
    connect(_cancelButton, &QPushButton::clicked, this, [this] { done(0); });
    buttons->addWidget(_cancelButton);
    body->addLayout(buttons);

    // These calls stand last because they use the text fields, all three radio buttons and the
    // preset box, which must exist by then.
    _nameController->setText(defaultName(now));
    initDir();
    _updateChoices();
}

void CreateProjectDialog::initDir() {
    // An empty setting means no folder has been remembered yet. Whether a remembered one still
    // exists is tested only in _create.
    _dirController->setText(_config.createDir.isEmpty() ? defaultProjectFolder() : _config.createDir);
}

void CreateProjectDialog::setSizeMode(int mode) {
    _sizeMode = mode;
    _updateChoices();
}

void CreateProjectDialog::_updateChoices() {
    // Every button is told the current mode, so that the one chosen before loses its mark.
    for (auto* radio : _radios) radio->setGroupValue(_sizeMode);
    // Without a choice callback the list never opens, so it opens only under the preset choice.
    if (_sizeMode == 1) {
        _presetBox->setOnSelected([this](const QSizeF& size) {
            // The list offers the entries of presetSizes(), so the lookup finds the chosen one:
            // 1280 x 720 gives index 2.
            _presetIndex = int(presetSizes().indexOf(size));
            _presetBox->update();
        });
    } else {
        // A list still open from the preset choice is closed first; clearing the callback only
        // keeps it from opening again.
        _presetBox->closeList();
        _presetBox->setOnSelected({});
    }
    _presetBox->update();
}

// In mode 0 the size stays 0 x 0, so a receiver must take that as no size chosen and not as a real
// frame. Folder "/home/u" and name "demo" give the path "/home/u/demo.orv2".
CreateProjectInfo CreateProjectDialog::currentInfo() const {
    CreateProjectInfo info{QSizeF(0, 0), QString()};
    if (_sizeMode == 1) info.size = presetSizes().at(_presetIndex);
    if (_sizeMode == 2) info.size = QSizeF(_customWidth, _customHeight);
    info.path = QDir(_dirController->text()).filePath(_nameController->text() + QStringLiteral(".orv2"));
    return info;
}

void CreateProjectDialog::_create() {
    const S& s = S::of(this);
    // On a failed check the dialog stays open and keeps its input. The message is captured by copy
    // because it is shown after this method returns, and `self` becomes null if the dialog goes
    // first.
    if (const auto message = checkTargetName(s, _nameController->text(), _dirController->text())) {
        const MessageDialog<int> dialog{QSizeF(300, 140), s.hint(), *message, {{s.confirm(), 1}}};
        QPointer<CreateProjectDialog> self(this);
        detach([dialog, self] { return dialog.show(self); }, "message dialog");
        return;
    }
    // The result is stored and reported before done(1), since show() hands it on as soon as it
    // resumes.
    _result = currentInfo();
    if (onCreated) onCreated(*_result);
    done(1);
}

QCoro::Task<> CreateProjectDialog::_selectOutputDir() {
    QPointer<CreateProjectDialog> self(this);
    const QString current = _dirController->text();
    const QString start = QFileInfo(current).isDir() ? current : defaultProjectFolder();
    // The pointer is copied into the coroutine frame, so the running call doesn't depend on a
    // member of a dialog that may be destroyed meanwhile.
    FileDialogsPtr dialogs = _fileDialogs;
    auto choosing = dialogs->chooseFolder(this, start);
    const auto chosen = co_await choosing;
    // Tested before any member is used, _config included. A cancelled choice changes neither the
    // field nor the remembered folder.
    if (!self || !chosen) co_return;
    _dirController->setText(*chosen);
    _config.createDir = *chosen;
}

QCoro::Task<std::optional<CreateProjectInfo>> CreateProjectDialog::show(QWidget* parent, AppConfig& config,
                                                                        FileDialogsPtr fileDialogs) {
    auto* view = new CreateProjectDialog(config, std::move(fileDialogs), parent);
    // The callback writes here and the coroutine reads it after the await, so the result doesn't
    // depend on `view` still existing. Any code other than 1 yields nothing.
    auto result = std::make_shared<std::optional<CreateProjectInfo>>();
    view->onCreated = [result](const CreateProjectInfo& info) { *result = info; };
    auto showing = openDialog(view);
    const int code = co_await showing;
    if (code != 1) co_return std::nullopt;
    co_return *result;
}

} // namespace tressel
