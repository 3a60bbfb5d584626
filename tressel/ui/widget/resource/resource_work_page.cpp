/*
 * Paints the works history of AppConfig as rows and turns pointer input on them into opening,
 * renaming and removing projects. AppConfig::changed runs _onConfigChanged, which rebuilds the
 * rows, finds a running rename again by its path and repaints. The list's viewport hands its
 * paint, hover, press and double click events to the page, which maps positions to rows through
 * the scroll bar value. One line edit serves each rename in turn; _renameIndex and _renamePath say
 * whether one runs and on which file. _onRenameClick ends a rename, clearing that state before it
 * starts the detached task that renames the file.
 */
#include "tressel/ui/widget/resource/resource_work_page.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/text_field_key_filter.h"
#include "tressel/ui/widget/resource/resource_menu.h"

namespace tressel {

namespace {

const QColor kHoveredRow(239, 239, 255);
const QColor kName(0, 0, 255);
const QColor kGreyText(120, 120, 120);
const QMargins kRowPadding(6, 6, 16, 6);
constexpr int kFieldWidth = 200;
constexpr int kNameLimit = 30;

// The list of rows: a scroll area whose viewport the page paints and listens to.
class _WorksRows : public QAbstractScrollArea {
public:
    _WorksRows(ResourceWorkPage* page, QWidget* parent) : QAbstractScrollArea(parent), _page(page) {
        setObjectName(QStringLiteral("worksList"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        verticalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical{width:8px;background:transparent;margin:0;border:none;}"
            "QScrollBar::handle:vertical{background:rgb(141,151,170);border-radius:4px;min-height:50px;}"
            "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;border:none;}"
            "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"));
        verticalScrollBar()->setSingleStep(20);
        // Without tracking, move events arrive only while a button is held and the hovered row
        // would not follow the pointer.
        viewport()->setMouseTracking(true);
    }

    // The scroll value is the pixel offset of the content, so the range ends where the last row
    // meets the lower edge: 10 rows of 60 in a 400 pixel viewport give 0 to 200. Rows that fit
    // give 0 to 0. Call it after a change of the row count or of the viewport height.
    void updateRange(int rows) {
        const int page = std::max(1, viewport()->height());
        verticalScrollBar()->setPageStep(page);
        verticalScrollBar()->setRange(0, std::max(0, rows * ResourceWorkPage::kRowHeight - page));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        _page->_paintRows(painter, event->rect());
    }
    void mouseMoveEvent(QMouseEvent* event) override { _page->_onHover(_page->rowAt(event->position().toPoint())); }
    void leaveEvent(QEvent*) override { _page->_onHover(-1); }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepting ends the press here; otherwise it would travel up to
        // ResourceWorkPage::mousePressEvent as well.
        event->accept();
        _page->_onPress(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        event->accept();
        _page->_onDoubleClick(event);
    }
    // The list scrolls with the pointer only; keys go on to the application keys.
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        updateRange(_page->rowCount());
    }
    // Rows are painted from the scroll value, so a scroll repaints the viewport. The rename field
    // is a real child widget and must be moved separately.
    void scrollContentsBy(int dx, int dy) override {
        QAbstractScrollArea::scrollContentsBy(dx, dy);
        _page->_placeField();
        viewport()->update();
    }

private:
    ResourceWorkPage* _page;
};

// A slash or backslash would also turn the name into a path to another folder. An empty name
// passes; _onRenameClick deals with it separately.
bool hasForbiddenCharacter(const QString& name) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c)) return true;
    }
    return false;
}

// The text after the last dot of the file name, dot included; empty without a dot.
QString extensionOf(const QString& path) {
    // Cutting the path down to its file name first keeps a dot in a folder name out: "/a.b/demo"
    // gives an empty string, "/a/demo.v2.json" gives ".json".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot) : QString();
}

} // namespace

