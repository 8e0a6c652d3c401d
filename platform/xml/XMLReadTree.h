#pragma once
// A read-only tree of an XML text's elements for readers that only walk it, made by a small strict
// tokenizer of our own or copied from a parsed document. The tokenizer takes a text only when the
// document would read it to the same tree, and leaves anything else to the document: the caller then
// copies the document's tree, so that both roads give a reader the same elements, attributes and texts.
// Every link and name is a plain field, read in place, and each element knows its namespace.

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/xml/XMLDoc.h"

struct TXMLReadAttribute {
    std::string_view name;
    std::string_view value;
    const TXMLReadAttribute* next = nullptr;
};

struct TXMLReadElement {
    // What the element holds besides its element children, as a document keeps it: nothing, one text
    // or character-data node and nothing else, or any other content.
    enum class TContent : unsigned char { Empty, SingleText, Other };

    TXMLReadElement() = default;
    TXMLReadElement(std::string_view elementName, TXMLReadElement* parentElement, unsigned localNameStart)
        : name(elementName), parent(parentElement), localStart(localNameStart) {}

    std::string_view name;
    std::string_view text;                           // the single text, when content is SingleText
    const std::string_view* namespaceURI = nullptr;  // a declaration's value, or a constant
    TXMLReadElement* parent = nullptr;
    const TXMLReadElement* firstChild = nullptr;  // element children only, in document order
    const TXMLReadElement* nextSibling = nullptr;
    const TXMLReadAttribute* firstAttribute = nullptr;
    TXMLReadElement* lastChild = nullptr;  // while the tree is made
    unsigned localStart = 0;               // where the local name begins: after the first colon
    TContent content = TContent::Empty;
    bool declaresOwnPrefix = false;  // carries the declaration of its own prefix

    // Both made in place: localStart is within the name, so there is nothing for substr to check.
    std::string_view LocalName() const { return {name.data() + localStart, name.size() - localStart}; }
    // Before the first colon; empty without one.
    std::string_view Prefix() const { return {name.data(), localStart == 0 ? 0 : localStart - 1u}; }
    std::string_view NamespaceURI() const { return *namespaceURI; }
    // The value of the first attribute of that name, empty when there is none.
    std::string_view Attribute(std::string_view attributeName) const {
        for (const TXMLReadAttribute* a = firstAttribute; a != nullptr; a = a->next) {
            if (a->name == attributeName) {
                return a->value;
            }
        }
        return {};
    }
};

class TXMLReadTree {
public:
    TXMLReadTree() = default;
    TXMLReadTree(const TXMLReadTree&) = delete;
    TXMLReadTree& operator=(const TXMLReadTree&) = delete;

    // Reads a UTF-8 text (a byte-order mark allowed) with the tokenizer. False, with an empty tree,
    // for a text that the tokenizer leaves to the document: anything not well formed, a document
    // type, an entity other than the predefined five, a character reference to no character, text or
    // a second element outside the root, a declaration after the start, a name outside ASCII or a
    // NUL byte.
    bool Parse(QByteArray text);
    // The elements of the document's root, copied; the tree keeps the document.
    void Copy(IXMLDocument document);
    // Lets go of the text or document and of the elements.
    void Clear();

    const TXMLReadElement* Root() const { return root_; }
    // The first element in document order that satisfies the predicate, or null.
    template <class TPredicate>
    const TXMLReadElement* Find(TPredicate predicate) const {
        return elements_.Find(predicate);
    }

private:
    // Blocks of items made in place as they are needed, each twice the last up to a few pages: a text
    // read only up to its first elements costs one small block, and the blocks of a whole invoice are
    // served by the allocator's own lists, where large ones would be fresh pages for every tree. Items
    // are never destroyed one by one, so they hold nothing that needs it.
    template <class T>
    class TArena {
        static_assert(std::is_trivially_destructible_v<T>);

    public:
        template <class... TArgs>
        T* New(TArgs... args) {
            if (next_ == limit_) {
                Grow();
            }
            return new (std::exchange(next_, next_ + sizeof(T))) T(args...);
        }
        template <class TPredicate>
        const T* Find(TPredicate predicate) const {
            for (const TBlock& block : blocks_) {
                const T* items = reinterpret_cast<const T*>(block.memory.get());
                // Every block is full but the last.
                const size_t used = &block == &blocks_.back()
                                        ? static_cast<size_t>(next_ - block.memory.get()) / sizeof(T)
                                        : block.size;
                for (size_t i = 0; i < used; ++i) {
                    if (predicate(items[i])) {
                        return &items[i];
                    }
                }
            }
            return nullptr;
        }
        void Clear() {
            blocks_.clear();
            next_ = limit_ = nullptr;
        }

    private:
        static constexpr size_t FirstBlock = 1024 / sizeof(T);
        static constexpr size_t LastBlock = 8192 / sizeof(T);
        struct TBlock {
            std::unique_ptr<std::byte[]> memory;
            size_t size;
        };
        void Grow() {
            const size_t size = blocks_.empty() ? FirstBlock : std::min(blocks_.back().size * 2, LastBlock);
            blocks_.push_back({std::unique_ptr<std::byte[]>(new std::byte[size * sizeof(T)]), size});
            next_ = blocks_.back().memory.get();
            limit_ = next_ + size * sizeof(T);
        }
        std::vector<TBlock> blocks_;
        std::byte* next_ = nullptr;  // the next item's place in the last block, up to its limit
        std::byte* limit_ = nullptr;
    };

