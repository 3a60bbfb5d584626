/*
 * Supplies the project-operation tests with scripted file dialogs, a folder that refuses writes, a
 * measure of drawn text, and the fixture they run in. SetUp() builds the window, models and
 * dialogs that context() lends to each new controller, mostly as raw pointers, so a controller
 * must not be used once TearDown() has reset them. Auto-save runs on the one TimedSaveController
 * of the process: SetUp() shortens its period to 50 ms, and TearDown() stops it, drops its
 * callback and restores the period, or the next test would inherit them. Pictures enter through
 * the undo stack, which marks the project changed until saveAt() writes it.
 */
#include "projectops_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "platform/dorv_host/host_services.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/generated/app_locale.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/undo/material_changes.h"
#include "tressel/works/works_writer.h"

namespace tressel::test {

using namespace std::chrono_literals;

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QWidget*, QString title, QString fileName, QString filter,
                                                              QString defaultSuffix) {
    SaveCall call;
    call.title = title;
    call.fileName = fileName;
    call.filter = filter;
    call.defaultSuffix = defaultSuffix;
    saveCalls.push_back(call);
    std::optional<QString> answer;
    // A queued nullopt is taken out and returned like any other answer, so a test can script a
    // cancel first and a path for the next call.
    if (!saveAnswers.empty()) {
        answer = saveAnswers.front();
        saveAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::chooseFolder(QWidget*, QString startFolder) {
    folderStarts << startFolder;
    std::optional<QString> answer;
    if (!folderAnswers.empty()) {
        answer = folderAnswers.front();
        folderAnswers.pop_front();
    }
    co_return answer;
}

RefusingFolder::RefusingFolder(QString path) : _path(std::move(path)) {
    QFile::setPermissions(_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // For an ordinary user the mode is enough: the probe fails here, the flag is not tried, and
    // release() has just the mode to restore.
    if (!_tryWrite()) {
        _refuses = true;
        return;
    }
    // Read-only mode does not stop root; the immutable flag does.
    _immutable = _setImmutable(true);
    // Setting the flag is not taken as proof; a second probe has to fail before the folder counts
    // as refusing.
    if (_immutable && !_tryWrite()) {
        _refuses = true;
        return;
    }
    _why = QStringLiteral("this user writes into read-only folders and the file system has no immutable flag for it");
    release();
}

RefusingFolder::~RefusingFolder() { release(); }

void RefusingFolder::release() {
    if (_released) return;
    _released = true;
    // The flag goes first, because Linux refuses a mode change on an immutable folder.
    if (_immutable) _setImmutable(false);
    QFile::setPermissions(_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
}

bool RefusingFolder::_tryWrite() const {
    const QString probe = QDir(_path).filePath(QStringLiteral(".probe"));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.close();
    QFile::remove(probe);
    return true;
}

bool RefusingFolder::_setImmutable(bool on) {
#ifdef __linux__
    const int fd = ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags read above are written back with one bit changed, so the folder keeps its
        // other attributes.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    (void)on;
    return false;
#endif
}

void useLanguage(const QString& code) {
    LanguageProvider language;
    language.setLocale(AppLocale(code));
    language.loadLocale();
    ASSERT_TRUE(LocalizationScope::install(AppLocale(code)));
}

int inkIn(const QImage& image, const QRect& area) {
    int ink = 0;
    // QRect's bottom() and right() are the last pixels inside, hence <=, and an empty area gives
    // 0. The area has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ink += qGray(image.pixel(x, y)) < 160;
    return ink;
}

int inkOfWholeText(const QString& text) {
    const QFont font = style::uiFont(12);
    const QFontMetrics metrics(font);
    // The 8 extra pixels leave 4 on each side of the centred text, so glyphs that reach a little
    // past their advance are still counted.
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(style::kDarkText);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.end();
    return inkIn(image, image.rect());
}

void ProjectOpsTest::SetUp() {
    WorksTest::SetUp();
    ASSERT_TRUE(LocalizationScope::install(AppLocale(QStringLiteral("zh"))));
    window = std::make_unique<QWidget>();
    window->resize(1280, 760);
    window->show();
    app = std::make_unique<AppModel>(QList<FontData>{});
    configPath = home.file(QStringLiteral("home/.config/Tressel/AppConfig.ini"));
    QDir().mkpath(QFileInfo(configPath).absolutePath());
    config = AppConfig::load(configPath);
    viewport = std::make_unique<TrackViewportModel>();
    dialogs = std::make_shared<FakeFileDialogs>();
    TimedSaveController::instance().setInterval(50ms);
}

void ProjectOpsTest::TearDown() {
    // The stack is looked up through the window, so this comes before window.reset(). The window
    // is null if the ASSERT in SetUp() ended it early.
    if (window) dialogStack().closeAll();
    QTest::qWait(20);
    auto& timer = TimedSaveController::instance();
    timer.stop();
    // The controller outlives the fixture, while a test's callback may capture the fixture or the
    // test's locals.
    timer.onAutoSave = nullptr;
    timer.setInterval(TimedSaveController::kInterval);
    window.reset();
    QTest::qWait(20);
    config.reset();
    app.reset();
    viewport.reset();
    // The operations log to the host; its writer thread must be done before the process
    // (and Qt with it) goes away.
    if (auto* services = dynamic_cast<dorv::HostServices*>(&EmbededPlatform::instance().host())) services->flushLog();
    WorksTest::TearDown();
}

WorksContext ProjectOpsTest::context() {
    WorksContext c;
    c.view = window.get();
    c.appModel = app.get();
    c.appConfig = config.get();
    c.resource = resource;
    c.project = project;
    c.viewport = viewport.get();
    c.fileDialogs = dialogs;
    c.showFileInExplorer = [this](const QString& path) { shownInExplorer << path; };
    c.settleDelay = 10ms;
    return c;
}

QStringList ProjectOpsTest::labels(MessageDialogView* message) {
    QStringList result;
    for (auto* button : message->buttons()) result << button->text();
    return result;
}

QString ProjectOpsTest::addPicture(const QString& relative) {
    const QString path = copyMedia(mediaFiles().png, relative);
    // Made here rather than imported: what matters is a material in the project, not its pixels.
    auto image = std::make_shared<const QImage>(path);
    EXPECT_FALSE(image->isNull()) << relative.toStdString();
    auto material = std::make_shared<EditImageData>(path, image);
    stack.add(std::make_shared<AddMaterialChange>(resource, material));
    return path;
}

void ProjectOpsTest::saveAt(const QString& path) {
    // With a path set, saveWorks() does not open the save dialog.
    app->setWorksPath(path);
    ASSERT_TRUE(waitTask(controller()->saveWorks()));
    ASSERT_TRUE(QFileInfo::exists(path));
    ASSERT_FALSE(stack.isChanged());
}

QString ProjectOpsTest::writeEmptyProject(const QString& relative) {
    // The writer gets a project of its own, so the fixture's open project and undo stack stay
    // untouched.
    auto other = EditProject::create();
    return writeHomeFile(relative, WorksWriter(other, nullptr).writeToBytes());
}

} // namespace tressel::test
