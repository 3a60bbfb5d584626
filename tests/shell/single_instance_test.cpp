// The single-instance guard: the pipe message decoder, the reader serving writer after writer,
// the later instance's forward and exit, the lock file, and two real editor processes.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/temp_home.h"
#include "tressel/ui/app/single_instance_manager.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/works/works_writer.h"

namespace tressel::test {
namespace {

// Follows a list of start arguments, sent as a JSON list of strings, from its encoding through the
// local socket and the decoder to the listeners and the window. The fixture puts in its own host,
// exit and runtime folder, so one test process can play both the first instance and a later one.
// Its reader has to be up before a writer connects, and the fake host decides which role the next
// check gets. The last test leaves the fakes out and lets real editor processes meet in a shared
// runtime folder.
struct DecodeCase {
    const char* name;
    QByteArray bytes;
    std::optional<QStringList> expected;
};

TEST(InstanceMessage, DecoderTable) {
    // The brackets and quotes take four bytes, so limit - 4 letters make a message of exactly
    // kMaxMessageBytes, which still decodes. The row with limit - 3 letters is one byte longer and
    // is refused.
    const QByteArray longest = "[\"" + QByteArray(SingleInstanceManager::kMaxMessageBytes - 4, 'a') + "\"]";
    ASSERT_EQ(longest.size(), SingleInstanceManager::kMaxMessageBytes);
    const DecodeCase cases[] = {
        {"a project", R"(["/home/u/film.orv2"])", QStringList{"/home/u/film.orv2"}},
        {"no arguments", "[]", QStringList{}},
        {"several, with escapes", R"(["a b","c\"d","e\\f"])", QStringList{"a b", "c\"d", "e\\f"}},
        {"Chinese path", QString::fromUtf8("[\"/作品/片.orv2\"]").toUtf8(), QStringList{QString::fromUtf8("/作品/片.orv2")}},
        {"exactly the limit", longest, QStringList{QString(SingleInstanceManager::kMaxMessageBytes - 4, 'a')}},
        {"one byte over the limit", "[\"" + QByteArray(SingleInstanceManager::kMaxMessageBytes - 3, 'a') + "\"]",
         std::nullopt},
        {"not UTF-8", QByteArray("[\"\xff\xfe\"]"), std::nullopt},
        {"a lone surrogate half", QByteArray("[\"\xed\xa0\x80\"]"), std::nullopt},
        {"not JSON", "film.orv2", std::nullopt},
        {"cut short", R"(["film.orv2")", std::nullopt},
        {"an object", R"({"0":"film.orv2"})", std::nullopt},
        {"a string", R"("film.orv2")", std::nullopt},
        {"a number in the list", R"(["film.orv2",3])", std::nullopt},
        {"a nested list", R"([["film.orv2"]])", std::nullopt},
        {"null", "null", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused message and an empty list are different results: "[]" gives an optional that
        // holds an empty list, while "" and "null" give no value. One wrong element refuses the
        // whole list, as in ["film.orv2",3].
        EXPECT_EQ(decodeInstanceMessage(c.bytes), c.expected);
    }
    // What a later instance writes is what the reader takes.
    const QStringList args{"/a/b.orv2", QString::fromUtf8("ü 作品"), ""};
    EXPECT_EQ(decodeInstanceMessage(encodeInstanceMessage(args)), args);
}

class FakeInstanceHost : public SingleInstanceHost {
public:
    QCoro::Task<bool> isFirstInstance(QString pipeName) override {
        asked << pipeName;
        co_return first;
    }
    void bringToFront() override { ++fronts; }
    bool first = true;
    QStringList asked;
    int fronts = 0;
};

