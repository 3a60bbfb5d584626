/*
 * Makes the media files the project-file tests work on and implements the fixture those tests
 * derive from. The first call of mediaFiles() builds the set with ffmpeg, QImage and an embedded
 * Lottie text, and later calls return the same paths. SetUp and TearDown wrap those of the base
 * fixture and hold the user-interface flag and the material model for the length of one test.
 * Within a test, copyMedia brings a shared file into the home, while writeText and open run the
 * writer and the reader on the fixture's own project.
 */
#include "works_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "tressel/render/render_manager.h"
#include "tressel/works/works_reader.h"
#include "tressel/works/works_writer.h"

namespace tressel::test {

namespace {

// True needs a finish within 60 seconds, a normal exit and exit code 0, so a program that cannot
// be started gives false as well. The -y option makes ffmpeg overwrite without asking.
bool runFfmpeg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// 64 x 48, 30 frames at 30 fps: one green square.
const char kLottie[] =
    R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":64,"h":48,"nm":"square","ddd":0,"assets":[],)"
    R"("layers":[{"ddd":0,"ind":1,"ty":1,"nm":"solid","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},)"
    R"("p":{"a":0,"k":[32,24,0]},"a":{"a":0,"k":[8,8,0]},"s":{"a":0,"k":[100,100,100]}},)"
    R"("ao":0,"sw":16,"sh":16,"sc":"#00ff00","ip":0,"op":30,"st":0,"bm":0}]})";

} // namespace

const MediaFiles& mediaFiles() {
    // Outside every test's home, so the files outlive each test.
    static QTemporaryDir dir(QStringLiteral("/tmp/tressel_works_media_XXXXXX"));
    static const MediaFiles files = [] {
        MediaFiles made{dir.filePath(QStringLiteral("clip.mp4")), dir.filePath(QStringLiteral("tone.wav")),
                        dir.filePath(QStringLiteral("picture.png")), dir.filePath(QStringLiteral("sticker.gif")),
                        dir.filePath(QStringLiteral("anim.json"))};
        const bool video = runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=1", "-f", "lavfi",
                                      "-i", "sine=frequency=440:duration=1", "-c:v", "mpeg4", "-c:a", "aac",
                                      "-shortest", made.video});
        const bool wav = runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2", made.wav});
        const bool gif = runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.5", made.gif});
        QImage picture(64, 48, QImage::Format_RGBA8888);
        picture.fill(Qt::blue);
        const bool png = picture.save(made.png, "PNG");
        const bool lottie = writeFile(made.lottie, QByteArray(kLottie));
        // A failure is recorded here, not thrown, so the static still gets its value and the
        // ffmpeg runs are not repeated for the next caller.
        if (!video || !wav || !gif || !png || !lottie) ADD_FAILURE() << "media fixtures could not be made with ffmpeg";
        return made;
    }();
    return files;
}

void WorksTest::SetUp() {
    ModelTest::SetUp();
    RenderManager::instance().isUiThread = true;
    resource = ResourceModel::create();
}

void WorksTest::TearDown() {
    // Undoes SetUp in reverse: the materials are released while the flag is still true, and the
    // base fixture goes last.
    resource.reset();
    RenderManager::instance().isUiThread = false;
    ModelTest::TearDown();
}

QString WorksTest::copyMedia(const QString& source, const QString& relative) {
    const QString target = home.file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy refuses to overwrite, so a target left by an earlier call is removed first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << relative.toStdString();
    return target;
}

QString WorksTest::writeText() { return WorksWriter(project, resource).writeToString(); }

std::optional<WorksInfo> WorksTest::open(const QString& path) {
    WorksReader reader(resource, project);
    return waitTask(reader.read(path));
}

QString WorksTest::writeHomeFile(const QString& relative, const QByteArray& bytes) {
    const QString path = home.file(relative);
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
}

} // namespace tressel::test
