// The two catalogues and the key class: every key in both, the texts that are easy to get
// wrong compared character for character, parametric messages and the English defaults.
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QStringList>
#include <functional>
#include <vector>

#include "tressel/generated/intl.h"
#include "tressel/generated/l10n.h"
#include "tressel/generated/messages_en.h"
#include "tressel/generated/messages_zh.h"

using namespace tressel;
using namespace Qt::Literals::StringLiterals;

namespace {

// All 183 keys, written out independently of the list the code is expanded from, in
// code-unit order (the order the catalogues hold them in).
const char* const kAllKeys =
    "DontPrompt New NewProject aboutUs advance allLabel archive archiveDescrib askReplace askSave audio "
    "autoAlign autoFit autoProjectSuccess back backRunning background backgroundTransparent "
    "bitrate bitrateTooltip bright cancel cantBeEmpty changeRate change_recognition choose "
    "chooseColor chooseLanguage chooseSize clear color color_control complete confirm contrast "
    "copy creatTemplate create create_failed currentVersion customSize delete deleteTrans "
    "delete_recognition dirNoneExist discard downLevel dragAlign dub edit editProject editTrans "
    "empty_cant_archived enableByRestart error explorer export exportChoose exportCustom "
    "exportDir exportHeight exportMV exportMVSettings exportName exportSize exportTime "
    "exportWidth fileMiss fileNoExist fill font fontSize fps framePerSec fullscreenTooltip "
    "height help highlight hint hintSaveProject hue image keepRate keyLeftTooltip "
    "keyRightTooltip label labelTooltip loadProject mainContinue materialAreadyExist "
    "materialInvail materialLoading materialNoExist mic music mute nameLimit networkProxy "
    "noSoundOutput noneSave open openAudioDeviceFailed openDir originSize outline param path playRate "
    "preview proName projectTooltip project_is_unsupported project_loading "
    "project_loading_failed project_saving qualitypriority recognition recognition_progress "
    "recommand record_content recording removeFromList rename resAdd resAskDelete resEmptyNote "
    "resFile resGif resTitle resTransition restartProject saturability save saveFailed savePath "
    "saveProjectSuccess settings shadow showaudiopicture sourceArchive sourceEdit sourceFill "
    "sourceName sourcePath sourcePos sourceRotate sourceSize sourceVolume source_crop "
    "source_file spaceKey split split_recognition srcSize stretch strokWidth subscribe subtitle "
    "subtitleTemplate systemProxy temperature titleAskSave trackOk tranparent trans_align "
    "trans_attation1_bold trans_attation1_left trans_attation1_right trans_attation2 "
    "trans_duration trans_millisec trans_type upLevel updateCheck updateTime version_current "
    "version_updated video videoName volumepriority width wordSize writeForbidden";

// One entry per key, expanded from the list: how S answers it, and its arguments as text.
struct KeyCall {
    // The key as the catalogues spell it, which is what find() is given. The method on S can have
    // another name: the key "delete" is answered by delete_(), as delete is a C++ keyword.
    QString key;
    QString mName;  // empty for plain keys
    // The same values that call passes, already turned into text, because a catalogue message
    // takes a string list. It is empty for plain keys.
    QStringList args;
    // Passes the arguments in their real types. An int parameter gets the number 7 here while args
    // holds "7", so comparing the two routes also tests how S turns numbers into text.
    std::function<QString(const S&)> call;
};

// Each line of message_list.inc becomes one KeyCall, in the order of the list. The macros have to
// be defined before the include and are undefined after it, so the same list can be expanded
// differently elsewhere. A QString parameter called path, for example, is given the marker
// "<path>", both as the argument and as the expected text.
std::vector<KeyCall> allCalls() {
    return {
#define TRESSEL_PLAIN_AS(method, key, english, chinese) \
    {QStringLiteral(#key), {}, {}, [](const S& s) { return s.method(); }},
#define TRESSEL_PLAIN(key, english, chinese) TRESSEL_PLAIN_AS(key, key, english, chinese)
#define TRESSEL_ARG_int(name) 7
#define TRESSEL_ARG_QString(name) QStringLiteral("<" #name ">")
#define TRESSEL_TEXT_int(name) QStringLiteral("7")
#define TRESSEL_TEXT_QString(name) QStringLiteral("<" #name ">")
#define TRESSEL_PARAM1(key, m, T1, a1, e0, e1, z0, z1)                  \
    {QStringLiteral(#key), QStringLiteral(#m), {TRESSEL_TEXT_##T1(a1)}, \
     [](const S& s) { return s.key(TRESSEL_ARG_##T1(a1)); }},
#define TRESSEL_PARAM2(key, m, T1, a1, T2, a2, e0, e1, e2, z0, z1, z2)                         \
    {QStringLiteral(#key), QStringLiteral(#m), {TRESSEL_TEXT_##T1(a1), TRESSEL_TEXT_##T2(a2)}, \
     [](const S& s) { return s.key(TRESSEL_ARG_##T1(a1), TRESSEL_ARG_##T2(a2)); }},
#include "tressel/generated/message_list.inc"
#undef TRESSEL_PLAIN
#undef TRESSEL_PLAIN_AS
#undef TRESSEL_PARAM1
#undef TRESSEL_PARAM2
    };
}

// Loading also switches the language of the whole program, so S objects made earlier answer in the
// new language too. Finish with one language before calling this for the next. With no country
// given, the locale name is the bare language, such as "zh".
S loaded(const char* language, std::optional<QString> country = std::nullopt) {
    return S::load(AppLocale(QString::fromLatin1(language), std::move(country)));
}

} // namespace

// Compares three sources that could drift apart: the list written out above, the two catalogues
// and the list that S is expanded from. A new key has to be added to kAllKeys at its sorted place
// and the count raised, or this test fails.
TEST(Catalogues, HoldExactlyTheKeysInCodeUnitOrder) {
    // Splitting relies on exactly one space between keys, also where two string literals meet. A
    // missing space would fuse two keys and give 182 entries; a doubled one would add an empty
    // entry and give 184.
    const QStringList expected = QString::fromLatin1(kAllKeys).split(u' ');
    // Checked first and fatally, so that a slip in the list above is reported as a wrong count and
    // not as a long list difference.
    ASSERT_EQ(expected.size(), 183);
    QStringList sorted = expected;
    std::sort(sorted.begin(), sorted.end());  // QString compares UTF-16 code units
    // Shows that the handwritten list is itself in order, which the comparisons below depend on.
    // In code units capitals come before the underscore and the underscore before small letters,
    // so "changeRate" stands before "change_recognition".
    EXPECT_EQ(sorted, expected);
    // List equality covers order as well as content, so a missing, extra or misplaced key fails
    // here.
    EXPECT_EQ(messages_en::messages().messages.keys(), expected);
    EXPECT_EQ(messages_zh::messages().messages.keys(), expected);

    // The source list itself is kept in the same order, and the parametric messages are
    // numbered m0, m1, ... along it.
    QStringList listed;
    // Collects the names in list order, not sorted. Sorting as text would put m10 ahead of m2 and
    // break the numbering check below.
    QStringList mNames;
    for (const KeyCall& c : allCalls()) {
        listed << c.key;
        // Plain keys have no message name and take no number, so the count runs on across them.
        if (!c.mName.isEmpty()) mNames << c.mName;
    }
    EXPECT_EQ(listed, expected);
    // The parametric messages run from m0 to m19. Adding one in the middle of the list shifts the
    // number of every later one.
    ASSERT_EQ(mNames.size(), 20);
    for (int i = 0; i < mNames.size(); ++i) EXPECT_EQ(mNames[i], QStringLiteral("m%1").arg(i));
}

// Each key is asked for in two ways, through its S method and straight from a catalogue, and both
// must give the same text. That ties every method to its own key: a method wired to a neighbour's
// message would return a different text, except where two keys share their wording.
TEST(Catalogues, EveryKeyAnswersFromTheCatalogueOfTheLocaleAndDefaultsToEnglish) {
    // The expected catalogue is passed apart from the language because the two need not match:
    // "fr" is checked against the English one.
    const auto check = [](const char* language, const MessageLookupBase& expectedCatalogue) {
        const S s = loaded(language);
        for (const KeyCall& c : allCalls()) {
            const MessageLookupBase::Message message = expectedCatalogue.find(c.key);
            // The assertion leaves only this lambda. A missing key ends the pass for this
            // language, and the next check call still runs.
            ASSERT_NE(message, nullptr) << c.key.toStdString();
            const QString text = c.call(s);
            // The right side gets its arguments as a list in catalogue order. Two text arguments
            // with different names carry different markers, so a method that handed them over the
            // wrong way round would differ here.
            EXPECT_EQ(text, message(c.args)) << language << " " << c.key.toStdString();
            EXPECT_FALSE(text.isEmpty()) << c.key.toStdString();
            // Equality alone would not show a placeholder missing from the catalogue text, as both
            // sides would lack it. Looking for each argument in the result does.
            for (const QString& arg : c.args) EXPECT_TRUE(text.contains(arg)) << c.key.toStdString();
        }
    };
    check("zh", messages_zh::messages());
    check("en", messages_en::messages());
    // No catalogue for French: every key gives its default, which is the English text.
    check("fr", messages_en::messages());

    // The two languages really differ wherever the Chinese text is not also English.
    for (const KeyCall& c : allCalls()) {
        // Both messages get the same arguments, so a difference can come only from the wording. No
        // key is exempt: a text copied unchanged from one catalogue to the other fails here.
        EXPECT_NE(messages_en::messages().find(c.key)(c.args), messages_zh::messages().find(c.key)(c.args))
            << c.key.toStdString();
    }
}

// The pass over all keys compares S with the catalogues and so accepts whatever they hold. Here
// the expected texts are spelled out, which catches a change in the catalogues themselves.
TEST(Catalogues, TrickyTextsAreExact) {
    struct Row {
        // Printed when a row fails, since the texts alone do not always tell which key they belong
        // to: "confirm" and "trackOk" both read "OK" in English.
        const char* name;
        std::function<QString(const S&)> call;
        QString english;
        QString chinese;
    };
    // Spaces, punctuation and spelling all count. The colon is full-width in the Chinese text of
    // "path" but ASCII in that of "sourcePath". The English "trans_attation1_left" ends in "two"
    // without a space, and " screens " brings the spaces for both of its sides. Line breaks can
    // differ between languages: the English "resEmptyNote" has one and the Chinese has none. Do
    // not tidy a text here unless the catalogue changes with it.
    const std::vector<Row> rows = {
        {"NewProject", [](const S& s) { return s.NewProject(); }, u"New NewProject"_s, u"新建工程"_s},
        {"trans_attation1_bold", [](const S& s) { return s.trans_attation1_bold(); }, u" screens "_s, u"不同画面"_s},
        {"trans_attation1_left", [](const S& s) { return s.trans_attation1_left(); },
         u"[Tip: The transition effect needs to be applied between two"_s, u"[提示：转场效果需要应用在两个"_s},
        {"trans_attation2", [](const S& s) { return s.trans_attation2(); },
         u"(e.g. between two different videos (images), or between two different cropped clips of the same video)"_s,
         u"(例如：两个不同的视频（图片）之间，或者同一个视频两个不同的裁剪片段之间)"_s},
        {"trans_align", [](const S& s) { return s.trans_align(); }, u"TransAlign："_s, u"转场对齐："_s},
        {"trans_duration", [](const S& s) { return s.trans_duration(); }, u"TransDuration:"_s, u"转场时长："_s},
        {"path", [](const S& s) { return s.path(); }, u"Path: "_s, u"路径："_s},
        {"sourcePath", [](const S& s) { return s.sourcePath(); }, u"File path: "_s, u"文件路径:"_s},
        {"mic", [](const S& s) { return s.mic(); }, u"Micphone："_s, u"麦克风声："_s},
        {"showaudiopicture", [](const S& s) { return s.showaudiopicture(); }, u"Aduiochart Show:"_s, u"音频显示："_s},
        {"highlight", [](const S& s) { return s.highlight(); }, u"hightlight"_s, u"高亮"_s},
        {"stretch", [](const S& s) { return s.stretch(); }, u"Strecth"_s, u"拉伸"_s},
        {"label", [](const S& s) { return s.label(); }, u"Lable: "_s, u"标签："_s},
        {"labelTooltip", [](const S& s) { return s.labelTooltip(); },
         u"Label to distinguish between different subtitle templates (double-click quick edit)"_s,
         u"标签用于区分不同的字幕模板(双击快速编辑）"_s},
        {"backgroundTransparent", [](const S& s) { return s.backgroundTransparent(); },
         u"Background Tranparent"_s, u"背景透明度"_s},
        {"exportTime", [](const S& s) { return s.exportTime(); }, u"Export progress :"_s, u"导出进度："_s},
        {"changeRate", [](const S& s) { return s.changeRate(); },
         u"(Change the playback speed of the exported video)"_s, u"倍数（改变导出后的视频的播放速度）"_s},
        {"askSave", [](const S& s) { return s.askSave(); },
         u"The current project has been modified. Do you want to save it?"_s, u"当前工程已被修改,是否保存?"_s},
        {"titleAskSave", [](const S& s) { return s.titleAskSave(); },
         u"The current project has been modified. Do you want to save it?"_s, u"当前工程已经修改，是否保存？"_s},
        {"project_is_unsupported", [](const S& s) { return s.project_is_unsupported(); },
         u"unsupported, please upgrade app to new version"_s, u"不支持此工程文件版本，请升级到最新版本Dorvane后重试"_s},
        {"networkProxy", [](const S& s) { return s.networkProxy(); }, u"Network proxy settings"_s, u"网路代理设置"_s},
        {"bitrate", [](const S& s) { return s.bitrate(); }, u"Bit rate"_s, u"码特率"_s},
        {"nameLimit", [](const S& s) { return s.nameLimit(); },
         u"Names cannot contain special characters: \\/:*?\"<>|"_s, u"名字中不能包含特殊字符：\\/:*?\"<>|"_s},
        {"resEmptyNote", [](const S& s) { return s.resEmptyNote(); },
         u"Click the \"Add\" button in the upper left corner to add materials\n or simply drag and drop the materials here."_s,
         u"点左上角添加按钮添加素材或直接拖拽素材到这里"_s},
        {"dragAlign", [](const S& s) { return s.dragAlign(); },
         u"Drag items on the timeline to automatically align. \n Press 'Shift' to temporarily toggle the 'On/off' state"_s,
         u"拖动时间轴上的素材可自动对齐\n按下'Shift'键可以临时切换'开启/关闭'状态"_s},
        {"preview", [](const S& s) { return s.preview(); }, u"Preview: "_s, u"预览："_s},
        {"exportChoose", [](const S& s) { return s.exportChoose(); }, u"Choose: "_s, u"选择："_s},
        {"color_control", [](const S& s) { return s.color_control(); }, u"Color control:"_s, u"色彩控制:"_s},
        {"delete", [](const S& s) { return s.delete_(); }, u"Delete"_s, u"删除"_s},
        {"export", [](const S& s) { return s.export_(); }, u"Export"_s, u"导出"_s},
        // Same English text, each key its own Chinese text.
        {"confirm", [](const S& s) { return s.confirm(); }, u"OK"_s, u"确定"_s},
        {"trackOk", [](const S& s) { return s.trackOk(); }, u"OK"_s, u"确认"_s},
        {"recording", [](const S& s) { return s.recording(); }, u"Audio"_s, u"录音"_s},
        {"openDir", [](const S& s) { return s.openDir(); }, u"Open"_s, u"打开文件所在位置"_s},
        {"strokWidth", [](const S& s) { return s.strokWidth(); }, u"Width"_s, u"粗细"_s},
        {"subtitleTemplate", [](const S& s) { return s.subtitleTemplate(); }, u"Subtitle"_s, u"字幕模板"_s},
        {"editProject", [](const S& s) { return s.editProject(); }, u"Edit"_s, u"编辑此作品"_s},
        {"chooseColor", [](const S& s) { return s.chooseColor(); }, u"Color"_s, u"选择颜色"_s},
    };
    // The region is given on purpose: there is no "en_US" catalogue, so the name has to be fitted
    // to "en".
    const S en = loaded("en", QStringLiteral("US"));
    // This loop must finish before Chinese is loaded below, because en would answer in Chinese
    // from then on.
    for (const Row& r : rows) EXPECT_EQ(r.call(en), r.english) << r.name;
    // An empty country, as opposed to none, also gives the bare name "zh".
    const S zh = loaded("zh", QString());
    for (const Row& r : rows) EXPECT_EQ(r.call(zh), r.chinese) << r.name;
}

// Uses realistic arguments in place of the generated markers, so the rows show whole sentences and
// the exact spot where each argument lands.
TEST(Catalogues, ParametricMessagesPlaceTheirArguments) {
    struct Row {
        const char* name;
        std::function<QString(const S&)> call;
        // The finished text with the argument already in place, not a pattern.
        QString english;
        QString chinese;
    };
    // Arguments go in as they are, with nothing added around them. sourceSize gives "Size" for an
    // empty argument and "Size:" for ":", so the caller decides about the colon.
    // materialAreadyExist likewise keeps the line break that came with "a.mp4\n".
    // recognition_progress is given 5 and 2, two different numbers, so that swapping success and
    // failure would show.
    const std::vector<Row> rows = {
        {"sourceFill", [](const S& s) { return s.sourceFill(u":"_s); }, u"Screen Fill:"_s, u"画面填充:"_s},
        {"sourcePos", [](const S& s) { return s.sourcePos(QString()); }, u"Position"_s, u"显示位置"_s},
        {"sourceSize empty", [](const S& s) { return s.sourceSize(QString()); }, u"Size"_s, u"素材宽高"_s},
        {"sourceSize colon", [](const S& s) { return s.sourceSize(u":"_s); }, u"Size:"_s, u"素材宽高:"_s},
        {"tranparent", [](const S& s) { return s.tranparent(u":"_s); }, u"Transparent:"_s, u"透明度:"_s},
        {"resAskDelete", [](const S& s) { return s.resAskDelete(3); },
         u"Are you sure to delete the currently selected 3 item?"_s, u"确认删除当前选中的3项吗？"_s},
        {"materialNoExist", [](const S& s) { return s.materialNoExist(8, QString()); },
         u"The following 8 footage is absent or damaged\n"_s, u"以下8个素材不存在或损坏\n"_s},
        {"materialAreadyExist", [](const S& s) { return s.materialAreadyExist(12, u"a.mp4\n"_s); },
         u"The following 12 assets already exist, do not add again\na.mp4\n"_s,
         u"以下12个素材已经存在,请勿重复添加\na.mp4\n"_s},
        {"writeForbidden", [](const S& s) { return s.writeForbidden(u"/srv/out"_s); },
         u"The following path does not have write permission: \n/srv/out\n Please change path!"_s,
         u"以下路径没有写入权限：\n/srv/out\n请更换路径！"_s},
        {"restartProject", [](const S& s) { return s.restartProject(u"a.orv2"_s); },
         u"Detects that you have an unfinished project last time, whether to continue?\na.orv2"_s,
         u"检测到您上次有未完成的工程， 是否继续?\na.orv2"_s},
        {"autoProjectSuccess", [](const S& s) { return s.autoProjectSuccess(u"a.orv2"_s); },
         u"a.orv2「Automatically Saved」"_s, u"a.orv2「已自动保存」"_s},
        {"saveProjectSuccess", [](const S& s) { return s.saveProjectSuccess(u"a.orv2"_s); },
         u"a.orv2「Saved」"_s, u"a.orv2「已保存」"_s},
        {"recognition_progress", [](const S& s) { return s.recognition_progress(u"5"_s, u"2"_s); },
         u"Speech recognition completed, success: 5, failure: 2"_s, u"语音识别完成, 成功：5, 失败：2"_s},
        {"recognition", [](const S& s) { return s.recognition(u"(1/4)"_s); },
         u"Speech recognition, please wait ... (1/4)"_s, u"语音识别中，请等待... (1/4)"_s},
        {"materialInvail", [](const S& s) { return s.materialInvail(u"Video"_s); },
         u"The file failed to open, please make sure the Video file is valid"_s, u"文件打开失败，请确保Video文件有效"_s},
        {"srcSize", [](const S& s) { return s.srcSize(u"1920 x 1080"_s); },
         u"(Original resolution: 1920 x 1080, other values may make the export slower)"_s,
         u"(原始分辨率：1920 x 1080,其它值可能会使导出变慢)"_s},
        {"version_updated", [](const S& s) { return s.version_updated(u"1.2.3"_s); },
         u"The current version is v1.2.3, Check the official website for the latest version"_s,
         u"当前版本 v1.2.3，是否前往官网查看最新版本"_s},
        {"currentVersion", [](const S& s) { return s.currentVersion(u"1.0.0"_s); }, u"Version：1.0.0"_s, u"当前版本：1.0.0"_s},
        {"version_current", [](const S& s) { return s.version_current(u"1.0.0"_s); }, u"Version 1.0.0"_s, u"版本 1.0.0"_s},
        {"updateTime", [](const S& s) { return s.updateTime(u"2024-01-02"_s); }, u"UpdateTime：2024-01-02"_s, u"更新时间：2024-01-02"_s},
    };
    const S en = loaded("en");
    // Runs while English is still the current language; the load that follows switches en as well.
    for (const Row& r : rows) EXPECT_EQ(r.call(en), r.english) << r.name;
    const S zh = loaded("zh");
    // The same calls with the same arguments, now against the Chinese column.
    for (const Row& r : rows) EXPECT_EQ(r.call(zh), r.chinese) << r.name;
    // A count is written in plain decimal digits, whatever the number.
    S::load(AppLocale(u"en"_s));
    // English has to be loaded again first, since en has been answering in Chinese since zh was
    // loaded. The number is negative and above a thousand to show that the sign stays and no
    // grouping separator is added: "-12000", not "-12,000".
    EXPECT_EQ(en.resAskDelete(-12000), u"Are you sure to delete the currently selected -12000 item?"_s);
}