class Recorder : public SingleInstanceListener {
public:
    void onSecondInstance(const QStringList& args) override { lists << args; }
    QList<QStringList> lists;
};

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The socket and the lock file are found through this variable, so it is set before
        // anything starts reading. A private folder keeps an editor that runs on the same machine
        // out of the test.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SingleInstanceManager::setHost(host);
        // A later instance ends its process through this hook. Recording the code instead lets the
        // test go on, and the check then returns to its caller.
        SingleInstanceManager::setExit([this](int code) { exitCodes << code; });
        SingleInstanceManager::addListener(&first);
        SingleInstanceManager::addListener(&second);
    }
    void TearDown() override {
        // Reading stops first, while the listeners, the host and the runtime folder are still in
        // place. The manager is static and was given plain pointers to members of the fixture, so
        // they are taken out before they are destroyed.
        SingleInstanceManager::shutdown();
        SingleInstanceManager::removeListener(&first);
        SingleInstanceManager::removeListener(&second);
        SingleInstanceManager::setHost(nullptr);
        SingleInstanceManager::setExit(nullptr);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    void startReader() {
        host->first = true;
        bool done = false;
        auto task = [&]() -> QCoro::Task<> {
            auto checking = SingleInstanceManager::ensureSingleInstance(QStringList{});
            co_await checking;
            done = true;
        }();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
        ASSERT_TRUE(SingleInstanceManager::isReading());
        ASSERT_TRUE(QTest::qWaitFor([] { return QFileInfo::exists(SingleInstanceManager::pipePath()); }, 5000));
    }

    // One raw writer: connects, writes `bytes`, closes.
    static void write(const QByteArray& bytes) {
        // Uses blocking waits. Its return means that the bytes were handed over, not that the
        // reader has decoded them, so callers wait for a listener afterwards.
        QLocalSocket socket;
        socket.connectToServer(SingleInstanceManager::pipePath(), QIODevice::WriteOnly);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        while (socket.bytesToWrite() > 0) ASSERT_TRUE(socket.waitForBytesWritten(2000));
        socket.disconnectFromServer();
    }

    QTemporaryDir runtime;
    QByteArray savedRuntime;
    std::shared_ptr<FakeInstanceHost> host = std::make_shared<FakeInstanceHost>();
    Recorder first, second;
    QList<int> exitCodes;
};

TEST_F(SingleInstance, TheReaderDropsBadMessagesAndServesTheNextWriter) {
    startReader();
    EXPECT_EQ(host->asked, QStringList{"TresselSingleInstance"});
    // Three refused messages come before the good one. Each has its own connection, so a reader
    // that stopped at a bad message would never deliver the fourth.
    write("[\"" + QByteArray(SingleInstanceManager::kMaxMessageBytes + 100, 'x') + "\"]");
    write("not json");
    write("[1,2]");
    write(R"(["/x/film.orv2","more"])");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.lists.isEmpty(); }, 5000));
    // The extra time lets a message that was wrongly accepted show up before the lists are
    // compared.
    QTest::qWait(300);
    QList<QStringList> expected;
    expected << QStringList{"/x/film.orv2", "more"};
    EXPECT_EQ(first.lists, expected) << "each listener, in the order they were added";
    EXPECT_EQ(second.lists, expected);
    EXPECT_EQ(host->fronts, 1);

    // A writer that connects and then says nothing is given up, and the next one is served.
    QLocalSocket stalled;
    stalled.connectToServer(SingleInstanceManager::pipePath(), QIODevice::WriteOnly);
    ASSERT_TRUE(stalled.waitForConnected(2000));
    // Gives the reader time to take up the silent connection, so that the next writer really has
    // to wait behind it.
    QTest::qWait(100);
    write("[]");
    // Two lists: the project from before and now the empty one. The long limit leaves room for the
    // reader to give up on the silent writer first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.lists.size() == 2; }, 15000));
    EXPECT_EQ(first.lists.last(), QStringList{});
    EXPECT_EQ(host->fronts, 2) << "an empty list still brings the window forward";
}

TEST_F(SingleInstance, ALaterInstanceForwardsItsArgumentsAndExitsWithZero) {
    startReader();
    // The reader started above stays on while the host now answers no, so the same process
    // forwards to itself.
    host->first = false;
    bool done = false;
    auto later = [&]() -> QCoro::Task<> {
        auto checking = SingleInstanceManager::ensureSingleInstance(QStringList{"/x/other.orv2"});
            co_await checking;
        done = true;
    }();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(exitCodes, QList<int>{0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.lists.isEmpty(); }, 5000));
    EXPECT_EQ(first.lists.first(), QStringList{"/x/other.orv2"});

    // Without a first instance to write to, it exits all the same.
    SingleInstanceManager::shutdown();
    QFile::remove(SingleInstanceManager::pipePath());
    EXPECT_FALSE(SingleInstanceManager::sendToFirstInstance({"lost"}));
    done = false;
    auto alone = [&]() -> QCoro::Task<> {
        auto checking = SingleInstanceManager::ensureSingleInstance(QStringList{"lost"});
            co_await checking;
        done = true;
    }();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(exitCodes, (QList<int>{0, 0}));
}

