#pragma once
// The family pattern of every XML data binding: each element type is a light node handle whose
// accessors are generated from a one-line-per-child description, and each repeated child is a list
// view over the parent's children.
//
// Description of an element class: a function-like macro taking four accessor kinds, listing the
// attributes and children in schema order:
//
//   #define NFE400_Det(A, T, C, L) A(nItem) C(prod, TXMLProd) C(imposto, TXMLImposto) T(infAdProd)
//   XML_ELEMENT(TXMLDet, IXMLDet, NFE400_Det)
//
//   A(tag)          attribute: QString Get_tag() const; void Set_tag(const QString&) const
//   T(tag)          text child: QString Get_tag() const; void Set_tag(const QString&) const;
//                   std::string_view GetUTF8_tag() const, the same text in UTF-8 for readers that
//                   convert it to a number without making a QString first
//   C(tag, class)   single complex child: class Get_tag() const
//   L(tag, list)    repeated child (complex or text): list Get_tag() const, a view over its items
//
// Accessor names are Get_ and Set_ followed by the exact tag (Get_nNF, Set_vTroco, Get_emit): the
// tag itself cannot serve as a name, since some tags are macros of the platform (emit).
//
// The getters come first in schema order, then the setters in the same order. Getters create an
// absent attribute or element (empty, appended last) and read it; setters create it and write the
// text unchanged. XML_ELEMENT needs the child classes complete, so descriptions are expanded with
// the children first; the descriptions themselves stay in schema order.

#include "platform/xml/XMLDoc.h"

// A list of typed items: the children of the host with the item tag in the host's namespace.
template <class T>
class TXMLNodeList : public TXMLNodeCollection {
public:
    TXMLNodeList(const TXMLNode& host, const char* itemTag) : TXMLNodeCollection(host, itemTag, true) {}

    // A new item after the host's last child.
    T Add() const { return T(AddItem(-1), OwnerDocument()); }
    // A new item at that position of the host's children (all of them count, not only the items).
    T Insert(int index) const { return T(AddItem(index), OwnerDocument()); }
    T Items(int index) const { return T(Item(index), OwnerDocument()); }

    // Walks the items in document order without counting them again for every index.
    class iterator {
    public:
        iterator(const TXMLNodeList* list, pugi::xml_node node) : list_(list), node_(node) {}
        T operator*() const { return T(node_, list_->OwnerDocument()); }
        iterator& operator++() {
            node_ = list_->NextItem(node_);
            return *this;
        }
        bool operator!=(const iterator& other) const { return node_ != other.node_; }

    private:
        const TXMLNodeList* list_;
        pugi::xml_node node_;
    };
    iterator begin() const { return iterator(this, FirstItem()); }
    iterator end() const { return iterator(this, pugi::xml_node()); }
};

// A list of repeated text children, dealt with as texts; the items are plain nodes.
class TXMLTextList : public TXMLNodeCollection {
public:
    TXMLTextList(const TXMLNode& host, const char* itemTag) : TXMLNodeCollection(host, itemTag, false) {}

    TXMLNode Add(const QString& text) const { return AddTextItem(-1, text); }
    TXMLNode Insert(int index, const QString& text) const { return AddTextItem(index, text); }
    // The item's node value as text: an item with empty text holds a null value and fails.
    QString Items(int index) const { return Nodes(index).NodeValueAsText(); }
};

#define XML_GET_ATTR(tag)           \
    QString Get_##tag() const {     \
        return AttributeText(#tag); \
    }
#define XML_GET_TEXT(tag)                    \
    QString Get_##tag() const {              \
        return ChildText(#tag);              \
    }                                        \
    std::string_view GetUTF8_##tag() const { \
        return ChildTextUTF8(#tag);          \
    }
#define XML_GET_CHILD(tag, cls)  \
    cls Get_##tag() const {      \
        return Child<cls>(#tag); \
    }
#define XML_GET_LIST(tag, list)   \
    list Get_##tag() const {      \
        return list(*this, #tag); \
    }
#define XML_SET_ATTR(tag)                        \
    void Set_##tag(const QString& value) const { \
        SetAttribute(#tag, value);               \
    }
#define XML_SET_TEXT(tag)                        \
    void Set_##tag(const QString& value) const { \
        SetChildText(#tag, value);               \
    }
#define XML_NO_SETTER(...)

// An element class with its interface name, from its description.
#define XML_ELEMENT(cls, intf, DESCRIPTION)                                   \
    class cls : public TXMLNode {                                             \
    public:                                                                   \
        using TXMLNode::TXMLNode;                                             \
        DESCRIPTION(XML_GET_ATTR, XML_GET_TEXT, XML_GET_CHILD, XML_GET_LIST)  \
        DESCRIPTION(XML_SET_ATTR, XML_SET_TEXT, XML_NO_SETTER, XML_NO_SETTER) \
    };                                                                        \
    using intf = cls;

