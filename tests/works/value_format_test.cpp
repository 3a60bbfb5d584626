// The value formats of the project file and the XML forms: tables of inputs and the exact text.
#include <QColor>
#include <gtest/gtest.h>
#include <numbers>

#include "tressel/works/works_def.h"
#include "tressel/works/xml_element.h"

namespace tressel::test {
namespace {

TEST(WorksDef, MillisecondsToFramesAndBack) {
    struct Case {
        std::int64_t ms, frames, back;
    };
    // The cases fit thirty frames a second, but neither truncation nor rounding of ms * 30 / 1000
    // gives them all: 33 works out at 0.99 and must be frame 1, while 32 at 0.96 must stay frame
    // 0. On the way back the fraction is dropped, so 32 frames, 1066.67 ms, become 1066. A time
    // between frames does not survive: 99 returns as 100 and 67 as 66.
    for (const Case& c : {Case{0, 0, 0}, Case{33, 1, 33}, Case{66, 2, 66}, Case{99, 3, 100}, Case{100, 3, 100},
                          Case{1066, 32, 1066}, Case{5000, 150, 5000}, Case{32, 0, 0}, Case{67, 2, 66}}) {
        EXPECT_EQ(msToFrames(c.ms), c.frames) << c.ms;
        EXPECT_EQ(framesToMs(msToFrames(c.ms)), c.back) << c.ms;
    }
    // Every time on the model's grid survives.
    for (std::int64_t k = 0; k < 50; ++k) {
        // The grid has three times in each 100 ms, at 0, 33 and 66, so the step is uneven (33, 33,
        // 34). With k up to 49 this covers times up to 4966 ms.
        for (std::int64_t part : {0, 33, 66}) EXPECT_EQ(framesToMs(msToFrames(k * 100 + part)), k * 100 + part);
    }
}

TEST(WorksDef, ColourIsRoundedHexWithoutAlpha) {
    struct Case {
        double r, g, b, a;
        const char* text;
    };
    // Each channel is scaled to 255 and rounded: 0.5 gives 127.5 and so 80, and 0.002 gives 0.51
    // and so 01, where truncation would give 00. The alpha values 0.2 and 0 leave no trace in the
    // text.
    for (const Case& c : {Case{1, 0, 0, 1, "#FF0000"}, Case{0, 0.5, 1, 0.2, "#0080FF"},
                          Case{0.002, 0.998, 0.0, 1, "#01FE00"}, Case{0.04, 0.2, 0.6, 0, "#0A3399"}}) {
        QColor color;
        color.setRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
        EXPECT_EQ(colorToHexString(color), QString::fromLatin1(c.text));
    }
}

TEST(WorksDef, ParseColourAcceptsSixOrEightDigits) {
    EXPECT_EQ(parseColor(QStringLiteral("#FF0000")), QColor(255, 0, 0, 255));
    // Six digits carry no alpha and come out opaque, with or without the hash sign.
    EXPECT_EQ(parseColor(QStringLiteral("FF0000")), QColor(255, 0, 0, 255));
    // With eight digits the alpha comes first: 80 is 128, then FF is red.
    EXPECT_EQ(parseColor(QStringLiteral("80FF0000")), QColor(255, 0, 0, 128));
    // Only the six-digit form is made opaque. A shorter text is taken as a plain number,
    // 0x000000FF here, so its alpha is 0.
    EXPECT_EQ(parseColor(QStringLiteral("#ff")), QColor(0, 0, 255, 0)); // the number it spells
    // Prefixes, signs and inner spaces, which general number parsers often accept, must throw
    // here, as must a number of eighteen digits, too long for the four channels.
    for (const char* bad : {"", "#", "#GG0000", "0x12", "-1", "12 34", "1234567890ABCDEF01"}) {
        EXPECT_THROW(parseColor(QString::fromLatin1(bad)), std::invalid_argument) << bad;
    }
    // The round trip holds because this colour is opaque: the alpha is lost in the text and read
    // back as 255.
    const QColor back = parseColor(colorToHexString(QColor(12, 200, 99)));
    EXPECT_EQ(back, QColor(12, 200, 99));
}

TEST(WorksDef, FontHasTenFields) {
    // The size is rounded to a whole number, 23.5 to 24. The first flag becomes field 5, as 75 or
    // 50, and the other three become 0 or 1 in fields 6 to 8, in argument order.
    EXPECT_EQ(fontToString(QStringLiteral("Noto Sans"), 23.5, true, false, true, false),
              QStringLiteral("Noto Sans,24,-1,5,75,0,1,0,0,0"));
    EXPECT_EQ(fontToString(QStringLiteral("A"), 10.4, false, true, false, true), QStringLiteral("A,10,-1,5,50,1,0,1,0,0"));
    EXPECT_EQ(str2FontInfo(QStringLiteral("Noto Sans,24,-1,5,75,0,1,0,0,0")),
              (FontInfo{QStringLiteral("Noto Sans"), 24, true, false, true, false}));
    // Fields 3, 4, 9 and 10 are not looked at; the family is not trimmed; 75 alone is bold.
    EXPECT_EQ(str2FontInfo(QStringLiteral(" Mono ,8,x,y,74,1,1,1,z,w")),
              (FontInfo{QStringLiteral(" Mono "), 8, false, true, true, true}));
    // Nine or eleven fields are refused, and so is a size or weight that is not a number or does
    // not fit. The answer is then nullopt for the whole font, not a partly filled one.
    for (const char* bad : {"A,24,-1,5,75,0,1,0,0", "A,24,-1,5,75,0,1,0,0,0,0", "A,big,-1,5,75,0,1,0,0,0",
                            "A,24,-1,5,bold,0,1,0,0,0", "A,99999999999999999999,-1,5,75,0,1,0,0,0"}) {
        EXPECT_EQ(str2FontInfo(QString::fromLatin1(bad)), std::nullopt) << bad;
    }
}

TEST(WorksDef, RectanglesAndSizesRoundHalvesAwayFromZero) {
    // Each of the four values is rounded by itself, and a negative width or height is written as
    // it is. -2.5 tells the rule apart from floor(v + 0.5), which would give -2.
    EXPECT_EQ(rectToString(0.5, -0.5, 1.49, -2.5), QStringLiteral("x: 1, y: -1, width: 1, height: -3"));
    EXPECT_EQ(rectToString(-440, -260, 200, 100), QStringLiteral("x: -440, y: -260, width: 200, height: 100"));
    EXPECT_EQ(sizeToString(1919.5, 1080.4), QStringLiteral("width: 1920, height: 1080"));
}

TEST(WorksDef, RotationIsWholeDegreesFrom0To360) {
    struct Case {
        double degrees;
        const char* text;
    };
    // These results need rounding before the turn is added: -0.4 rounds to 0 and stays there,
    // whereas adding 360 first would give 359.6 and then 360. -0.5 rounds to -1 and becomes 359. A
    // rounded 360 is not wrapped to 0, as 359.6 shows.
    for (const Case& c : {Case{0, "0"}, Case{-90, "270"}, Case{359.6, "360"}, Case{45.5, "46"}, Case{-0.4, "0"},
                          Case{-0.5, "359"}, Case{180, "180"}}) {
        EXPECT_EQ(rotationToString(c.degrees * std::numbers::pi / 180), QString::fromLatin1(c.text)) << c.degrees;
    }
}

TEST(WorksDef, ReadRectTakesKeysInAnyOrder) {
    // The text holds a position and a size, but FileRect holds two corners: x 1 and width 10 give
    // a right edge of 11.
    EXPECT_EQ(readRect(QStringLiteral("width: 10, height: 20, x: 1, y: 2")),
              (FileRect{1, 2, 11, 22}));
    EXPECT_EQ(readRect(QStringLiteral("x:1,y:2,width:3,height:4")), (FileRect{1, 2, 4, 6}));
    // An unknown key is skipped and the last of a repeated key wins. The right edge uses that
    // final x: 5 + 3 = 8, not 1 + 3.
    EXPECT_EQ(readRect(QStringLiteral("x: 1, y: 2, width: 3, height: 4, z: 9, x: 5")),
              (FileRect{5, 2, 8, 6}));
    // All four keys are required, each with one colon and a finite number. 1e300 is finite but
    // still refused for its size.
    for (const char* bad : {"x: 1, y: 2, width: 10", "x: 1, y: 2, width: 3, height: four", "x: 1: 2, y: 2, width: 3, height: 4",
                            "", "x: 1, y: 2, width: 3, height: inf", "x: 1e300, y: 2, width: 3, height: 4"}) {
        EXPECT_EQ(readRect(QString::fromLatin1(bad)), std::nullopt) << bad;
    }
}

TEST(WorksDef, IntegersRefuseWhatDoesNotFit) {
    // Spaces around the number are allowed, but not between the sign and the digits, as "- 1"
    // below shows.
    EXPECT_EQ(parseInteger(QStringLiteral(" -12 ")), -12);
    EXPECT_EQ(parseInteger(QStringLiteral("+7")), 7);
    for (const char* bad : {"", "1.5", "12a", "0x10", "99999999999999999999", "- 1"}) {
        EXPECT_EQ(parseInteger(QString::fromLatin1(bad)), std::nullopt) << bad;
    }
}

TEST(XmlForms, CompactAndIndentedBytes) {
    XmlElement root(QStringLiteral("a"));
    // The newline must be written as a character reference, because an XML parser turns a raw one
    // inside an attribute into a space.
    root.setAttribute(QStringLiteral("k"), QStringLiteral("1 \"<&>\" \n"));
    root.addElement(QStringLiteral("empty"));
    // An empty text still counts as content, so this element gets a start and an end tag, while
    // the one without any node is written as <empty/>.
    root.addTextElement(QStringLiteral("value"), QString());
    XmlElement& inner = root.addElement(QStringLiteral("inner"));
    inner.addTextElement(QStringLiteral("t"), QStringLiteral("  x &  y\n z  "));
    EXPECT_EQ(toCompactXml(root),
              QByteArray("<a k=\"1 &quot;&lt;&amp;&gt;&quot; &#10;\"><empty/><value></value><inner><t>  x &amp;  y\n z  "
                         "</t></inner></a>"));
    // The indented form trims the text and folds each run of white space into one space, so unlike
    // the compact form it does not preserve texts exactly.
    EXPECT_EQ(toIndentedXml(root), QByteArray("<a k=\"1 &quot;&lt;&amp;&gt;&quot; &#10;\">\n  <empty/>\n  <value></value>\n"
                                              "  <inner>\n    <t>x &amp; y z</t>\n  </inner>\n</a>"));

    // Letters of every UTF-8 length, and runs longer than the writer's buffer, are Qt's UTF-8.
    for (const QString& text : {QStringLiteral("\u00e9 \u4e2d\u6587 😀 z"), QString(300, QChar(0x4e2d)) + QStringLiteral("😀"),
                                QStringLiteral("a").repeated(700) + QStringLiteral("\u00e9").repeated(300)}) {
        // The second text takes 904 bytes (300 letters of three bytes and one of four), the last
        // 1300 (700 of one byte and 300 of two). Each goes through both the attribute and the text
        // path.
        XmlElement other(QStringLiteral("b"));
        other.setAttribute(QStringLiteral("k"), text);
        other.addText(text);
        EXPECT_EQ(toCompactXml(other), "<b k=\"" + text.toUtf8() + "\">" + text.toUtf8() + "</b>");
    }
}

// The writer streams what the tree would serialise: the same calls give the same bytes.
TEST(XmlForms, StreamedCompactTextIsTheTreesText) {
    const QString hostile = QStringLiteral("t\u0001&<>\"\r\n\t") + QChar(0xD800) + QStringLiteral("\uFFFE\u00e9😀 end");
    XmlElement root(QStringLiteral("a"));
    root.setAttribute(QStringLiteral("k"), hostile);
    root.setAttribute(QStringLiteral("n"), QString());
    root.addElement(QStringLiteral("empty"));
    root.addTextElement(QStringLiteral("value"), QString());
    XmlElement& inner = root.addElement(QStringLiteral("inner"));
    inner.setAttribute(QStringLiteral("row"), QStringLiteral("-1"));
    inner.addTextElement(QStringLiteral("t"), hostile);
    inner.addElement(QStringLiteral("leaf")).addElement(QStringLiteral("deeper"));

    // Attributes go to the element opened last, so they must be set before it gets any content, in
    // the same order as on the tree.
    XmlCompactWriter writer;
    {
        // A scope's element ends with the scope. The inner block closes the four still open in
        // reverse order, deepest first, before take() is called.
        XmlCompactWriter::Scope a(writer, QStringLiteral("a"));
        writer.setAttribute(QStringLiteral("k"), hostile);
        writer.setAttribute(QStringLiteral("n"), QString());
        { XmlCompactWriter::Scope empty(writer, QStringLiteral("empty")); }
        writer.addTextElement(QStringLiteral("value"), QString());
        XmlCompactWriter::Scope in(writer, QStringLiteral("inner"));
        writer.setAttribute(QStringLiteral("row"), QStringLiteral("-1"));
        writer.addTextElement(QStringLiteral("t"), hostile);
        XmlCompactWriter::Scope leaf(writer, QStringLiteral("leaf"));
        XmlCompactWriter::Scope deeper(writer, QStringLiteral("deeper"));
    }
    // The expected side is itself computed, so this test proves only that the two writers agree;
    // the tests with literal text pin down the bytes.
    EXPECT_EQ(writer.take().toStdString(), toCompactXml(root).toStdString());
}

// Texts and elements keep their document order within each element at every depth, and values
// that read alike stay separate strings: changing one leaves the others.
TEST(XmlForms, ParsedNodesKeepTheirOrderAndValuesStayTheirOwn) {
    const QByteArray cases[] = {
        "<m>a<b/>c<d>e</d>f</m>",
        "<m><x>0</x><y>0</y><x>1</x><z><x>0</x>tail</z>0</m>",
        "<m k=\"0\" j=\"0\"><n k=\"0\">0<![CDATA[0]]>0</n><n/><n>x</n></m>",
    };
    for (const QByteArray& bytes : cases) {
        const auto parsed = parseXml(bytes);
        ASSERT_TRUE(parsed) << bytes.toStdString();
        // CDATA is not kept as such: the third case reads 0, CDATA 0 and 0 and writes back 000.
        // The copy is needed because replace() changes the array it is called on.
        EXPECT_EQ(toCompactXml(*parsed).toStdString(), QByteArray(bytes).replace("<![CDATA[0]]>", "0").toStdString());
    }
    auto parsed = parseXml("<m a=\"0\"><x>0</x><y>0</y></m>");
    ASSERT_TRUE(parsed);
    // The first node of the root is the element x, and its first node is the text 0, which becomes
    // 01 in place.
    parsed->nodes.front().element->nodes.front().text += QStringLiteral("1");
    EXPECT_EQ(parsed->childText(QStringLiteral("x")), QStringLiteral("01"));
    EXPECT_EQ(parsed->childText(QStringLiteral("y")), QStringLiteral("0"));
    EXPECT_EQ(parsed->attribute(QStringLiteral("a")), QStringLiteral("0"));
}

TEST(XmlForms, CharactersXmlCannotHoldAreDroppedAndCarriageReturnsSurvive) {
    XmlElement root(QStringLiteral("r"));
    // QStringLiteral takes its length from the array, so the final null is a real character of the
    // string and reaches the writer.
    QString text = QStringLiteral("a\u0001b\rc\u0000");
    text += QChar(0xD800); // a lone surrogate
    text += QStringLiteral("d\uFFFE😀");
    root.addText(text);
    const QByteArray bytes = toCompactXml(root);
    // The carriage return is written as a reference because a parser turns a raw one into a
    // newline. The lone surrogate goes, but the emoji, a proper surrogate pair, stays.
    EXPECT_EQ(bytes, QStringLiteral("<r>ab&#13;cd😀</r>").toUtf8());
    const auto back = parseXml(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), QStringLiteral("ab\rcd😀"));
}

TEST(XmlForms, ParserRefusesHostileAndBrokenInput) {
    // One level more than the limit; the same nesting at exactly kMaxDepth must parse, as checked
    // below.
    const QByteArray deep = QByteArray("<a>").repeated(XmlElement::kMaxDepth + 1) + QByteArray("</a>").repeated(XmlElement::kMaxDepth + 1);
    // The second DOCTYPE case uses no entity at all, so there the declaration alone is enough for
    // refusal.
    const QByteArray cases[] = {
        "", "<a>", "<a></b>", "<a/><b/>", "text", "<a>&unknown;</a>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><a>&x;</a>",
        "<a>\xff\xfe</a>", deep};
    for (const QByteArray& bytes : cases) EXPECT_FALSE(parseXml(bytes)) << bytes.left(60).toStdString();
    const QByteArray fine = QByteArray("<a>").repeated(XmlElement::kMaxDepth) + QByteArray("</a>").repeated(XmlElement::kMaxDepth);
    EXPECT_TRUE(parseXml(fine));
    // A byte order mark, a declaration, the predefined entities and numeric references remain
    // allowed, and the reference and the CDATA section join into one text.
    const auto withDeclaration = parseXml("\xEF\xBB\xBF<?xml version=\"1.0\"?><a x=\"&lt;\">&#65;<![CDATA[<b>]]></a>");
    ASSERT_TRUE(withDeclaration);
    EXPECT_EQ(withDeclaration->text(), QStringLiteral("A<b>"));
    EXPECT_EQ(withDeclaration->attribute(QStringLiteral("x")), QStringLiteral("<"));
}

// The text is read as UTF-8 whatever its declaration names, and a text far longer than the
// pieces it is checked in keeps every character, wherever a piece ends inside one; a byte that
// is not UTF-8 is found at any place, and its line told.
TEST(XmlForms, TextIsUtf8WhateverItsDeclarationSaysAndAtEveryLength) {
    // C3 A9 is one letter in UTF-8 but would be two in the encoding declared here.
    const auto declared = parseXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xC3\xA9\">\xE2\x82\xAC</a>");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->attribute(QStringLiteral("t")), QStringLiteral("\u00E9"));
    EXPECT_EQ(declared->text(), QStringLiteral("\u20AC"));

    // These characters take 2, 3, 4 and 1 bytes, ten in all, so 20000 repeats make 200000 bytes.
    // Each shift moves the pattern by one byte, so a piece ending at a fixed offset cuts it at
    // another place.
    const QString characters = QStringLiteral("\u00E9\u20AC😀x");
    for (int shift = 0; shift < 4; ++shift) {
        const QString text = QString(shift, QLatin1Char('a')) + characters.repeated(20000);
        const QByteArray bytes = "\xEF\xBB\xBF<t>" + text.toUtf8() + "</t>";
        const auto parsed = parseXml(bytes);
        ASSERT_TRUE(parsed) << "shift " << shift;
        EXPECT_EQ(parsed->text(), text) << "shift " << shift;
    }
    for (const qsizetype at : {qsizetype(65535), qsizetype(65536), qsizetype(65537), qsizetype(150000)}) {
        QByteArray bytes = "<t>\n" + QByteArray(200000, 'a') + "\n</t>";
        bytes[at] = char(0xC3); // a first byte without the byte that must follow it
        XmlParseError error;
        EXPECT_FALSE(parseXml(bytes, &error)) << at;
        EXPECT_EQ(error.line, 2) << at;
        EXPECT_EQ(error.message, QStringLiteral("not UTF-8 text")) << at;
    }
}

} // namespace
} // namespace tressel::test
