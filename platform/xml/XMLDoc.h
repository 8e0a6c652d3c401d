#pragma once
// The XML document and node layer under the data bindings: a document over pugixml, light node
// handles with automatic creation of absent children and attributes (which a document only read
// can turn off), and list views over a parent's children. Namespaces come from the xmlns declarations in
// scope and compare without case.

#include <QString>
#include <bit>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/Exceptions.h"

// An element whose content is not a single text, or a document that cannot be made or bound.
class EXMLDocError : public Exception {
public:
    using Exception::Exception;
};

// A text that is not well-formed XML, or a file that cannot be read.
class EDOMParseError : public Exception {
public:
    using Exception::Exception;
};

// A node asked for as a class it is not bound to (a root of another name or namespace).
class EIntfCastError : public Exception {
public:
    EIntfCastError() : Exception(QStringLiteral("Interface not supported")) {}
};

// An empty node value read as text.
class EVariantTypeCastError : public Exception {
public:
    EVariantTypeCastError()
        : Exception(QStringLiteral("Could not convert variant of type (Null) into type (String)")) {}
};

class TXMLDocument;
using IXMLDocument = std::shared_ptr<TXMLDocument>;

// Where a child of a bound class is looked up under its parent: by default in the parent's own
// namespace (URI null). A class whose elements keep a namespace of their own, whatever their
// parent's, names it here (see XML_ELEMENT_NAMESPACE).
template <class T>
struct TXMLElementNamespace {
    static constexpr const char* URI = nullptr;
};

// An attribute of an element; the empty handle reads as the empty text.
class TXMLAttribute {
public:
    TXMLAttribute() = default;
    explicit TXMLAttribute(pugi::xml_attribute attribute) : attribute_(attribute) {}

    QString NodeName() const;
    QString Text() const;
    void SetText(const QString& value) const;

private:
    pugi::xml_attribute attribute_;
};

// A node of a document: a pugixml node plus a share of its document, so that any handle keeps the
// document alive. Copying a handle copies no XML.
//
// A handle asked for children more than once keeps a table of its element children, so that each
// further look-up is a walk over names in memory. The table holds while the document's elements
// stay as they are; any change made through these handles and lists renews it. Elements added or
// removed straight on the pugixml node are not seen by handles that already hold a table.
class TXMLNode {
public:
    TXMLNode() = default;
    TXMLNode(pugi::xml_node node, IXMLDocument document) : node_(node), document_(std::move(document)) {}
    // The table of children is not copied: it belongs to the handle that built it.
    TXMLNode(const TXMLNode& other) : node_(other.node_), document_(other.document_) {}
    TXMLNode(TXMLNode&& other) noexcept = default;
    TXMLNode& operator=(const TXMLNode& other);
    TXMLNode& operator=(TXMLNode&& other) noexcept = default;
    ~TXMLNode() = default;

    bool IsNull() const { return !node_; }
    pugi::xml_node DOMNode() const { return node_; }
    const IXMLDocument& OwnerDocument() const { return document_; }

    QString NodeName() const;
    QString LocalName() const;
    QString Prefix() const;
    QString NamespaceURI() const;

    // The first child element of that name (qualified or local) in this node's namespace; an absent
    // one is created empty, with this node's prefix, after the last child.
    // In a document that does not create on read, an absent child is the empty handle instead.
    TXMLNode ChildNodes(const char* tag) const { return TXMLNode(ReadChild(tag), document_); }
    // This element's attribute of that name; an absent one is added with an empty value (or, in a
    // document that does not create on read, is the empty handle).
    TXMLAttribute AttributeNodes(const char* name) const { return TXMLAttribute(ReadAttribute(name)); }
    void SetAttribute(const char* name, const QString& value) const;

    // The text of the single text or character-data child; an element without children reads as the
    // empty text and keeps an empty text child (none in a document that does not create on read).
    // Other content is an error.
    QString Text() const;
    void SetText(const QString& value) const { SetNodeValue(value); }
    // Sets the text of the single text child, creating it for an empty element.
    void SetNodeValue(const QString& value) const;
    // The text of the single text child; an element with empty or no text holds a null value,
    // which is an error when read as text.
    QString NodeValueAsText() const;

    // The node written compactly, attributes in their order.
    QString XML() const;

    bool operator==(const TXMLNode& other) const { return node_ == other.node_; }

    // Whether an element child of that name (qualified or local) exists, in any namespace; creates
    // nothing.
    bool HasElement(const char* localName) const;

protected:
    pugi::xml_node FindOrAddChild(const char* tag) const;
    pugi::xml_attribute FindOrAddAttribute(const char* name) const;
    // The child or attribute a getter reads: found, else added unless the document does not create
    // on read, where it is the empty handle, which reads as the empty text and holds no children.
    pugi::xml_node ReadChild(const char* tag) const;
    pugi::xml_attribute ReadAttribute(const char* name) const;

