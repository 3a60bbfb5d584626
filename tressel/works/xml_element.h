#pragma once
// XmlElement: the small document tree that project files are built in and read from.
//
// An element has a name, attributes in writing order and an ordered list of nodes, each either
// a text or a child element. The writer and the converter build trees and serialise them in
// the exact forms the project file uses: compact (no line breaks) or indented by two blanks
// per level. An element without nodes is written as "<x/>"; one whose only node is an empty
// text as "<x></x>".
//
// Characters that XML 1.0 cannot hold are left out when serialising, and a carriage return is
// written as "&#13;" so it survives a read back. parseXml refuses document type declarations
// (and with them every entity but the five predefined ones and character references), nesting
// deeper than kMaxDepth and text that is not UTF-8; nothing outside the given bytes is read.
// Plain values, any thread.
//
// XmlCompactWriter writes the compact form element by element, without a tree: a project of
// tens of thousands of slices would otherwise first be built as hundreds of thousands of small
// objects only to be walked once and freed.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tressel {

class XmlElement {
public:
    static constexpr int kMaxDepth = 256;

    struct Node {
        QString text;                        // when element is null
        std::unique_ptr<XmlElement> element; // a child element
    };

    explicit XmlElement(QString name) : name(std::move(name)) {}

    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<Node> nodes;

    // Appends a child element and returns it.
    XmlElement& addElement(const QString& name);
    // Appends a child element holding one text node (possibly empty) and returns it.
    XmlElement& addTextElement(const QString& name, const QString& text);
    void addText(const QString& text);
    void setAttribute(const QString& name, const QString& value);

    std::optional<QString> attribute(const QString& name) const;
    // The first direct child element of that name, or null.
    const XmlElement* child(const QString& name) const;
    // Every direct child element of that name, in document order.
    std::vector<const XmlElement*> children(const QString& name) const;
    // Every direct child element.
    std::vector<const XmlElement*> elements() const;
    // The concatenated text of every text node inside, at any depth.
    QString text() const;
    // The text of the first child of that name; nothing without such a child.
    std::optional<QString> childText(const QString& name) const;

private:
    void _appendText(QString& out) const;
};

// The compact form of the elements opened, filled and closed in order: the same text as
// toCompactXml of the tree that addElement, addTextElement and setAttribute would build with
// the same calls (an element closed without content is "<x/>", an empty text element
// "<x></x>"). Attributes go right after their element's start, before anything inside it.
class XmlCompactWriter {
public:
    void startElement(const QString& name);
    void setAttribute(QStringView name, QStringView value);
    void addTextElement(QStringView name, QStringView text);
    void endElement();
    // The UTF-8 text written; every element must be closed.
    QByteArray take();

    // Opens an element and closes it when the scope ends, on every path out of it.
    class Scope {
    public:
        Scope(XmlCompactWriter& writer, const QString& name) : _writer(writer) { _writer.startElement(name); }
        ~Scope() { _writer.endElement(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        XmlCompactWriter& _writer;
    };

private:
    void _closeStartTag();

    QByteArray _out;
    std::vector<QString> _open; // names of the open elements
    bool _startTagOpen = false;
};

// UTF-8 without declaration, no line breaks between elements.
QByteArray toCompactXml(const XmlElement& root);
// UTF-8 without declaration; children of an element with child elements on their own lines,
// indented by two blanks per level; every text trimmed with its runs of whitespace made one blank.
QByteArray toIndentedXml(const XmlElement& root);

// Where and why parseXml refused a text.
struct XmlParseError {
    qint64 line = 0;         // the line (from 1) where the text stopped being readable
    bool beforeRoot = false; // no document element had begun there: the text is no document of ours
    bool tooDeep = false;    // nesting deeper than kMaxDepth
    QString message;         // the parser's words, for logs
};

// The document element of UTF-8 XML text, or nothing for text that is not UTF-8 or not
// well-formed, or that has a document type declaration or nesting deeper than kMaxDepth; then
// `error`, when given, says where and why.
std::optional<XmlElement> parseXml(const QByteArray& bytes, XmlParseError* error = nullptr);

} // namespace tressel
