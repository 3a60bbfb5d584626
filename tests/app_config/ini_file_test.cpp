// The INI reader: the rules every file flush() writes satisfies, and what it keeps of a file
// that breaks them.
#include <gtest/gtest.h>

#include "tressel/app_config/ini_file.h"

using tressel::IniDocument;
using tressel::parseIni;

namespace {

// One lookup to make in the parsed document. A null value demands absence, which a missing section
// meets as well as a missing key; an empty string demands that the key is there with nothing after
// the =.
struct Expected {
    const char* section;
    const char* key;
    const char* value; // nullptr: the key must be absent
};

// The expected entries are spot checks, so a key that a row does not list goes unnoticed. The
// problem count is exact: a row with 0 also states that its oddity, such as a repeated key, is
// accepted without a report.
struct ParseCase {
    const char* what;
    const char* text;
    std::vector<Expected> expected;
    int problems;
};

// Rows worth tracing: in the garbage row, "this line is garbage" and "= no key" make the 2
// problems. In the unclosed header row only "[Audio" counts; the Waveform line after it then
// stands before any section and is dropped without a report, so the count stays 1. A continuation
// loses its leading white space when joined, so "/home/me/long" and "   /name.orv2" give one path
// with no gap.
const ParseCase kCases[] = {
    {"comments and blank lines are skipped",
     "; a comment\n# another\n   ; indented comment\n\n  \t \n[Audio]\nInputDevice = mic\n", {{"Audio", "InputDevice", "mic"}}, 0},
    {"only the first = separates key and value",
     "[AutoSave]\npath = /home/me/a=b==c.orv2\n", {{"AutoSave", "path", "/home/me/a=b==c.orv2"}}, 0},
    {"key and value are trimmed; an empty value stays empty",
     "[DirHistory]\ncreate   =   /tmp/x \t \nexport = \narchive=\n",
     {{"DirHistory", "create", "/tmp/x"}, {"DirHistory", "export", ""}, {"DirHistory", "archive", ""}}, 0},
    {"a key read twice keeps the last value",
     "[Audio]\nWaveform = 0\nWaveform = 1\n", {{"Audio", "Waveform", "1"}}, 0},
    {"section headers may carry white space",
     "  [ Alignment ]  \nautoAlignment = 1\n", {{"Alignment", "autoAlignment", "1"}}, 0},
    {"an indented key line continues the header before it, which makes one key line of both",
     "[AutoSave]\n  path = /x\n[Audio]\nWaveform = 1\n", {{"AutoSave", "path", nullptr}, {"Audio", "Waveform", "1"}}, 0},
    {"a line beginning with white space continues the one before",
     "[AutoSave]\npath = /home/me/long\n   /name.orv2\n", {{"AutoSave", "path", "/home/me/long/name.orv2"}}, 0},
    {"keys before the first section belong to none",
     "path = /nowhere\n[AutoSave]\n", {{"AutoSave", "path", nullptr}}, 0},
    {"names are compared with case",
     "[audio]\nInputDevice = a\n[Audio]\ninputdevice = b\n", {{"Audio", "InputDevice", nullptr}, {"audio", "InputDevice", "a"}}, 0},
    {"Windows line ends",
     "[Audio]\r\nInputDevice = mic\r\nWaveform = 1\r\n", {{"Audio", "InputDevice", "mic"}, {"Audio", "Waveform", "1"}}, 0},
    {"a byte-order mark before the first header",
     "\xEF\xBB\xBF[Audio]\nWaveform = 1\n", {{"Audio", "Waveform", "1"}}, 0},
    // What a strict reader would refuse as a whole: here only the bad lines go.
    {"a line that is no setting is skipped, the others stay",
     "[WorksHistory]\nworks0 = /a.orv2\nthis line is garbage\nworks1 = /b.orv2\n= no key\n[Audio]\nWaveform = 1\n",
     {{"WorksHistory", "works0", "/a.orv2"}, {"WorksHistory", "works1", "/b.orv2"}, {"Audio", "Waveform", "1"}}, 2},
    {"a section that appears twice is read as one",
     "[DirHistory]\ncreate = /c\n[Audio]\nWaveform = 1\n[DirHistory]\nexport = /e\ncreate = /c2\n",
     {{"DirHistory", "create", "/c2"}, {"DirHistory", "export", "/e"}, {"Audio", "Waveform", "1"}}, 0},
    {"a section named default is an ordinary section",
     "[DEFAULT]\nx = 1\n[Audio]\nWaveform = 1\n", {{"DEFAULT", "x", "1"}, {"Audio", "Waveform", "1"}}, 0},
    {"a header without a name is skipped with its keys",
     "[Audio]\nWaveform = 1\n[  ]\nInputDevice = lost\n", {{"Audio", "Waveform", "1"}, {"Audio", "InputDevice", nullptr}}, 1},
    {"an unclosed header is a bad line",
     "[Audio\nWaveform = 1\n[Audio]\nInputDevice = mic\n", {{"Audio", "InputDevice", "mic"}, {"Audio", "Waveform", nullptr}}, 1},
};

} // namespace

TEST(IniFile, ParseTable) {
    for (const ParseCase& c : kCases) {
        // The rows share the same assertions, so the trace is what tells which row failed.
        SCOPED_TRACE(c.what);
        const IniDocument doc = parseIni(QByteArray(c.text));
        for (const Expected& e : c.expected) {
            SCOPED_TRACE(testing::Message() << "[" << e.section << "] " << e.key);
            const tressel::IniSection* section = doc.section(e.section);
            // Must come before the comparison below, which cannot take a null value.
            if (!e.value) {
                EXPECT_TRUE(!section || !section->contains(e.key));
                continue;
            }
            // A failed ASSERT leaves the whole test, so the rows after it are not run; it also
            // guards the dereference that follows.
            ASSERT_NE(section, nullptr);
            // Tells a missing key from one that is present but empty.
            ASSERT_TRUE(section->contains(e.key));
            EXPECT_EQ(section->value(e.key).toStdString(), e.value);
        }
        EXPECT_EQ(doc.problems.size(), c.problems) << doc.problems.join("; ").toStdString();
    }
}

// The second b overwrites the value in place and does not move to the end: b=2, a=1, b=3, c=4
// becomes b=3, a=1, c=4.
TEST(IniFile, KeysKeepFileOrderAndTheFirstPlaceOfARepeatedKey) {
    const IniDocument doc = parseIni("[WorksHistory]\nb = 2\na = 1\nb = 3\nc = 4\n");
    const tressel::IniSection* s = doc.section("WorksHistory");
    ASSERT_NE(s, nullptr);
    // The size is asserted first because the lines below index the entries.
    ASSERT_EQ(s->entries.size(), 3);
    EXPECT_EQ(s->entries[0], std::make_pair(QString("b"), QString("3")));
    EXPECT_EQ(s->entries[1], std::make_pair(QString("a"), QString("1")));
    EXPECT_EQ(s->entries[2], std::make_pair(QString("c"), QString("4")));
}

// A file that cannot be found gives the same empty section list as an empty text, so a first start
// needs no special case.
TEST(IniFile, MissingFileHasNoSections) {
    EXPECT_TRUE(tressel::readIniFile("/nonexistent/folder/AppConfig.ini").sections.isEmpty());
    EXPECT_TRUE(parseIni("").sections.isEmpty());
}
