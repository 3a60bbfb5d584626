// The service request layer: signing, MD5 and AES against known answers, and whole requests
// against a loopback HTTP server started by the test.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "controls/control_test_support.h"
#include "shelldialogs/loopback_http_server.h"
#include "sorbel/app_localization_util.h"
#include "sorbel/net_api.h"
#include "sorbel/sorbel.h"
#include "support/temp_home.h"
#include "tressel/runtime/task_helpers.h"

namespace sorbel {
namespace {

using tressel::testing::CannedReply;
using tressel::testing::LoopbackHttpServer;
using tressel::testing::watch;

// Sixteen bytes, the length of an AES-128 key; a text of another length, such as "short", is
// refused by the calls below.
const QByteArray kKey = "0123456789abcdef";
const QString kSalt = QStringLiteral("test-salt");

// A client whose machine answers are fixed by the test.
std::unique_ptr<Sorbel> fakeClient(const QString& baseUrl, std::optional<QString> mac = std::nullopt,
                                   std::optional<QString> machineCode = std::nullopt) {
    // The host functions are replaced so that no real machine data gets into a request. A missing
    // MAC address or machine code is the default, as on a machine that gives none.
    auto client = std::make_unique<Sorbel>();
    client->settings = ServiceSettings{baseUrl, kKey, kSalt};
    client->host.getMacAddress = [mac]() -> QCoro::Task<std::optional<QString>> { co_return mac; };
    client->host.getMachineCode = [machineCode]() -> QCoro::Task<std::optional<QString>> { co_return machineCode; };
    client->host.getDeviceName = [] { return QStringLiteral("test-pc"); };
    client->host.packageInfo = []() -> QCoro::Task<ApplicationInfo> { co_return ApplicationInfo{"1.2.3", {}}; };
    // Comes into play only when a test turns useSystemProxy on.
    client->host.readSystemProxy = [](const QString&) -> ProxySettings { throw std::runtime_error("no proxy store"); };
    // A test that expects the program to end puts its own function here; in the others an exit is
    // a failure.
    client->exitHooks.exit = [](int) { ADD_FAILURE() << "the program must not end"; };
    return client;
}

// Runs the event loop until the task is done, for at most 30 seconds. After a timeout the test is
// marked as failed, but it goes on with whatever value the outcome holds. An ASSERT cannot be
// used, since it returns without a value.
template <typename T>
T await(QCoro::Task<T> task) {
    auto out = watch(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 30000));
    return out->value;
}

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

TEST(NetUtils, Md5KnownAnswers) {
    // Empty input has a digest of its own and is not an error.
    EXPECT_EQ(NetUtils::md5Encrypt(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(NetUtils::md5Encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NetUtils::md5Encrypt("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(NetUtils::md5Encrypt(QStringLiteral("中文")), "a7bac2239fcdcb3a067903d8077c4a07"); // UTF-8 bytes
}

TEST(NetUtils, AesEcbKnownAnswerAndPkcs7Padding) {
    // The first block of the ECB-AES128 example of NIST SP 800-38A.
    const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    // One whole block of 16 bytes, so the expected cipher text can be compared without any padding
    // mixed in.
    const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172a");
    const QByteArray cipher = NetUtils::aesEncryptBytes(plain, key);
    ASSERT_EQ(cipher.size(), 32); // a full block of padding follows a whole block
    EXPECT_EQ(cipher.left(16).toHex(), "3ad77bb40d7a3660a89ecaf32466ef97");
    // ECB: the padding block is the cipher of sixteen 0x10 bytes on its own.
    EXPECT_EQ(cipher.mid(16), NetUtils::aesEncryptBytes(QByteArray(16, 0x10), key).left(16));
    EXPECT_EQ(NetUtils::aesDecryptBytes(cipher, key), plain);

    // Fifteen bytes get one byte of padding and stay one block; empty input becomes one block of
    // nothing but padding.
    EXPECT_EQ(NetUtils::aesEncryptBytes(QByteArray(15, 'a'), key).size(), 16);
    EXPECT_EQ(NetUtils::aesEncryptBytes(QByteArray(), key).size(), 16);
    // Text beyond ASCII shows that the string is turned into UTF-8 before encryption and comes
    // back unchanged.
    const QString text = QStringLiteral("{\"a\":\"版本\"}");
    const QString b64 = NetUtils::aesEncrypt(text, kKey);
    EXPECT_TRUE(QByteArray::fromBase64Encoding(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
    EXPECT_EQ(QString::fromUtf8(NetUtils::aesDecrypt(b64, kKey)), text);

    // Bad keys and bad input are reported by an exception, so a caller never gets a half-made
    // text.
    EXPECT_THROW(NetUtils::aesEncrypt("x", "short"), CryptoError);
    EXPECT_THROW(NetUtils::aesDecrypt(b64, "fedcba9876543210"), CryptoError); // wrong key: bad padding
    EXPECT_THROW(NetUtils::aesDecrypt("not base64!", kKey), CryptoError);
}

TEST(NetUtils, SignedTextSortsByCodeUnitsAndWritesPlainValues) {
    // Set in an order that is neither sorted nor grouped, so the signed text and the JSON text
    // must come out differently.
    FieldMap fields;
    fields.set("b", 2);
    fields.set("ab", QJsonArray{1, "x", QJsonValue::Null});
    fields.set("a", QJsonValue::Null);
    fields.set("B", "upper");
    fields.set("a_", true);
    // Order by code unit: "B" (0x42) stands before "a" (0x61), "a" before the longer names it
    // begins, and "a_" before "ab" because 0x5F is below 0x62. Lists are joined by commas without
    // brackets, null is written as a word, and the salt follows the last "&" without a name.
    EXPECT_EQ(NetUtils::signText(fields, "SALT"), "B=upper&a=null&a_=true&ab=1,x,null&b=2&SALT");
    EXPECT_EQ(NetUtils::signMapParams(fields, "SALT"), NetUtils::md5Encrypt("B=upper&a=null&a_=true&ab=1,x,null&b=2&SALT"));
    // JSON keeps insertion order.
    EXPECT_EQ(fields.toJsonText(), R"({"b":2,"ab":[1,"x",null],"a":null,"B":"upper","a_":true})");
}

TEST(NetUtils, BaseFieldsWithAndWithoutChannelAndMachineIds) {
    auto client = fakeClient("https://service.invalid/goapi", QStringLiteral("AA:BB"), QStringLiteral("mc-1"));
    client->doConfig(7);
    // Taken before the call, so it is a lower bound for the request time, whose exact value cannot
    // be known.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    FieldMap fields = await(NetUtils::baseMapParams(*client));
    // The order matters as well as the names, because the fields are sent as JSON in the order
    // they were set.
    EXPECT_EQ(fields.keys(), (QStringList{"app_version", "app_name", "platform", "os_name", "product_type", "device_name",
                                          "machine_code", "channel_id", "mac_addr", "req_time"}));
    EXPECT_EQ(fields.value("app_version").toString(), "1.2.3.7");
    EXPECT_EQ(fields.value("app_name").toString(), "Tressel");
    EXPECT_EQ(fields.value("product_type").toInt(), 2000);
    // The machine code leaves only as a digest, while the MAC address is sent as it is.
    EXPECT_EQ(fields.value("machine_code").toString(), NetUtils::md5Encrypt("mc-1"));
    EXPECT_EQ(fields.value("mac_addr").toString(), "AA:BB");
    EXPECT_GE(fields.value("req_time").toInteger(), before);

    auto bare = fakeClient("https://service.invalid/goapi");
    // Channel 0 adds nothing to the version, yet it is still sent as a field of its own.
    bare->doConfig(0);
    fields = await(NetUtils::baseMapParams(*bare));
    EXPECT_EQ(fields.value("app_version").toString(), "1.2.3");
    EXPECT_EQ(fields.value("channel_id").toInt(), 0);
    // The two missing ids are treated differently: the machine code is left out altogether, the
    // MAC address stays as null and so is part of the signature.
    EXPECT_FALSE(fields.contains("machine_code"));
    EXPECT_TRUE(fields.value("mac_addr").isNull());
    // The request time changes from run to run, so the text is compared only before and after it.
    const QString signedText = NetUtils::signText(fields, kSalt);
    EXPECT_TRUE(signedText.startsWith("app_name=Tressel&app_version=1.2.3&channel_id=0&device_name=test-pc&"
                                      "mac_addr=null&os_name=windows&platform=1&product_type=2000&req_time="))
        << signedText.toStdString();
    EXPECT_TRUE(signedText.endsWith("&" + kSalt));
}

TEST(ServiceSettings, AddressKeyAndSaltComeFromSettingsOrEnvironment) {
    EXPECT_FALSE(ServiceSettings{}.hasAddress());
    // An empty text means the settings can be used. Plain http passes only for the loopback
    // address; a key of the wrong length or an empty salt is a problem too.
    EXPECT_EQ(ServiceSettings({"https://a.example/goapi", kKey, kSalt}).problem(), "");
    EXPECT_EQ(ServiceSettings({"http://127.0.0.1:9/goapi", kKey, kSalt}).problem(), "");
    EXPECT_NE(ServiceSettings({"http://a.example/goapi", kKey, kSalt}).problem(), ""); // plain http off this machine
    EXPECT_NE(ServiceSettings({"https://a.example/goapi", "short", kSalt}).problem(), "");
    EXPECT_NE(ServiceSettings({"https://a.example/goapi", kKey, ""}).problem(), "");

    tressel::test::TempHome home;
    // Two values are set in the environment and one is not, so a single call shows both cases: the
    // environment wins where it has a value, the argument fills in where it has none.
    qputenv("TRESSEL_SERVICE_URL", "https://env.example/goapi");
    qputenv("TRESSEL_SERVICE_AES_KEY", "fedcba9876543210");
    qunsetenv("TRESSEL_SERVICE_SIGN_SALT");
    const ServiceSettings s = ServiceSettings::fromValues("https://ini.example/goapi", "0123456789abcdef", "ini-salt");
    // Removed before the checks, so the variables are gone for later tests whatever the checks
    // say.
    qunsetenv("TRESSEL_SERVICE_URL");
    qunsetenv("TRESSEL_SERVICE_AES_KEY");
    EXPECT_EQ(s.baseUrl, "https://env.example/goapi");
    EXPECT_EQ(s.aesKey, "fedcba9876543210");
    EXPECT_EQ(s.signSalt, "ini-salt");
}

// Messages of warning level and above while it lives.
class MessageCatcher {
public:
    // The message handler is one for the whole process; the destructor puts the earlier one back,
    // so catchers must end in the reverse order of their start.
    MessageCatcher() { _previous = qInstallMessageHandler(&MessageCatcher::handle); }
    ~MessageCatcher() { qInstallMessageHandler(_previous); }
    // Static because a Qt message handler is a plain function without an object. The list
    // therefore outlives the catcher and has to be cleared before each use.
    static inline QStringList serious;

private:
    // Messages are collected and not passed on to the earlier handler, so they do not show in the
    // test's output.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) serious.append(text);
    }
    QtMessageHandler _previous;
};

TEST(VersionCheck, WithoutAnAddressNothingIsSentOrLogged) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    auto client = fakeClient("");
    // Replaces the fixed answer: even asking for the version would mean that a request was being
    // put together.
    client->host.packageInfo = []() -> QCoro::Task<ApplicationInfo> {
        ADD_FAILURE() << "no field is gathered without an address";
        co_return ApplicationInfo{};
    };
    MessageCatcher::serious.clear();
    MessageCatcher catcher;
    EXPECT_FALSE(await(client->versionCheck()).has_value());
    // Leaves time for a request sent by mistake to reach the server before its list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(MessageCatcher::serious.isEmpty()) << MessageCatcher::serious.join("\n").toStdString();
}

TEST(VersionCheck, SendsTheSignedEncryptedFields) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    // The service encrypts its result with the same key, so the test can build an answer with the
    // client's own function.
    const QString result = NetUtils::aesEncrypt(R"({"latest":"2.0.0","list":[1,2]})", kKey);
    server.reply.body = R"({"errcode":0,"errmsg":"ok","result":")" + result.toLatin1() + "\"}";
    // With a machine code but without a MAC address, one request covers a hashed field and a null
    // one.
    auto client = fakeClient(server.baseUrl(), std::nullopt, QStringLiteral("machine"));
    client->doConfig(12);

    const std::optional<NetAnswer> answer = await(client->versionCheck());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->errcode, 0);
    EXPECT_EQ(answer->errmsg, "ok");
    ASSERT_TRUE(answer->result.has_value());
    EXPECT_EQ(answer->result->toObject().value("latest").toString(), "2.0.0");
    EXPECT_EQ(answer->toMap().keys(), (QStringList{"errcode", "errmsg", "result"}));

    ASSERT_EQ(server.requests.size(), 1);
    const auto& request = server.requests.front();
    EXPECT_EQ(request.requestLine, "POST /goapi/versionCheck HTTP/1.1");
    // No token is set, so only the word and its blank are sent; the server keeps that blank by
    // removing just the separator.
    EXPECT_EQ(request.header("authorization"), "Bearer ");
    EXPECT_EQ(request.header("content-type"), "application/json;Charset=UTF-8");
    // {"version":100,"params":...} in this order.
    EXPECT_TRUE(request.body.startsWith(R"({"version":100,"params":")")) << request.body.toStdString();
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // Undone with the shared key to see what was signed, since the body itself shows only base64.
    const QByteArray plain = NetUtils::aesDecrypt(body.value("params").toString(), kKey);
    // Members in insertion order, "sign" last.
    QStringList order;
    for (const QByteArray& part : plain.split(',')) {
        if (part.contains("\":")) order.append(QString::fromUtf8(part.mid(part.indexOf('"') + 1, part.indexOf("\":") - part.indexOf('"') - 1)));
    }
    EXPECT_EQ(order, (QStringList{"app_version", "app_name", "platform", "os_name", "product_type", "device_name",
                                  "machine_code", "channel_id", "mac_addr", "req_time", "sign"}));
    // Only the values are taken from the parsed object; their order no longer matters here.
    const QJsonObject fields = QJsonDocument::fromJson(plain).object();
    EXPECT_EQ(fields.value("app_version").toString(), "1.2.3.12");
    EXPECT_TRUE(fields.value("mac_addr").isNull()); // sent as JSON null
    // The signature is the MD5 of the sorted fields without "sign", then the salt.
    FieldMap unsignedFields;
    for (const QString& key : order)
        if (key != "sign") unsignedFields.set(key, fields.value(key));
    // Signing sorts the fields itself, so the same text comes out as on the client's side. "sign"
    // must be left out, as it did not exist when the digest was made.
    const QString signedText = NetUtils::signText(unsignedFields, kSalt);
    EXPECT_TRUE(signedText.contains("&mac_addr=null&machine_code="));
    EXPECT_EQ(fields.value("sign").toString(), NetUtils::md5Encrypt(signedText));
}

// What the server sends, then what the caller must get from it. name becomes the last part of the
// test's name.
struct AnswerCase {
    const char* name;
    int status;
    QByteArray reason, contentType, body;
    int errcode;
    QString errmsg;
    bool hasResult;
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, BecomeCodeAndMessage) {
    const AnswerCase& c = GetParam();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.reply = CannedReply{c.status, c.reason, c.contentType, c.body};
    auto client = fakeClient(server.baseUrl());
    client->doConfig(0);
    // Whatever the server sends back, the task ends with an answer and not with an exception.
    const std::optional<NetAnswer> answer = await(client->versionCheck());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->errcode, c.errcode);
    EXPECT_EQ(answer->errmsg, c.errmsg);
    EXPECT_EQ(answer->result.has_value(), c.hasResult);
    // Holds for the failing cases too: a bad answer does not lead to a second try.
    EXPECT_EQ(server.requests.size(), 1);
}

const QString kNetworkFailure = QStringLiteral("网络故障");

// With status 200 or 400 an object gives its own code and message, whatever the content type. Text
// that is not JSON becomes the message under code -1. Other statuses become the code themselves:
// 404 carries its reason, 503 the body text. A result that cannot be decrypted keeps code 0, but
// its message turns into the network failure and no result is given.
INSTANTIATE_TEST_SUITE_P(
    NetMgr, Answers,
    ::testing::Values(
        AnswerCase{"ok_object", 200, "OK", "application/json", R"({"errcode":5,"errmsg":"newer"})", 5, "newer", false},
        AnswerCase{"bad_request_object", 400, "Bad Request", "application/json", R"({"errcode":7,"errmsg":"x"})", 7, "x", false},
        AnswerCase{"ok_text", 200, "OK", "text/plain", R"({"errcode":3,"errmsg":"as text"})", 3, "as text", false},
        AnswerCase{"bad_request_text", 400, "Bad Request", "text/html", R"({"errcode":4,"errmsg":"t"})", 4, "t", false},
        AnswerCase{"invalid_json", 200, "OK", "text/plain", "<html>oops", -1, "<html>oops", false},
        AnswerCase{"json_list", 200, "OK", "application/json", "[1,2]", -1, "doPostEnc error!", false},
        AnswerCase{"text_not_object", 200, "OK", "text/plain", "42", -1, kNetworkFailure, false},
        AnswerCase{"errcode_wrong_type", 200, "OK", "application/json", R"({"errcode":"0","errmsg":"x"})", -1, kNetworkFailure, false},
        AnswerCase{"result_not_decryptable", 200, "OK", "application/json", R"({"errcode":0,"errmsg":"ok","result":"AAAA"})", 0, kNetworkFailure, false},
        AnswerCase{"not_found", 404, "Not Found", "text/plain", "missing", 404, "Not Found", false},
        AnswerCase{"unavailable", 503, "Service Unavailable", "text/plain", "busy now", 503, "busy now", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetMgr, NoServerIsANetworkFailure) {
    quint16 port = 0;
    {
        // The server ends with this block and gives its port back, so the client then calls a port
        // where nothing listens.
        LoopbackHttpServer closed;
        port = closed.port();
    }
    auto client = fakeClient(QStringLiteral("http://127.0.0.1:%1/goapi").arg(port));
    client->doConfig(0);
    const std::optional<NetAnswer> answer = await(client->versionCheck());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->errcode, -1);
    EXPECT_EQ(answer->errmsg, AppLocalizationUtil::networkError());
    EXPECT_EQ(answer->errmsg, kNetworkFailure);
}

TEST(NetMgr, AnUnreadableProxySettingConnectsDirectly) {
    LoopbackHttpServer server;
    auto client = fakeClient(server.baseUrl());
    client->doConfig(0);
    client->useSystemProxy = true; // the fake reader throws
    const std::optional<NetAnswer> answer = await(client->versionCheck());
    ASSERT_TRUE(answer.has_value());
    // The default canned reply has code 1, so this answer came from the server and not from a
    // failure, which would give -1.
    EXPECT_EQ(answer->errcode, 1);
    EXPECT_EQ(server.requests.size(), 1);
}

TEST(VersionCheck, StopCodeSavesTheWorkThenEndsWithExitCodeZero) {
    tressel::test::TempHome home;
    LoopbackHttpServer server;
    server.reply.body = R"({"errcode":-10010,"errmsg":"stop"})";
    auto client = fakeClient(server.baseUrl());
    QStringList steps;
    // Lies in the temporary home, so its existence can only come from this test's own hook.
    const QString autoSave = home.file("autosave.orv2");
    client->exitHooks.cancelExport = [&]() -> QCoro::Task<> {
        steps << "cancel export";
        co_return;
    };
    // The wait before the write makes the order visible: an exit that did not wait for this task
    // would come before the file exists.
    client->exitHooks.writeAutoSave = [&]() -> QCoro::Task<> {
        auto waiting = tressel::delay(std::chrono::milliseconds(20));
        co_await waiting;
        tressel::test::writeFile(autoSave, "<project/>");
        steps << "auto-save";
    };
    std::optional<int> exitCode;
    // Takes the place of the function that fails the test, and notes the code so the wait below
    // can see that the exit was reached.
    client->exitHooks.exit = [&](int code) {
        steps << "exit";
        exitCode = code;
        EXPECT_TRUE(QFile::exists(autoSave)) << "the auto-save file is written before the program ends";
    };

    // A start without a channel; the client must end up with channel 0.
    auto channel = []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; };
    auto started = watch(doVersionCheck(channel, *client));
    // The start-up task returns while the check still runs in the background, so the exit is
    // waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started->done; }, 5000)); // not waiting for the check
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitCode.has_value(); }, 30000));
    EXPECT_EQ(*exitCode, 0);
    // The order is the rule: the export is cancelled first, then the work is saved, and only then
    // does the program end.
    EXPECT_EQ(steps, (QStringList{"cancel export", "auto-save", "exit"}));
    EXPECT_EQ(client->channelId, 0);
    EXPECT_EQ(client->appName, "Tressel");
}

TEST(VersionCheck, OtherCodesEndNothing) {
    LoopbackHttpServer server;
    // One off the stop code, so that only the exact value may end the program. The exit function
    // from fakeClient stays in place and would fail the test.
    server.reply.body = R"({"errcode":-10011,"errmsg":"other"})";
    auto client = fakeClient(server.baseUrl());
    bool saved = false;
    client->exitHooks.writeAutoSave = [&]() -> QCoro::Task<> {
        saved = true;
        co_return;
    };
    const std::optional<NetAnswer> answer = await(client->versionCheck());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->errcode, -10011);
    // The code still reaches the caller as an ordinary answer; just the saving and the exit are
    // left out.
    EXPECT_FALSE(saved);
}

} // namespace
} // namespace sorbel