ResourceWorkPage::ResourceWorkPage(RootModels& models, ResourceServices services, QWidget* parent)
    : QWidget(parent), _models(models), _services(std::move(services)) {
    setObjectName(QStringLiteral("ResourceWorkPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* rows = new _WorksRows(this, this);
    _list = rows;
    layout->addWidget(rows);

    // As a child of the viewport the field shares the coordinates of rowRect and is clipped to the
    // list.
    _field = new QLineEdit(rows->viewport());
    _field->setObjectName(QStringLiteral("worksRenameField"));
    _field->setMaxLength(kNameLimit);
    _field->setFont(style::uiFont(12));
    _field->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid rgb(0,120,215);background:white;padding:0 2px;}"));
    _field->hide();
    TextFieldKeyFilter::install(_field);
    // Lets eventFilter see the field's FocusOut, which commits the rename.
    _field->installEventFilter(this);
    connect(_field, &QLineEdit::returnPressed, this, &ResourceWorkPage::_onRenameClick);

    connect(_models.appConfig.get(), &AppConfig::changed, this, &ResourceWorkPage::_onConfigChanged);
    // Fills the rows for the first time, as the signal reports later changes only. It uses _list,
    // so it has to follow the creation of the list.
    _onConfigChanged();
}

ResourceWorkPage::~ResourceWorkPage() {
    // The field is deleted later, by the base class destructor, so a focus loss on the way must no
    // longer reach this page.
    _field->removeEventFilter(this);
    if (_menu) _menu->close();
}

QString ResourceWorkPage::worksDate(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QString();
    // The single quotes make the date format take the characters between its numbers as literal
    // text.
    return info.metadataChangeTime().toLocalTime().toString(QStringLiteral("yyyy'年'MM'月'dd'日' HH:mm:ss"));
}

int ResourceWorkPage::rowCount() const { return int(_rows.size()); }

// Row 3 at scroll value 50 starts at 3 * 60 - 50 = 130. The index is not checked, and rows
// scrolled off the top get a negative y.
QRect ResourceWorkPage::rowRect(int index) const {
    return QRect(0, index * kRowHeight - _list->verticalScrollBar()->value(), _list->viewport()->width(), kRowHeight);
}

// The inverse of rowRect: y 130 at scroll value 50 gives 180 / 60 = row 3. The viewport test comes
// first, so a negative y cannot be rounded towards row 0 by the integer division. Space below the
// last row gives -1.
int ResourceWorkPage::rowAt(QPoint pos) const {
    if (!_list->viewport()->rect().contains(pos)) return -1;
    const int index = (pos.y() + _list->verticalScrollBar()->value()) / kRowHeight;
    return index >= 0 && index < rowCount() ? index : -1;
}

void ResourceWorkPage::_onConfigChanged() {
    _rows.clear();
    for (const QString& path : _models.appConfig->worksHistory) {
        // File name and date are worked out here, once per change of the list, so painting needs
        // no file access. A date shown is as old as the last change signal.
        _rows.append(Row{path, QFileInfo(path).fileName(), worksDate(path)});
    }
    if (_hovered >= rowCount()) _hovered = -1;
    // The list may change under a running rename (a project opened or saved, one handed over by
    // a second start): the field stays with its file, and closes when that file left the list.
    if (_renameIndex >= 0) {
        _renameIndex = _indexOf(_renamePath);
        // _renameIndex is already -1 here, so the call finds no running rename and just closes the
        // field.
        if (_renameIndex < 0) _onRenameClick();
    }
    // The range goes first: a shorter list can pull the scroll value back, and _placeField
    // computes the row position from that value.
    static_cast<_WorksRows*>(_list)->updateRange(rowCount());
    _placeField();
    _list->viewport()->update();
}

void ResourceWorkPage::_paintRows(QPainter& painter, const QRect& dirty) {
    painter.fillRect(dirty, Qt::white);
    const QFont font = style::uiFont(12);
    QFont underlined = font;
    underlined.setUnderline(true);
    const QFontMetrics metrics(font);
    for (int i = 0; i < rowCount(); ++i) {
        const QRect row = rowRect(i);
        // A hover change marks only the affected rows, so the others are skipped here.
        if (!row.intersects(dirty)) continue;
        if (i == _hovered) painter.fillRect(row, kHoveredRow);
        // The padding leaves 60 - 12 = 48 pixels of height, split into two lines of 24.
        const QRect inner = row.marginsRemoved(kRowPadding);
        const QRect first(inner.left(), inner.top(), inner.width(), inner.height() / 2);
        // QRect::bottom() is the last pixel inside the rectangle, hence the + 1 to start directly
        // below the first line.
        const QRect second(inner.left(), first.bottom() + 1, inner.width(), inner.height() - first.height());
        const Row& entry = _rows[i];
        painter.setFont(font);
        painter.setPen(kGreyText);
        const int dateWidth = metrics.horizontalAdvance(entry.date);
        painter.drawText(first, Qt::AlignRight | Qt::AlignVCenter, entry.date);
        // The row being renamed leaves its name out, since the field is at most kFieldWidth wide
        // and a longer name would show beside it.
        if (i != _renameIndex) {
            painter.setFont(underlined);
            painter.setPen(kName);
            // The name gives up the date's width and an 8 pixel gap, so a long name is elided
            // before it runs into the date.
            const QRect name = first.adjusted(0, 0, -(dateWidth + 8), 0);
            painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(underlined).elidedText(entry.fileName, Qt::ElideRight, name.width()));
        }
        painter.setFont(font);
        painter.setPen(kGreyText);
        painter.drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(entry.path, Qt::ElideRight, second.width()));
    }
}

