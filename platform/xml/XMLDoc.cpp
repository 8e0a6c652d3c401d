#include "platform/xml/XMLDoc.h"

#include <QFile>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Only the predefined entities and character references are expanded; a document type and its
// entities are skipped, never processed.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_declaration;
constexpr unsigned WriteOptions = pugi::format_raw | pugi::format_no_declaration;
constexpr const char* XmlNamespace = "http://www.w3.org/XML/1998/namespace";

std::string_view PrefixOf(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(name, colon - name) : std::string_view();
}

const char* LocalPart(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool NameMatches(const char* name, const char* tag) {
    return std::strcmp(name, tag) == 0 || std::strcmp(LocalPart(name), tag) == 0;
}

// The attribute of this element that declares the namespace of the prefix, if there is one.
pugi::xml_attribute Declaration(pugi::xml_node element, std::string_view prefix) {
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        std::string_view name = attribute.name();
        if (prefix.empty() ? name == "xmlns"
                           : name.size() == prefix.size() + 6 && name.starts_with("xmlns:") &&
                                 name.substr(6) == prefix) {
            return attribute;
        }
    }
    return {};
}

const char* ResolveNamespace(pugi::xml_node element) {
    std::string_view prefix = PrefixOf(element.name());
    if (prefix == "xml") {
        return XmlNamespace;
    }
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        if (pugi::xml_attribute declaration = Declaration(node, prefix)) {
            return declaration.value();
        }
    }
    return "";
}

