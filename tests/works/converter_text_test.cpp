// The older format's conversion: a hand-written ".orv" project to the expected indented text,
// and what the converter leaves out.
#include <gtest/gtest.h>

#include "orv1_fixture.h"
#include "tressel/works/works_converter_orv1.h"

namespace tressel::test {
namespace {

TEST(ConverterText, ConvertsToTheExpectedIndentedText) {
    EXPECT_EQ(WorksConverterOrv1::convertText(QByteArray(kOrv1)).toStdString(), std::string(kExpected));
}

TEST(ConverterText, ArchivedRootAndWhatIsLeftOut) {
    const auto convert = [](const QByteArray& text) { return QString::fromUtf8(WorksConverterOrv1::convertText(text)); };
    // Without a valid canvas: no Render and no Timeline; an unknown Tree version drops the timeline.
    EXPECT_EQ(convert("<DorvMVEditor archive=\"1\"/>"), QStringLiteral("<DorvEdit Version=\"1.0.0\" Archived=\"1\"/>"));
    EXPECT_EQ(convert("<DorvMVEditor><Preview><ViewInfo><canvas_rect>x:0;y:0;w:10</canvas_rect></ViewInfo></Preview>"
                      "<TimeLine><PosCtrl><Tree/></PosCtrl></TimeLine></DorvMVEditor>"),
              QStringLiteral("<DorvEdit Version=\"1.0.0\"/>"));
    EXPECT_TRUE(convert("<DorvMVEditor><Preview><ViewInfo><canvas_rect>x:0;y:0;w:10;h:10</canvas_rect></ViewInfo>"
                        "</Preview><TimeLine><PosCtrl><Tree version=\"2.0\"/></PosCtrl></TimeLine></DorvMVEditor>")
                    .endsWith(QStringLiteral("</Render>\n</DorvEdit>")));
    EXPECT_EQ(WorksConverterOrv1::typeNameToInt(QStringLiteral("mic")), 4);
    EXPECT_EQ(WorksConverterOrv1::typeNameToInt(QStringLiteral("Movie")), -1);
    EXPECT_EQ(WorksConverterOrv1::_readRect(QStringLiteral("x: 1;y:2 ; w:3;h :4")), (FileRect{1, 2, 4, 6}));
    EXPECT_EQ(WorksConverterOrv1::_readRect(QStringLiteral("x:1;y:2;w:3;h:4;")), std::nullopt);
}

} // namespace
} // namespace tressel::test
