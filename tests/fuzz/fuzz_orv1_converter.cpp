// Fuzzes the conversion of older ".orv" projects: the uid repair, the parse, the conversion and
// the indented serialisation; a converted text must parse again as a project file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tressel/works/works_converter_orv1.h"
#include "tressel/works/xml_element.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray converted = tressel::WorksConverterOrv1::convertText(bytes);
    if (!converted.isEmpty()) {
        const auto reparsed = tressel::parseXml(converted);
        if (!reparsed || reparsed->name != QLatin1String("DorvEdit")) std::abort();
    }
    return 0;
}