// The list class of a repeated complex child, with its interface name.
#define XML_LIST(list, intf, item)              \
    class list : public TXMLNodeList<item> {    \
    public:                                     \
        using TXMLNodeList<item>::TXMLNodeList; \
    };                                          \
    using intf = list;

// An element that is itself the list of its typed items and has no other child, with its interface
// name: the item by index first (named after the item tag), then add and insert.
#define XML_COLLECTION_ELEMENT(cls, intf, itemTag, item)                                   \
    class cls : public TXMLNodeCollection {                                                \
    public:                                                                                \
        cls(pugi::xml_node node, IXMLDocument document)                                    \
            : TXMLNodeCollection(TXMLNode(node, std::move(document)), #itemTag, true) {}   \
        item Get_##itemTag(int index) const { return item(Item(index), OwnerDocument()); } \
        item Add() const { return item(AddItem(-1), OwnerDocument()); }                    \
        item Insert(int index) const { return item(AddItem(index), OwnerDocument()); }     \
    };                                                                                     \
    using intf = cls;

// An element that carries attributes (a description of A only) and is the list of its text items,
// with its interface name: the attribute getters, the item text by index, the attribute setters,
// then add and insert, which take the item's text and give the new item as a plain node.
#define XML_TEXT_COLLECTION_ELEMENT(cls, intf, itemTag, DESCRIPTION)                               \
    class cls : public TXMLNodeCollection {                                                        \
    public:                                                                                        \
        cls(pugi::xml_node node, IXMLDocument document)                                            \
            : TXMLNodeCollection(TXMLNode(node, std::move(document)), #itemTag, false) {}          \
        DESCRIPTION(XML_GET_ATTR, XML_NO_SETTER, XML_NO_SETTER, XML_NO_SETTER)                     \
        QString Get_##itemTag(int index) const { return Nodes(index).Text(); }                     \
        DESCRIPTION(XML_SET_ATTR, XML_NO_SETTER, XML_NO_SETTER, XML_NO_SETTER)                     \
        TXMLNode Add(const QString& text) const { return AddTextItem(-1, text); }                  \
        TXMLNode Insert(int index, const QString& text) const { return AddTextItem(index, text); } \
    };                                                                                             \
    using intf = cls;

// The namespace of the XML-signature elements, which keep it inside any document.
inline constexpr const char* XMLSignatureNamespace = "http://www.w3.org/2000/09/xmldsig#";

// Elements of that class are looked up and created in that namespace under any parent, not in the
// parent's. At global scope, after the class.
#define XML_ELEMENT_NAMESPACE(cls, uri)         \
    template <>                                 \
    struct TXMLElementNamespace<cls> {          \
        static constexpr const char* URI = uri; \
    };

// The list class of a repeated text child, with its interface name.
#define XML_TEXT_LIST(list, intf)         \
    class list : public TXMLTextList {    \
    public:                               \
        using TXMLTextList::TXMLTextList; \
    };                                    \
    using intf = list;

// A group's children found in one pass over them, dispatched by tag, from the same description as
// the group's class: one member per text or complex child (the first of a repeated one), the null
// node when absent. For readers; it neither creates nor changes anything. Only elements have names
// among the children a parsed document keeps (texts and CDATA have none; comments and processing
// instructions are not kept), so the name alone tells an element. XML_VIEW walks a document's nodes;
// XML_VIEW_OVER any other kind of node that has the same words (XMLIsNull, XMLFirstChild, ...), such
// as a read tree's elements.
#define XML_VIEW_NONE(tag)
#define XML_VIEW_MEMBER(tag, ...) TNode tag = XMLNull<TNode>();
#define XML_VIEW_MATCH(tag, ...)                                                   \
    if (XMLNameEquals(local, #tag)) {                                              \
        if (XMLIsNull(tag) && XMLInNamespaceOf(child, prefix, host, hostPrefix)) { \
            tag = child;                                                           \
        }                                                                          \
        continue;                                                                  \
    }
#define XML_VIEW_OVER(view, NODE, DESCRIPTION)                                                          \
    struct view {                                                                                       \
        using TNode = NODE;                                                                             \
        DESCRIPTION(XML_VIEW_NONE, XML_VIEW_MEMBER, XML_VIEW_MEMBER, XML_VIEW_MEMBER)                   \
        explicit view(TNode host) {                                                                     \
            if (XMLIsNull(host)) {                                                                      \
                return;                                                                                 \
            }                                                                                           \
            const std::string_view hostPrefix = XMLPrefixAndLocalName(host).first;                      \
            for (TNode child = XMLFirstChild(host); !XMLIsNull(child); child = XMLNextSibling(child)) { \
                const auto [prefix, local] = XMLPrefixAndLocalName(child);                              \
                DESCRIPTION(XML_VIEW_NONE, XML_VIEW_MATCH, XML_VIEW_MATCH, XML_VIEW_MATCH)              \
            }                                                                                           \
        }                                                                                               \
    };
#define XML_VIEW(view, DESCRIPTION) XML_VIEW_OVER(view, pugi::xml_node, DESCRIPTION)