    template <class T>
    T Child(const char* tag) const {
        if constexpr (TXMLElementNamespace<T>::URI != nullptr) {
            return T(ReadChildIn(tag, TXMLElementNamespace<T>::URI), document_);
        } else {
            return T(ReadChild(tag), document_);
        }
    }
    // The first child element of that name in the given namespace, whatever this element's; an
    // absent one is created unprefixed after the last child, declaring the namespace when the
    // default one in scope is another (or is the empty handle in a document that does not create
    // on read).
    pugi::xml_node ReadChildIn(const char* tag, const char* namespaceURI) const;
    QString ChildText(const char* tag) const;
    // The same text in UTF-8, as it stands in the document (valid while the document lives).
    std::string_view ChildTextUTF8(const char* tag) const;
    void SetChildText(const char* tag, const QString& value) const {
        TXMLNode(FindOrAddChild(tag), nullptr).SetNodeValue(value);
    }
    QString AttributeText(const char* name) const { return TXMLAttribute(ReadAttribute(name)).Text(); }

private:
    bool CreatesOnRead() const;

    struct ChildEntry {
        std::string_view name;
        std::string_view localName;
        pugi::xml_node node;
    };

    const std::vector<ChildEntry>* Table() const;
    pugi::xml_node FindChild(std::string_view tag) const;
    bool TableCurrent() const;
    void BuildTable() const;
    void NoteAddedChild(pugi::xml_node child) const;

    pugi::xml_node node_;
    IXMLDocument document_;
    mutable std::vector<ChildEntry> children_;
    mutable std::string_view prefix_;  // this element's prefix, kept with the table
    mutable unsigned long long tableGeneration_ = 0;
    mutable unsigned char lookUps_ = 0;
};

// A view over the children of a host element that carry the item tag: with typed items only those
// in the host's namespace, with plain items any of that local name. The view holds no state of its own.
class TXMLNodeCollection : public TXMLNode {
public:
    TXMLNodeCollection(const TXMLNode& host, const char* itemTag, bool typedItems)
        : TXMLNode(host), itemTag_(itemTag), typedItems_(typedItems) {}

    int Count() const;
    TXMLNode Nodes(int index) const { return TXMLNode(Item(index), OwnerDocument()); }
    void Clear() const;
    void Delete(int index) const;
    // Removes the given item; gives its former index, or -1 when it is not an item of this list.
    int Remove(const TXMLNode& item) const;

    bool IsItem(pugi::xml_node node) const;
    pugi::xml_node FirstItem() const;
    pugi::xml_node NextItem(pugi::xml_node item) const;

protected:
    // The item at that index; another index is the list-index error.
    pugi::xml_node Item(int index) const;
    // A new item element at that position of the host's children (all of them count), -1 for last.
    pugi::xml_node AddItem(int index) const;
    // The same, holding the given text as its node value.
    TXMLNode AddTextItem(int index, const QString& text) const;

private:
    const char* itemTag_;
    bool typedItems_;
};

class TXMLDocument : public std::enable_shared_from_this<TXMLDocument> {
    struct Key {};

public:
    explicit TXMLDocument(Key) {}
    static IXMLDocument Create() { return std::make_shared<TXMLDocument>(Key{}); }

    bool Active() const { return active_; }
    // Whether getters add the absent elements and attributes they are asked for (the default). A
    // document only read can turn it off: getters then give the same texts and add nothing.
    bool CreatesOnRead() const { return createsOnRead_; }
    void SetCreatesOnRead(bool creates) { createsOnRead_ = creates; }
    // Activating an empty document gives an empty tree.
    void SetActive(bool active);
    void LoadFromXML(const QString& text);
    // The same from text already in UTF-8, which the document takes over without a copy.
    void LoadFromUTF8(QByteArray text);
    void LoadFromFile(const QString& path);
    QString XML() const;

    TXMLNode DocumentElement();
    void AddDeclaration(const QString& version);

    // Grows whenever elements are added to or removed from the tree through the node layer.
    unsigned long long Generation() const { return generation_; }
    void ElementsChanged() { ++generation_; }

    // Binds the document element of that tag and namespace, creating it in an empty document;
    // another element is not of the class asked for.
    template <class T>
    T GetDocBinding(const char* tag, const QString& namespaceURI) {
        return T(BindDocumentElement(tag, namespaceURI), shared_from_this());
    }

private:
    pugi::xml_node BindDocumentElement(const char* tag, const QString& namespaceURI);
    void Parse(QByteArray bytes, pugi::xml_encoding encoding);

    pugi::xml_document dom_;
    QByteArray buffer_;  // the parsed text, which the tree's names and values point into
    bool active_ = false;
    bool createsOnRead_ = true;
    unsigned long long generation_ = 1;
};