// Repaints just the row losing the highlight and the one gaining it; -1 on either side stands for
// no row.
void ResourceWorkPage::_onHover(int row) {
    if (row == _hovered) return;
    const int previous = _hovered;
    _hovered = row;
    if (previous >= 0) _list->viewport()->update(rowRect(previous));
    if (row >= 0) _list->viewport()->update(rowRect(row));
}

void ResourceWorkPage::_onPress(QMouseEvent* event) {
    // The commit comes before the lookup, so the row is read from the list as the commit leaves
    // it.
    if (_renameIndex >= 0) _onRenameClick();
    const int index = rowAt(event->position().toPoint());
    if (event->button() == Qt::RightButton && index >= 0) {
        _showContextMenu(_rows[index].path, event->globalPosition().toPoint(), index);
    }
}

void ResourceWorkPage::_onDoubleClick(QMouseEvent* event) {
    // The first press of the double click went through _onPress already, so a running rename has
    // been committed by now.
    const int index = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0) _loadWorks(_rows[index].path);
}

// Presses on the margin around the list arrive here, as the list accepts its own.
void ResourceWorkPage::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (_renameIndex >= 0) _onRenameClick();
}

void ResourceWorkPage::_loadWorks(const QString& path) { loadWorksFrom(this, _models, _services, path); }

void ResourceWorkPage::_showContextMenu(const QString& path, QPoint globalPos, int /*index*/) {
    if (_menu) _menu->close();
    const S& s = S::of(this);
    QMenu* menu = makeResourceMenu(this);
    menu->setObjectName(QStringLiteral("worksMenu"));
    QPointer<ResourceWorkPage> self(this);
    menu->addAction(s.editProject(), this, [self, path] {
        if (self) self->_loadWorks(path);
    });
    // By path, as the other entries: the list may have moved the row while the menu was open.
    menu->addAction(s.rename(), this, [self, path] {
        if (self) self->_startRename(self->_indexOf(path));
    });
    menu->addAction(s.openDir(), this, [self, path] {
        if (self && self->_services.showFileInExplorer) self->_services.showFileInExplorer(path);
    });
    menu->addSeparator();
    menu->addAction(s.loadProject(), this, [self] {
        if (!self || !self->_services.openProjectFile) return;
        // The callable is copied out so that the task holds its own and need not read _services
        // from a page that may be gone.
        auto ask = self->_services.openProjectFile;
        detach([self, ask]() -> QCoro::Task<> {
            auto asking = ask(self ? self->window() : nullptr);
            const std::optional<QString> chosen = co_await asking;
            // The page can be destroyed while the dialog is open, so the guard is tested again
            // after the wait; no choice leaves everything as it is.
            if (self && chosen) self->_loadWorks(*chosen);
        }, "load project");
    });
    menu->addAction(s.removeFromList(), this, [self, path] {
        if (self) self->_models.appConfig->removeWorks(path);
    });
    // _menu is a QPointer and reads null once the menu is destroyed.
    _menu = menu;
    menu->popup(globalPos);
}