bool IsAscii(const char* text) {
    for (; *text; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool SameNamespace(const char* a, const char* b) {
    if (IsAscii(a) && IsAscii(b)) {
        return QByteArrayView(a).compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
    }
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// A child with its parent's prefix and no declaration of its own shares the parent's namespace
// without resolving either: the common case costs one scan of the child's attributes.
bool InNamespaceOf(pugi::xml_node child, pugi::xml_node parent) {
    std::string_view prefix = PrefixOf(child.name());
    if (prefix == PrefixOf(parent.name()) && !Declaration(child, prefix)) {
        return true;
    }
    return SameNamespace(ResolveNamespace(child), ResolveNamespace(parent));
}

std::string QualifiedName(pugi::xml_node parent, const char* tag) {
    std::string_view prefix = PrefixOf(parent.name());
    if (prefix.empty()) {
        return tag;
    }
    return std::string(prefix) + ':' + tag;
}

bool IsTextNode(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

[[noreturn]] void NotSingleTextNode(pugi::xml_node element) {
    throw EXMLDocError(QStringLiteral("Element \"%1\" does not contain a single text node")
                           .arg(QString::fromUtf8(element.name())));
}

[[noreturn]] void ListIndexError(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// The single text child of an element, made empty for an element without children.
pugi::xml_node TextChild(pugi::xml_node element) {
    pugi::xml_node first = element.first_child();
    if (!first) {
        return element.append_child(pugi::node_pcdata);
    }
    if (first.next_sibling() || !IsTextNode(first)) {
        NotSingleTextNode(element);
    }
    return first;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString TXMLAttribute::NodeName() const {
    return QString::fromUtf8(attribute_.name());
}

QString TXMLAttribute::Text() const {
    return QString::fromUtf8(attribute_.value());
}

void TXMLAttribute::SetText(const QString& value) const {
    pugi::xml_attribute attribute = attribute_;
    attribute.set_value(value.toUtf8().constData());
}

QString TXMLNode::NodeName() const {
    return QString::fromUtf8(node_.name());
}

QString TXMLNode::LocalName() const {
    return QString::fromUtf8(LocalPart(node_.name()));
}

QString TXMLNode::Prefix() const {
    std::string_view prefix = PrefixOf(node_.name());
    return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
}

QString TXMLNode::NamespaceURI() const {
    return QString::fromUtf8(ResolveNamespace(node_));
}

pugi::xml_node TXMLNode::FindOrAddChild(const char* tag) const {
    pugi::xml_node parent = node_;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && NameMatches(child.name(), tag) &&
            InNamespaceOf(child, parent)) {
            return child;
        }
    }
    return parent.append_child(QualifiedName(parent, tag).c_str());
}

pugi::xml_attribute TXMLNode::FindOrAddAttribute(const char* name) const {
    pugi::xml_node element = node_;
    pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? attribute : element.append_attribute(name);
}

void TXMLNode::SetAttribute(const char* name, const QString& value) const {
    TXMLAttribute(FindOrAddAttribute(name)).SetText(value);
}

QString TXMLNode::Text() const {
    return QString::fromUtf8(TextChild(node_).value());
}

void TXMLNode::SetNodeValue(const QString& value) const {
    TextChild(node_).set_value(value.toUtf8().constData());
}

QString TXMLNode::NodeValueAsText() const {
    pugi::xml_node first = node_.first_child();
    if (first && (first.next_sibling() || !IsTextNode(first))) {
        NotSingleTextNode(node_);
    }
    if (!first || *first.value() == '\0') {
        throw EVariantTypeCastError();
    }
    return QString::fromUtf8(first.value());
}

QString TXMLNode::XML() const {
    StringWriter writer;
    node_.print(writer, "", WriteOptions, pugi::encoding_utf8);
    return Utf8(writer.text);
}

bool TXMLNodeCollection::IsItem(pugi::xml_node node) const {
    return node.type() == pugi::node_element && std::strcmp(LocalPart(node.name()), itemTag_) == 0 &&
           (!typedItems_ || InNamespaceOf(node, DOMNode()));
}

pugi::xml_node TXMLNodeCollection::FirstItem() const {
    pugi::xml_node node = DOMNode().first_child();
    while (node && !IsItem(node)) {
        node = node.next_sibling();
    }
    return node;
}

pugi::xml_node TXMLNodeCollection::NextItem(pugi::xml_node item) const {
    pugi::xml_node node = item.next_sibling();
    while (node && !IsItem(node)) {
        node = node.next_sibling();
    }
    return node;
}

int TXMLNodeCollection::Count() const {
    int count = 0;
    for (pugi::xml_node item = FirstItem(); item; item = NextItem(item)) {
        ++count;
    }
    return count;
}

pugi::xml_node TXMLNodeCollection::Item(int index) const {
    if (index >= 0) {
        int position = 0;
        for (pugi::xml_node item = FirstItem(); item; item = NextItem(item), ++position) {
            if (position == index) {
                return item;
            }
        }
    }
    ListIndexError(index);
}

void TXMLNodeCollection::Clear() const {
    pugi::xml_node host = DOMNode();
    for (pugi::xml_node item = FirstItem(); item;) {
        pugi::xml_node next = NextItem(item);
        host.remove_child(item);
        item = next;
    }
}

void TXMLNodeCollection::Delete(int index) const {
    DOMNode().remove_child(Item(index));
}

int TXMLNodeCollection::Remove(const TXMLNode& item) const {
    int position = 0;
    for (pugi::xml_node node = FirstItem(); node; node = NextItem(node), ++position) {
        if (node == item.DOMNode()) {
            DOMNode().remove_child(node);
            return position;
        }
    }
    return -1;
}

pugi::xml_node TXMLNodeCollection::AddItem(int index) const {
    pugi::xml_node host = DOMNode();
    std::string name = QualifiedName(host, itemTag_);
    if (index == -1) {
        return host.append_child(name.c_str());
    }
    int position = 0;
    for (pugi::xml_node child = host.first_child(); child; child = child.next_sibling(), ++position) {
        if (position == index) {
            return host.insert_child_before(name.c_str(), child);
        }
    }
    if (position == index) {
        return host.append_child(name.c_str());
    }
    ListIndexError(index);
}

TXMLNode TXMLNodeCollection::AddTextItem(int index, const QString& text) const {
    TXMLNode item(AddItem(index), OwnerDocument());
    item.SetNodeValue(text);
    return item;
}

void TXMLDocument::SetActive(bool active) {
    if (!active) {
        dom_.reset();
    }
    active_ = active;
}

void TXMLDocument::Parse(const QByteArray& bytes, pugi::xml_encoding encoding) {
    dom_.reset();
    active_ = false;
    pugi::xml_parse_result result = dom_.load_buffer(bytes.constData(), bytes.size(), ParseOptions, encoding);
    if (!result) {
        dom_.reset();
        throw EDOMParseError(QStringLiteral("%1 (offset %2)")
                                 .arg(QString::fromUtf8(result.description()))
                                 .arg(static_cast<qint64>(result.offset)));
    }
    active_ = true;
}

void TXMLDocument::LoadFromXML(const QString& text) {
    Parse(text.toUtf8(), pugi::encoding_utf8);
}

void TXMLDocument::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EDOMParseError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    }
    Parse(file.readAll(), pugi::encoding_auto);
}

QString TXMLDocument::XML() const {
    StringWriter writer;
    dom_.save(writer, "", WriteOptions, pugi::encoding_utf8);
    return Utf8(writer.text);
}

TXMLNode TXMLDocument::DocumentElement() {
    return TXMLNode(dom_.document_element(), shared_from_this());
}

void TXMLDocument::AddDeclaration(const QString& version) {
    pugi::xml_node declaration = dom_.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value(version.toUtf8().constData());
}

pugi::xml_node TXMLDocument::BindDocumentElement(const char* tag, const QString& namespaceURI) {
    if (!active_) {
        SetActive(true);
    }
    QByteArray uri = namespaceURI.toUtf8();
    pugi::xml_node root = dom_.document_element();
    if (!root) {
        root = dom_.append_child(tag);
        if (!uri.isEmpty()) {
            root.append_attribute("xmlns").set_value(uri.constData());
        }
        return root;
    }
    if (!NameMatches(root.name(), tag) || !SameNamespace(ResolveNamespace(root), uri.constData())) {
        throw EIntfCastError();
    }
    return root;
}

IXMLDocument NewXMLDocument(const QString& version) {
    IXMLDocument document = TXMLDocument::Create();
    document->SetActive(true);
    document->AddDeclaration(version);
    return document;
}

IXMLDocument LoadXMLData(const QString& text) {
    IXMLDocument document = TXMLDocument::Create();
    document->LoadFromXML(text);
    return document;
}

IXMLDocument LoadXMLDocument(const QString& path) {
    IXMLDocument document = TXMLDocument::Create();
    document->LoadFromFile(path);
    return document;
}