// A new, active, empty document with an XML declaration of that version.
IXMLDocument NewXMLDocument(const QString& version);
// A document loaded from text or from a file, active.
IXMLDocument LoadXMLData(const QString& text);
IXMLDocument LoadXMLDocument(const QString& path);

// The namespaces in scope during a walk over a document in document order: Enter each element before
// its children and Leave it after them. A name then resolves with one look-up whatever its depth, where
// NamespaceURI walks up the ancestors (a cost that grows with the square of the depth over a walk).
class TXMLNamespaceScope {
public:
    void Enter(pugi::xml_node element);
    void Leave(pugi::xml_node element);
    // The namespace of the last element entered and not left, as NamespaceURI gives it.
    QString NamespaceURI(pugi::xml_node element) const;

private:
    // Each prefix (empty for the default) to its declarations on the path, the innermost last.
    std::unordered_map<std::string_view, std::vector<const char*>> declarations_;
};

// For readers that take a group's children in one pass (see XML_VIEW): the element's local name,
// whether a child shares its parent's namespace, and the text of an element whose content must be a
// single text (an empty or null element reads as the empty text; other content is an error).
std::string_view XMLLocalName(const char* name);
bool XMLInNamespaceOf(pugi::xml_node child, pugi::xml_node parent);
// A view walks one parent's children: each name is split once, into what comes before its first
// colon (empty without one) and what comes after, and the parent's prefix is found once. Names are
// short: one plain walk to the end, in place.
inline std::pair<std::string_view, std::string_view> XMLPrefixAndLocalName(const char* name) {
    const char* c = name;
    while (*c != '\0' && *c != ':') {
        ++c;
    }
    if (*c == '\0') {
        return {std::string_view(), std::string_view(name, static_cast<size_t>(c - name))};
    }
    const char* local = c + 1;
    const char* fim = local;
    while (*fim != '\0') {
        ++fim;
    }
    return {std::string_view(name, static_cast<size_t>(c - name)),
            std::string_view(local, static_cast<size_t>(fim - local))};
}
// Whether a handle is empty, decided in place: a handle is one pointer, and the library's own test
// (and its empty handle) is a call into it, which readers would pay on every node.
inline bool XMLIsNull(pugi::xml_node node) {
    return std::bit_cast<pugi::xml_node_struct*>(node) == nullptr;
}
inline bool XMLIsNull(pugi::xml_attribute attribute) {
    return std::bit_cast<pugi::xml_attribute_struct*>(attribute) == nullptr;
}
inline pugi::xml_node XMLNullNode() {
    return std::bit_cast<pugi::xml_node>(static_cast<pugi::xml_node_struct*>(nullptr));
}
// The words of a one-pass view (XML_VIEW_OVER), for every kind of node it walks.
template <class TNode>
TNode XMLNull();
template <>
inline pugi::xml_node XMLNull<pugi::xml_node>() {
    return XMLNullNode();
}
inline pugi::xml_node XMLFirstChild(pugi::xml_node node) {
    return node.first_child();
}
inline pugi::xml_node XMLNextSibling(pugi::xml_node node) {
    return node.next_sibling();
}
inline std::pair<std::string_view, std::string_view> XMLPrefixAndLocalName(pugi::xml_node node) {
    return XMLPrefixAndLocalName(node.name());
}
// Namespace names are the same in any case, for a document's elements as for a read tree's.
bool XMLSameNamespace(std::string_view a, std::string_view b);
bool XMLInNamespaceOfResolved(pugi::xml_node child, std::string_view childPrefix, pugi::xml_node parent,
                              std::string_view parentPrefix);
// A child with its parent's prefix and no attributes, so no declaration of its own, shares its
// parent's namespace: the case of nearly every element, decided in place.
[[gnu::always_inline]] inline bool XMLInNamespaceOf(pugi::xml_node child, std::string_view childPrefix,
                                                    pugi::xml_node parent, std::string_view parentPrefix) {
    if (childPrefix == parentPrefix && XMLIsNull(child.first_attribute())) {
        return true;
    }
    return XMLInNamespaceOfResolved(child, childPrefix, parent, parentPrefix);
}
// A name compared with a tag known at compile time: the length first, then the bytes, in place.
template <std::size_t N>
bool XMLNameEquals(std::string_view name, const char (&tag)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), tag, N - 1) == 0;
}
[[noreturn]] void XMLNotSingleText(std::string_view elementName);
[[noreturn]] void XMLNotSingleText(pugi::xml_node element);
inline std::string_view XMLSingleText(pugi::xml_node element) {
    if (XMLIsNull(element)) {
        return std::string_view("", 0);
    }
    const pugi::xml_node first = element.first_child();
    if (XMLIsNull(first)) {
        return std::string_view("", 0);
    }
    const pugi::xml_node_type type = first.type();
    if ((type != pugi::node_pcdata && type != pugi::node_cdata) || !XMLIsNull(first.next_sibling())) {
        XMLNotSingleText(element);
    }
    return first.value();
}