    TXMLReadElement* NewElement(TXMLReadElement* parent, std::string_view name, unsigned localStart);
    // The element's namespace, from its attributes and its ancestors'.
    static void Resolve(TXMLReadElement& element);
    static void AddText(TXMLReadElement& element, std::string_view text);
    char* Storage(size_t size);
    bool Starts(const char* p, std::string_view text) const {
        return static_cast<size_t>(end_ - p) >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
    }

    // The tokenizer's steps: each gives the position after what it read, or null for a text it
    // leaves to the document.
    const char* XmlDeclaration(const char* p);
    const char* Misc(const char* p);
    const char* Instruction(const char* p);
    // Elements' steps take the text's end as end.
    const char* Elements(const char* p);
    const char* StartTag(const char* p, TXMLReadElement*& open, const char* end);
    const char* EndTag(const char* p, TXMLReadElement*& open, const char* end);
    const char* Attributes(const char* p, TXMLReadElement& element);
    // The text from begin; p is its first byte after its leading blanks, not a '<'.
    const char* Text(const char* begin, const char* p, TXMLReadElement& open, const char* end);
    const char* CharacterData(const char* p, TXMLReadElement& open);
    // A value with its references and line ends decoded (and, in an attribute, its blanks made
    // spaces), in the tree's storage; false for a reference the tokenizer leaves to the document.
    bool Decode(const char* begin, const char* end, bool attribute, std::string_view& value);

    QByteArray text_;
    IXMLDocument document_;
    TArena<TXMLReadElement> elements_;
    TArena<TXMLReadAttribute> attributes_;
    std::vector<std::unique_ptr<char[]>> decoded_;
    const char* end_ = nullptr;
    TXMLReadElement* root_ = nullptr;
};

// The tree's one-pass views (XML_VIEW_OVER) and helpers, in the words of the document's.
inline bool XMLIsNull(const TXMLReadElement* element) {
    return element == nullptr;
}
template <>
inline const TXMLReadElement* XMLNull<const TXMLReadElement*>() {
    return nullptr;
}
inline const TXMLReadElement* XMLFirstChild(const TXMLReadElement* element) {
    return element->firstChild;
}
inline const TXMLReadElement* XMLNextSibling(const TXMLReadElement* element) {
    return element->nextSibling;
}
inline std::pair<std::string_view, std::string_view> XMLPrefixAndLocalName(const TXMLReadElement* element) {
    return {element->Prefix(), element->LocalName()};
}
// A child with its parent's prefix that declares no namespace for it shares its parent's namespace.
[[gnu::always_inline]] inline bool XMLInNamespaceOf(const TXMLReadElement* child,
                                                    std::string_view childPrefix,
                                                    const TXMLReadElement* parent,
                                                    std::string_view parentPrefix) {
    // Nearly every prefix is empty: the lengths are compared in place before any byte.
    if (childPrefix.size() == parentPrefix.size() && !child->declaresOwnPrefix &&
        (childPrefix.empty() || childPrefix == parentPrefix)) {
        return true;
    }
    return XMLSameNamespace(*child->namespaceURI, *parent->namespaceURI);
}
[[noreturn]] void XMLNotSingleText(const TXMLReadElement* element);
// In place: a reader asks for a text of nearly every element it reads.
[[gnu::always_inline]] inline std::string_view XMLSingleText(const TXMLReadElement* element) {
    if (element == nullptr || element->content == TXMLReadElement::TContent::Empty) {
        return std::string_view("", 0);
    }
    if (element->content != TXMLReadElement::TContent::SingleText) {
        XMLNotSingleText(element);
    }
    return element->text;
}

// The item after one that a view found of a repeated child: the next of the parent's children with
// the item's local name in the parent's namespace, as the lists take their items; null after the last.
inline const TXMLReadElement* XMLNextItem(const TXMLReadElement* item) {
    const TXMLReadElement* parent = item->parent;
    const std::string_view local = item->LocalName();
    for (const TXMLReadElement* node = item->nextSibling; node != nullptr; node = node->nextSibling) {
        if (node->LocalName() == local && XMLInNamespaceOf(node, node->Prefix(), parent, parent->Prefix())) {
            return node;
        }
    }
    return nullptr;
}

// The items of a repeated child from the first one that a view found, in document order, for a
// range-for.
class TXMLViewItems {
public:
    explicit TXMLViewItems(const TXMLReadElement* first) : first_(first) {}

    class iterator {
    public:
        explicit iterator(const TXMLReadElement* node) : node_(node) {}
        const TXMLReadElement* operator*() const { return node_; }
        iterator& operator++() {
            node_ = XMLNextItem(node_);
            return *this;
        }
        // Only ever compared with the end, which is null.
        bool operator!=(const iterator&) const { return node_ != nullptr; }

    private:
        const TXMLReadElement* node_;
    };
    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(nullptr); }

private:
    const TXMLReadElement* first_;
};