void ResourceWorkPage::_startRename(int index) {
    // Also catches the -1 of _indexOf when the file left the list while the menu was open.
    if (index < 0 || index >= rowCount()) return;
    // The rename state is set before _placeField, which does nothing while no rename runs.
    _renameIndex = index;
    _renamePath = _rows[index].path;
    // Shows the part that extensionOf leaves out, "demo.v2" for "demo.v2.json", so the two
    // together make the full name again.
    _field->setText(QFileInfo(_renamePath).completeBaseName());
    _placeField();
    _field->show();
    _field->setFocus();
    _field->selectAll();
    _list->viewport()->update();
}

void ResourceWorkPage::_placeField() {
    if (_renameIndex < 0 || _renameIndex >= rowCount()) return;
    const QRect inner = rowRect(_renameIndex).marginsRemoved(kRowPadding);
    const int height = inner.height() / 2;
    _field->setGeometry(inner.left(), inner.top(), std::min(kFieldWidth, inner.width()), height);
}

int ResourceWorkPage::_indexOf(const QString& path) const {
    for (int i = 0; i < rowCount(); ++i) {
        if (_rows[i].path == path) return i;
    }
    return -1;
}

void ResourceWorkPage::_onRenameClick() {
    // The file the rename began on, whatever row it holds by now.
    const QString oldPath = _renamePath;
    // Both are needed: a rename in progress and a file that is still listed. With either missing,
    // the call only closes the field.
    const bool running = _renameIndex >= 0 && _indexOf(oldPath) >= 0;
    const QString name = _field->text();
    // Closed first: hiding the field takes its focus, which would commit a second time.
    _renameIndex = -1;
    _renamePath.clear();
    _field->hide();
    _list->viewport()->update();
    if (!running) return;
    if (hasForbiddenCharacter(name)) {
        const S& s = S::of(this);
        const MessageDialog<int> message{QSizeF(300, 140), s.hint(), s.nameLimit(), {{s.confirm(), 1}}, Qt::AlignRight};
        QPointer<ResourceWorkPage> self(this);
        detach([self, message]() -> QCoro::Task<> {
            if (!self) co_return;
            auto showing = message.show(self);
            co_await showing;
        }, "name limit");
        return;
    }
    if (name.isEmpty()) return;
    // "/a/demo.json" with the name "trip" becomes "/a/trip.json".
    const QString newPath = QFileInfo(oldPath).path() + QLatin1Char('/') + name + extensionOf(oldPath);
    qDebug().noquote() << oldPath + QStringLiteral(" -> ") + newPath;
    QPointer<ResourceWorkPage> self(this);
    detach([self, oldPath, newPath]() -> QCoro::Task<> {
        if (!self) co_return;
        auto renaming = self->_rename(oldPath, newPath);
        co_await renaming;
    }, "rename works");
}

// The paths are taken by value because the coroutine needs them after it suspends, when a caller's
// strings may be gone.
QCoro::Task<> ResourceWorkPage::_rename(QString oldPath, QString newPath) {
    if (oldPath == newPath) co_return;
    // The models outlive the page; the rename finishes even when the page goes meanwhile.
    AppConfig* config = _models.appConfig.get();
    AppModel* app = _models.appModel.get();
    auto renaming = config->renameWorks(oldPath, newPath);
    co_await renaming;
    // Reached only if renameWorks did not throw, so a failed rename leaves the open project's path
    // alone. The open path is read after the wait, in case another project was opened meanwhile.
    if (app->worksPath() == oldPath) app->setWorksPath(newPath);
}

void ResourceWorkPage::_onTextFieldFocusChanged() {
    // Qt also sends FocusOut when a popup opens, while the field stays the focus widget; that does
    // not commit. The index test ignores the FocusOut that hiding the field causes.
    if (!_field->hasFocus() && _renameIndex >= 0) _onRenameClick();
}

bool ResourceWorkPage::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed and still goes on to the field.
    if (watched == _field && event->type() == QEvent::FocusOut) _onTextFieldFocusChanged();
    return QWidget::eventFilter(watched, event);
}

} // namespace tressel