TEST_F(SingleInstance, TheLockFileMakesOneFirstInstance) {
    LockFileInstanceHost one, other;
    // The results start at the opposite of what is expected, so a check that never ran cannot
    // pass.
    bool a = false, b = true, again = false;
    auto asking = [&]() -> QCoro::Task<> {
        auto first = one.isFirstInstance("TresselSingleInstance");
        a = co_await first;
        auto second = other.isFirstInstance("TresselSingleInstance");
        b = co_await second;
        // Asking again through the host that holds the lock gives yes, although `other` got no in
        // between. The answer depends on who holds the lock, not on how often it is asked.
        auto third = one.isFirstInstance("TresselSingleInstance");
        again = co_await third;
    }();
    ASSERT_TRUE(QTest::qWaitFor([&] { return again; }, 2000));
    EXPECT_TRUE(a);
    EXPECT_FALSE(b) << "the lock is held by a living process";
    EXPECT_TRUE(QFileInfo::exists(runtime.filePath("TresselSingleInstance.lock")));
}

// --- two real processes ---------------------------------------------------------------------

QProcessEnvironment editorEnvironment(const TempHome& home, const QString& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.file("home"));
    env.insert("TMPDIR", home.file("tmp"));
    env.insert("XDG_CONFIG_HOME", home.file("home/.config"));
    env.insert("XDG_DATA_HOME", home.file("home/.local/share"));
    env.insert("XDG_CACHE_HOME", home.file("home/.cache"));
    // Both processes need the same folder here: the lock and the socket that let them find each
    // other are in it.
    env.insert("XDG_RUNTIME_DIR", runtime);
    return withSuiteSuppressions(env);
}

TEST(TwoEditors, TheSecondExitsWithZeroAndTheFirstOpensItsProject) {
    TempHome home;
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString editor = QStringLiteral(TRESSEL_RUNTIME_DIR "/tressel");
    ASSERT_TRUE(QFileInfo::exists(editor));
    // A project for the second start to hand over.
    const QString works = home.file("home/film.orv2");
    {
        auto project = EditProject::create();
        ASSERT_TRUE(writeFile(works, WorksWriter(project, nullptr).writeToBytes()));
    }

    QProcess first;
    first.setProcessEnvironment(editorEnvironment(home, runtime.path()));
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(editor, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The socket file is the sign that the first editor reads. A second one started before that
    // could find nobody to hand its project to.
    const QString pipe = QDir(runtime.path()).filePath("TresselSingleInstance");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(pipe); }, 30000)) << "the first instance listens";

    QProcess second;
    second.setProcessEnvironment(editorEnvironment(home, runtime.path()));
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(editor, {works});
    QString secondOutput;
    const QString secondEnd = waitForEnd(second, secondOutput);
    EXPECT_TRUE(secondEnd.isEmpty()) << "the second start: " << secondEnd.toStdString();

    QString output;
    const bool opened = QTest::qWaitFor(
        [&] {
            // readAll empties the process buffer and a line may arrive in pieces, so the pieces
            // are joined before the search. The same text serves the failure message and the
            // ending of the editor below.
            output += QString::fromLocal8Bit(first.readAll());
            return output.contains("project opened: " + works);
        },
        20000);
    EXPECT_TRUE(opened) << output.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance keeps running";

    // A second start with the extension in capitals opens nothing.
    QProcess third;
    third.setProcessEnvironment(editorEnvironment(home, runtime.path()));
    third.setProcessChannelMode(QProcess::MergedChannels);
    third.start(editor, {home.file("home/FILM.ORV2")});
    QString thirdOutput;
    const QString thirdEnd = waitForEnd(third, thirdOutput);
    EXPECT_TRUE(thirdEnd.isEmpty()) << "the third start: " << thirdEnd.toStdString();

    // Ended last, because the later starts need a running first instance to forward to.
    const QString firstEnd = endEditor(first, output);
    EXPECT_TRUE(firstEnd.isEmpty()) << "the first editor: " << firstEnd.toStdString();
}

} // namespace
} // namespace tressel::test
