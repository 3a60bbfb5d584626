#include "tressel/works/xml_element.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QHashFunctions>
#include <QXmlStreamReader>
#include <unordered_map>
#include <vector>

namespace tressel {

XmlElement& XmlElement::addElement(const QString& name) {
    nodes.push_back(Node{QString(), std::make_unique<XmlElement>(name)});
    return *nodes.back().element;
}

XmlElement& XmlElement::addTextElement(const QString& name, const QString& text) {
    XmlElement& element = addElement(name);
    element.addText(text);
    return element;
}

void XmlElement::addText(const QString& text) { nodes.push_back(Node{text, nullptr}); }

void XmlElement::setAttribute(const QString& name, const QString& value) {
    for (auto& attribute : attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    attributes.emplace_back(name, value);
}

std::optional<QString> XmlElement::attribute(const QString& name) const {
    for (const auto& attribute : attributes) {
        if (attribute.first == name) return attribute.second;
    }
    return std::nullopt;
}

const XmlElement* XmlElement::child(const QString& name) const {
    for (const auto& node : nodes) {
        if (node.element && node.element->name == name) return node.element.get();
    }
    return nullptr;
}

std::vector<const XmlElement*> XmlElement::children(const QString& name) const {
    std::vector<const XmlElement*> list;
    for (const auto& node : nodes) {
        if (node.element && node.element->name == name) list.push_back(node.element.get());
    }
    return list;
}

std::vector<const XmlElement*> XmlElement::elements() const {
    std::vector<const XmlElement*> list;
    for (const auto& node : nodes) {
        if (node.element) list.push_back(node.element.get());
    }
    return list;
}

QString XmlElement::text() const {
    // Most elements hold one text: it is shared, not copied.
    if (nodes.size() == 1 && !nodes.front().element) return nodes.front().text;
    QString out;
    _appendText(out);
    return out;
}

void XmlElement::_appendText(QString& out) const {
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<std::pair<const XmlElement*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [element, index] = stack.back();
        if (index == element->nodes.size()) {
            stack.pop_back();
            continue;
        }
        const Node& node = element->nodes[index++];
        if (node.element) {
            stack.emplace_back(node.element.get(), 0);
        } else {
            out += node.text;
        }
    }
}

std::optional<QString> XmlElement::childText(const QString& name) const {
    const XmlElement* element = child(name);
    if (!element) return std::nullopt;
    return element->text();
}

namespace {

// Whether XML 1.0 can hold the code point.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The UTF-8 of the characters, appended; a lone surrogate (which escaping never lets through)
// becomes U+FFFD. Goes through a small buffer, so ASCII, most of a project, costs a copy.
void appendUtf8(QByteArray& out, const QChar* data, qsizetype n) {
    char buffer[512];
    int used = 0;
    const auto put = [&](char32_t c) {
        if (used > int(sizeof buffer) - 4) {
            out.append(buffer, used);
            used = 0;
        }
        if (c < 0x80) {
            buffer[used++] = char(c);
        } else if (c < 0x800) {
            buffer[used++] = char(0xC0 | (c >> 6));
            buffer[used++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buffer[used++] = char(0xE0 | (c >> 12));
            buffer[used++] = char(0x80 | ((c >> 6) & 0x3F));
            buffer[used++] = char(0x80 | (c & 0x3F));
        } else {
            buffer[used++] = char(0xF0 | (c >> 18));
            buffer[used++] = char(0x80 | ((c >> 12) & 0x3F));
            buffer[used++] = char(0x80 | ((c >> 6) & 0x3F));
            buffer[used++] = char(0x80 | (c & 0x3F));
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = data[i].unicode();
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && data[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), data[i + 1].unicode());
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        put(c);
    }
    out.append(buffer, used);
}

void appendUtf8(QByteArray& out, QStringView text) { appendUtf8(out, text.data(), text.size()); }

// Runs of characters that need no escape are appended whole: a large project is mostly such runs.
void appendEscaped(QByteArray& out, QStringView text, bool attribute) {
    const qsizetype n = text.size();
    const QChar* data = text.data();
    qsizetype plain = 0; // start of the pending run
    const auto flush = [&](qsizetype end) {
        if (end > plain) appendUtf8(out, data + plain, end - plain);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = data[i];
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0xD800 && u != '&' && u != '<' && u != '>' && u != '"') continue;
        if (c.isHighSurrogate() && i + 1 < n && data[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (u >= 0xE000 && u <= 0xFFFD) continue;
        if (u == '"' && !attribute) continue;
        if ((u == '\n' || u == '\t') && !attribute) continue;
        flush(i);
        plain = i + 1;
        if (c.isSurrogate() || !isXmlChar(u)) continue;
        switch (u) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        default: break;
        }
    }
    flush(n);
}

void appendStartTag(QByteArray& out, const XmlElement& element) {
    out += '<';
    appendUtf8(out, element.name);
    for (const auto& [name, value] : element.attributes) {
        out += ' ';
        appendUtf8(out, name);
        out += "=\"";
        appendEscaped(out, value, true);
        out += '"';
    }
}

void appendEndTag(QByteArray& out, const XmlElement& element) {
    out += "</";
    appendUtf8(out, element.name);
    out += '>';
}

// Trimmed, with every run of whitespace made one blank.
QString normalizedText(const QString& text) { return text.simplified(); }

void writeCompact(QByteArray& out, const XmlElement& root) {
    std::vector<std::pair<const XmlElement*, std::size_t>> stack;
    const auto open = [&](const XmlElement& element) {
        appendStartTag(out, element);
        if (element.nodes.empty()) {
            out += "/>";
            return;
        }
        out += '>';
        stack.emplace_back(&element, 0);
    };
    open(root);
    while (!stack.empty()) {
        auto& [element, index] = stack.back();
        if (index == element->nodes.size()) {
            appendEndTag(out, *element);
            stack.pop_back();
            continue;
        }
        const XmlElement::Node& node = element->nodes[index++];
        if (node.element) open(*node.element);
        else appendEscaped(out, node.text, false);
    }
}

bool allText(const XmlElement& element) {
    for (const auto& node : element.nodes) {
        if (node.element) return false;
    }
    return true;
}

void writeIndented(QByteArray& out, const XmlElement& element, int level) {
    appendStartTag(out, element);
    if (element.nodes.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    if (allText(element)) {
        QString joined;
        for (const auto& node : element.nodes) joined += node.text;
        appendEscaped(out, normalizedText(joined), false);
        appendEndTag(out, element);
        return;
    }
    const QByteArray indent(2 * (level + 1), ' ');
    for (const auto& node : element.nodes) {
        if (node.element) {
            out += '\n';
            out += indent;
            writeIndented(out, *node.element, level + 1);
        } else {
            const QString text = normalizedText(node.text);
            if (text.isEmpty()) continue;
            out += '\n';
            out += indent;
            appendEscaped(out, text, false);
        }
    }
    out += '\n';
    out += QByteArray(2 * level, ' ');
    appendEndTag(out, element);
}

// Names and short values repeat throughout a document (every item has its "start" and its
// "0"s): each is kept once and shared by every node that holds it, instead of one copy per
// node. The repeating ones turn up in the first items; the table stops taking new ones early,
// so that the values that never repeat (uuids, start times) do not make it a large table whose
// lookups miss the cache, with more misses the larger the project.
class SharedStrings {
public:
    static constexpr qsizetype kLongest = 40;
    static constexpr std::size_t kMost = 1 << 12;

    QString operator()(QStringView value) {
        if (value.size() > kLongest) return value.toString();
        const auto found = _kept.find(value);
        if (found != _kept.end()) return found->second;
        QString kept = value.toString();
        if (_kept.size() < kMost) _kept.emplace(QStringView(kept), kept); // the key views the value's characters
        return kept;
    }

private:
    struct Hash {
        std::size_t operator()(QStringView value) const { return qHash(value); }
    };
    std::unordered_map<QStringView, QString, Hash> _kept;
};

} // namespace

void XmlCompactWriter::_closeStartTag() {
    if (!_startTagOpen) return;
    _out += '>';
    _startTagOpen = false;
}

void XmlCompactWriter::startElement(const QString& name) {
    _closeStartTag();
    _out += '<';
    appendUtf8(_out, name);
    _open.push_back(name);
    _startTagOpen = true;
}

void XmlCompactWriter::setAttribute(QStringView name, QStringView value) {
    _out += ' ';
    appendUtf8(_out, name);
    _out += "=\"";
    appendEscaped(_out, value, true);
    _out += '"';
}

void XmlCompactWriter::addTextElement(QStringView name, QStringView text) {
    _closeStartTag();
    _out += '<';
    appendUtf8(_out, name);
    _out += '>';
    appendEscaped(_out, text, false);
    _out += "</";
    appendUtf8(_out, name);
    _out += '>';
}

void XmlCompactWriter::endElement() {
    if (_open.empty()) return;
    if (_startTagOpen) {
        _out += "/>";
        _startTagOpen = false;
    } else {
        _out += "</";
        appendUtf8(_out, _open.back());
        _out += '>';
    }
    _open.pop_back();
}

QByteArray XmlCompactWriter::take() {
    _open.clear();
    _startTagOpen = false;
    return std::move(_out);
}

QByteArray toCompactXml(const XmlElement& root) {
    QByteArray out;
    writeCompact(out, root);
    return out;
}

QByteArray toIndentedXml(const XmlElement& root) {
    // Built trees are shallow (the converter's are five levels deep), so recursion is fine here.
    QByteArray out;
    writeIndented(out, root, 0);
    return out;
}

namespace {

// The line of the first byte that is not UTF-8, and whether an element had begun before it. A
// line break byte is never part of a longer sequence, so each line decodes on its own.
XmlParseError notUtf8(const QByteArray& bytes) {
    XmlParseError error;
    error.message = QStringLiteral("not UTF-8 text");
    static const QRegularExpression elementStart(QStringLiteral("<[A-Za-z_]"));
    qsizetype start = 0;
    for (qint64 line = 1;; ++line) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes.mid(start, end - start));
        if (decoder.hasError() || end >= bytes.size()) {
            error.line = line;
            error.beforeRoot = !QString::fromUtf8(bytes.left(start)).contains(elementStart) &&
                               !text.left(text.indexOf(QChar(0xFFFD))).contains(elementStart);
            return error;
        }
        start = end + 1;
    }
}

} // namespace

std::optional<XmlElement> parseXml(const QByteArray& bytes, XmlParseError* error) {
    // Checked in place: no decoded copy of the whole text is made.
    if (!bytes.isValidUtf8()) {
        if (error) *error = notUtf8(bytes);
        return std::nullopt;
    }
    // UTF-8 whatever the declaration says: text given to the reader as a string locks its
    // decoding, and the bytes themselves follow in place of that string's UTF-8 copy. That
    // decoding drops a leading byte order mark, so the bytes go as they are, uncopied.
    QXmlStreamReader reader;
    reader.addData(QString());
    reader.addData(bytes);
    std::optional<XmlElement> root;
    const auto refuse = [&](const QString& message, bool tooDeep = false) -> std::optional<XmlElement> {
        if (error) {
            error->line = reader.lineNumber();
            error->beforeRoot = !root;
            error->tooDeep = tooDeep;
            error->message = message;
        }
        return std::nullopt;
    };
    reader.setNamespaceProcessing(false);
    SharedStrings shared;
    std::vector<XmlElement*> open;
    // The nodes of each open element are gathered here, one list per depth whose room is used
    // again and again, and handed over at its end: each element's list is allocated once at its
    // final size, instead of growing by doubling and leaving the freed steps behind.
    std::vector<std::vector<XmlElement::Node>> gathered;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD: return refuse(QStringLiteral("a document type declaration"));
        case QXmlStreamReader::EntityReference: return refuse(QStringLiteral("an undeclared entity"));
        case QXmlStreamReader::StartElement: {
            if (open.size() >= std::size_t(XmlElement::kMaxDepth)) return refuse(QStringLiteral("nested too deep"), true);
            XmlElement* element = nullptr;
            if (open.empty()) {
                if (root) return refuse(QStringLiteral("a second document element"));
                root.emplace(shared(reader.qualifiedName()));
                element = &*root;
            } else {
                auto& siblings = gathered[open.size() - 1];
                siblings.push_back(XmlElement::Node{QString(), std::make_unique<XmlElement>(shared(reader.qualifiedName()))});
                element = siblings.back().element.get();
            }
            const auto attributes = reader.attributes();
            element->attributes.reserve(attributes.size());
            for (const auto& attribute : attributes) {
                element->attributes.emplace_back(shared(attribute.qualifiedName()), shared(attribute.value()));
            }
            open.push_back(element);
            if (gathered.size() < open.size()) gathered.resize(open.size());
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                auto& nodes = gathered[open.size() - 1];
                auto& kept = open.back()->nodes;
                kept.reserve(nodes.size());
                for (auto& node : nodes) kept.push_back(std::move(node));
                nodes.clear();
                open.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                auto& nodes = gathered[open.size() - 1];
                // Adjacent texts (a CDATA section beside plain text) become one node.
                if (!nodes.empty() && !nodes.back().element) nodes.back().text += reader.text();
                else nodes.push_back(XmlElement::Node{shared(reader.text()), nullptr});
            }
            break;
        default: break;
        }
    }
    if (reader.hasError()) return refuse(reader.errorString());
    if (!root) return refuse(QStringLiteral("no document element"));
    return root;
}

} // namespace tressel
