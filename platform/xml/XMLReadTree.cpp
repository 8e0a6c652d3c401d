#include "platform/xml/XMLReadTree.h"

#include <array>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view XmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view NoNamespace;

// The tokenizer's classes of bytes: the blanks of XML, the ASCII name characters, and what ends or
// needs decoding in a text (a NUL, which the document would take for the end, is left to it).
// A local name's characters are the name characters but the colon.
enum : unsigned char { Blank = 1, NameStart = 2, NameChar = 4, TextSpecial = 8, LocalNameChar = 16 };

constexpr std::array<unsigned char, 256> Classes = [] {
    std::array<unsigned char, 256> classes{};
    for (const unsigned char c : {' ', '\t', '\r', '\n'}) {
        classes[c] |= Blank;
    }
    for (unsigned c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':') {
            classes[c] |= NameStart | NameChar;
        }
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
            classes[c] |= NameChar;
        }
        if ((classes[c] & NameChar) != 0 && c != ':') {
            classes[c] |= LocalNameChar;
        }
    }
    for (const unsigned char c : {'<', '&', '\r', '\0'}) {
        classes[c] |= TextSpecial;
    }
    return classes;
}();

bool Is(char c, unsigned char kind) {
    return (Classes[static_cast<unsigned char>(c)] & kind) != 0;
}

// Sixteen bytes at a time, in the compiler's portable vectors (SSE2 on x86-64): a comparison makes
// each byte all ones or zero, exactly, so any byte may follow a match.
using TBytes = unsigned char __attribute__((vector_size(16)));

constexpr std::ptrdiff_t BlockSize = sizeof(TBytes);

TBytes Block(const char* p) {
    TBytes block;
    std::memcpy(&block, p, sizeof block);
    return block;
}

TBytes Marks(TBytes block, unsigned char c) {
    return reinterpret_cast<TBytes>(block == c);
}

// The position of the first marked byte in the block, BlockSize when none is. SSE2 gathers a bit of
// every byte in one instruction; the bit above them stands for the block's end.
std::ptrdiff_t FirstMark(TBytes marks) {
#if defined(__SSE2__)
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(marks)));
#else
    unsigned bits = 0;
    for (std::ptrdiff_t i = 0; i < BlockSize; ++i) {
        bits |= (marks[i] & 1u) << i;
    }
#endif
    return std::countr_zero(bits | (1u << BlockSize));
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && Is(*p, Blank)) {
        ++p;
    }
    return p;
}

// Blanks from a blank on, as an indentation has them: a line end, then spaces taken a word at a time.
[[gnu::noinline]] const char* SkipIndentation(const char* p, const char* end) {
    if (*p == '\n') {
        ++p;
    }
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t other = word ^ 0x2020202020202020ULL;
        if (other != 0) {
            p += std::countr_zero(other) / 8;
            return Is(*p, Blank) ? SkipBlanks(p, end) : p;
        }
        p += 8;
    }
    return SkipBlanks(p, end);
}

// The same in place for the commonest indentation, a line end and fewer than eight spaces.
[[gnu::always_inline]] inline const char* SkipIndentationInPlace(const char* p, const char* end) {
    if (*p == '\n' && end - p > 8) {
        std::uint64_t word;
        std::memcpy(&word, p + 1, 8);
        const std::uint64_t other = word ^ 0x2020202020202020ULL;
        if (other != 0) {
            const char* q = p + 1 + std::countr_zero(other) / 8;
            if (!Is(*q, Blank)) {
                return q;
            }
        }
    }
    return SkipIndentation(p, end);
}

const char* SkipName(const char* p, const char* end) {
    while (p < end && Is(*p, NameChar)) {
        ++p;
    }
    return p;
}

// A name from its first character: its end, and where its local part begins, after its first colon
// (0 without one). The text's last byte is no name character (Parse makes sure of it), so the walk
// stops inside the text without looking for its end.
[[gnu::always_inline]] inline const char* SkipQualifiedName(const char* name, unsigned& localStart) {
    const char* p = name;
    // Two bytes a turn: a name is most often a few letters long.
    while (Is(p[0], LocalNameChar) && Is(p[1], LocalNameChar)) {
        p += 2;
    }
    p += Is(*p, LocalNameChar) ? 1 : 0;
    localStart = 0;
    if (*p == ':') {
        localStart = static_cast<unsigned>(p + 1 - name);
        for (++p; Is(*p, NameChar); ++p) {
        }
    }
    return p;
}

// The first byte of text that ends it or needs decoding ('<', '&', CR, NUL), or end.
const char* SkipPlain(const char* p, const char* end) {
    for (; end - p >= BlockSize; p += BlockSize) {
        const TBytes block = Block(p);
        const TBytes marks = Marks(block, '<') | Marks(block, '&') | Marks(block, '\r') | Marks(block, 0);
        if (const std::ptrdiff_t i = FirstMark(marks); i < BlockSize) {
            return p + i;
        }
    }
    while (p < end && !Is(*p, TextSpecial)) {
        ++p;
    }
    return p;
}

// The same in an attribute's value: up to its quote, or to what it may not hold or must decode.
const char* SkipPlainValue(const char* p, const char* end, char quote) {
    for (; end - p >= BlockSize; p += BlockSize) {
        const TBytes block = Block(p);
        const TBytes marks = Marks(block, static_cast<unsigned char>(quote)) | Marks(block, '<') |
                             Marks(block, '&') | Marks(block, '\r') | Marks(block, '\n') |
                             Marks(block, '\t') | Marks(block, 0);
        if (const std::ptrdiff_t i = FirstMark(marks); i < BlockSize) {
            return p + i;
        }
    }
    while (p < end && *p != quote && *p != '<' && *p != '&' && *p != '\r' && *p != '\n' && *p != '\t' &&
           *p != '\0') {
        ++p;
    }
    return p;
}

// Where the text first appears from p on, or null.
const char* Search(const char* p, const char* end, std::string_view text) {
    const std::string_view rest(p, static_cast<size_t>(end - p));
    const size_t found = rest.find(text);
    return found == std::string_view::npos ? nullptr : p + found;
}

// The attribute that declares the namespace of the prefix ("" for the default one), if any.
const TXMLReadAttribute* Declaration(const TXMLReadElement& element, std::string_view prefix) {
    for (const TXMLReadAttribute* a = element.firstAttribute; a != nullptr; a = a->next) {
        if (prefix.empty() ? a->name == "xmlns"
                           : a->name.size() == prefix.size() + 6 && a->name.starts_with("xmlns:") &&
                                 a->name.substr(6) == prefix) {
            return a;
        }
    }
    return nullptr;
}

// A character as UTF-8; the caller has made sure it is one.
char* WriteUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(c | ' ');
    if (hex && lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

// A character reference from its "&#" on: the position after its ';' and the character, or null for
// one the tokenizer leaves to the document (no digits, no ';', or no character: NUL, a surrogate,
// beyond Unicode).
const char* CharacterReference(const char* p, const char* end, char32_t& c) {
    const bool hex = end - p > 2 && p[2] == 'x';
    p += hex ? 3 : 2;
    const char* digits = p;
    c = 0;
    for (int digit; p < end && (digit = DigitValue(*p, hex)) >= 0; ++p) {
        c = c * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (c > 0x10FFFF) {
            return nullptr;
        }
    }
    if (p == digits || p >= end || *p != ';' || c == 0 || (c >= 0xD800 && c <= 0xDFFF)) {
        return nullptr;
    }
    return p + 1;
}

}  // namespace

void XMLNotSingleText(const TXMLReadElement* element) {
    XMLNotSingleText(element->name);
}

void TXMLReadTree::Clear() {
    text_.clear();
    document_.reset();
    elements_.Clear();
    attributes_.Clear();
    decoded_.clear();
    end_ = nullptr;
    root_ = nullptr;
}

char* TXMLReadTree::Storage(size_t size) {
    decoded_.push_back(std::make_unique_for_overwrite<char[]>(size == 0 ? 1 : size));
    return decoded_.back().get();
}

[[gnu::always_inline]] inline TXMLReadElement* TXMLReadTree::NewElement(TXMLReadElement* parent,
                                                                        std::string_view name,
                                                                        unsigned localStart) {
    TXMLReadElement* element = elements_.New(name, parent, localStart);
    if (parent == nullptr) {
        root_ = element;
        return element;
    }
    parent->content = TXMLReadElement::TContent::Other;
    if (parent->lastChild == nullptr) {
        parent->firstChild = element;
    } else {
        parent->lastChild->nextSibling = element;
    }
    parent->lastChild = element;
    return element;
}

// As the document resolves it: the xml prefix has its own namespace; any other prefix, the nearest
// declaration of it on the element or its ancestors, or none. An element with its parent's prefix
// and no declaration of its own takes its parent's without a walk.
void TXMLReadTree::Resolve(TXMLReadElement& element) {
    const std::string_view prefix = element.Prefix();
    if (element.firstAttribute == nullptr && element.parent != nullptr &&
        element.parent->Prefix() == prefix) {
        element.namespaceURI = element.parent->namespaceURI;
        return;
    }
    const TXMLReadAttribute* own = Declaration(element, prefix);
    element.declaresOwnPrefix = own != nullptr;
    element.namespaceURI = &NoNamespace;
    if (prefix == "xml") {
        element.namespaceURI = &XmlNamespace;
    } else if (own != nullptr) {
        element.namespaceURI = &own->value;
    } else if (element.parent != nullptr && element.parent->Prefix() == prefix) {
        element.namespaceURI = element.parent->namespaceURI;
    } else {
        for (const TXMLReadElement* e = element.parent; e != nullptr; e = e->parent) {
            if (const TXMLReadAttribute* declaration = Declaration(*e, prefix)) {
                element.namespaceURI = &declaration->value;
                break;
            }
        }
    }
}

// Each text or character data that a document keeps is a child node: an element whose first child it
// is holds a single text; a second one makes other content.
[[gnu::always_inline]] inline void TXMLReadTree::AddText(TXMLReadElement& element, std::string_view text) {
    if (element.content == TXMLReadElement::TContent::Empty) {
        element.content = TXMLReadElement::TContent::SingleText;
        element.text = text;
    } else {
        element.content = TXMLReadElement::TContent::Other;
    }
}

bool TXMLReadTree::Parse(QByteArray text) {
    Clear();
    text_ = std::move(text);
    const char* p = text_.constData();
    end_ = p + text_.size();
    // A well-formed text ends in markup or blanks; with no name character last, the walks of names
    // need not look for the end.
    if (p == end_ || Is(end_[-1], NameChar)) {
        Clear();
        return false;
    }
    if (Starts(p, "\xEF\xBB\xBF")) {
        p += 3;
    }
    p = XmlDeclaration(p);
    if (p != nullptr) {
        p = Misc(p);
    }
    if (p != nullptr && p < end_ && *p == '<') {
        p = Elements(p);
    } else {
        p = nullptr;
    }
    if (p != nullptr) {
        p = Misc(p);
    }
    if (p != end_) {
        Clear();
        return false;
    }
    return true;
}

// The declaration, only at the very start; its attributes end where its first "?>" is, as the
// document reads them, and are not kept.
const char* TXMLReadTree::XmlDeclaration(const char* p) {
    if (!Starts(p, "<?xml") || end_ - p < 6 || !(Is(p[5], Blank) || p[5] == '?')) {
        return p;
    }
    const char* close = Search(p + 5, end_, "?>");
    if (close == nullptr) {
        return nullptr;
    }
    TXMLReadElement declaration;
    return Attributes(p + 5, declaration) == close ? close + 2 : nullptr;
}

// Blanks, comments and processing instructions outside the root.
const char* TXMLReadTree::Misc(const char* p) {
    for (;;) {
        p = SkipBlanks(p, end_);
        if (Starts(p, "<!--")) {
            const char* close = Search(p + 4, end_, "-->");
            if (close == nullptr) {
                return nullptr;
            }
            p = close + 3;
        } else if (Starts(p, "<?")) {
            p = Instruction(p);
            if (p == nullptr) {
                return nullptr;
            }
        } else {
            return p;
        }
    }
}

// A processing instruction, skipped: a name, then "?>" or blanks and anything up to "?>". One named
// xml in any case would be a declaration, which only the start may hold.
const char* TXMLReadTree::Instruction(const char* p) {
    const char* name = p + 2;
    if (name >= end_ || !Is(*name, NameStart)) {
        return nullptr;
    }
    const char* afterName = SkipName(name, end_);
    if (afterName - name == 3 && (name[0] | ' ') == 'x' && (name[1] | ' ') == 'm' && (name[2] | ' ') == 'l') {
        return nullptr;
    }
    if (Starts(afterName, "?>")) {
        return afterName + 2;
    }
    if (afterName >= end_ || !Is(*afterName, Blank)) {
        return nullptr;
    }
    const char* close = Search(afterName, end_, "?>");
    return close == nullptr ? nullptr : close + 2;
}

// The root and everything in it. An indentation is most often followed by a tag, and a text by its
// element's end tag, each taken in the same turn. The text's end is held apart from the tree's field,
// which every element's links and names written in between would oblige the compiler to read again.
const char* TXMLReadTree::Elements(const char* p) {
    const char* const end = end_;
    TXMLReadElement* open = nullptr;
    p = StartTag(p, open, end);
    while (p != nullptr && open != nullptr) {
        if (p >= end) {
            return nullptr;
        }
        if (*p != '<') {
            // Indentation between tags is the commonest text of all, and is not kept.
            const char* q = Is(*p, Blank) ? SkipIndentationInPlace(p, end) : p;
            if (q >= end || *q != '<') {
                // A text ends only at a '<', most often its element's end tag.
                p = Text(p, q, *open, end);
                if (p != nullptr && end - p >= 2 && p[1] == '/') {
                    p = EndTag(p, open, end);
                }
                continue;
            }
            p = q;
        }
        if (end - p < 2) {
            return nullptr;
        }
        if (p[1] == '/') {
            p = EndTag(p, open, end);
        } else if (Is(p[1], NameStart)) {
            p = StartTag(p, open, end);
        } else if (p[1] == '?') {
            p = Instruction(p);
        } else if (Starts(p, "<!--")) {
            const char* close = Search(p + 4, end, "-->");
            p = close == nullptr ? nullptr : close + 3;
        } else if (Starts(p, "<![CDATA[")) {
            p = CharacterData(p, *open);
        } else {
            return nullptr;
        }
    }
    return p;
}

[[gnu::always_inline]] inline const char* TXMLReadTree::StartTag(const char* p, TXMLReadElement*& open,
                                                                 const char* end) {
    const char* name = p + 1;
    if (name >= end || !Is(*name, NameStart)) {
        return nullptr;
    }
    unsigned localStart;
    p = SkipQualifiedName(name, localStart);
    TXMLReadElement* element =
        NewElement(open, std::string_view(name, static_cast<size_t>(p - name)), localStart);
    if (p < end && Is(*p, Blank)) {
        p = Attributes(p, *element);
    }
    if (p == nullptr || p >= end) {
        return nullptr;
    }
    if (element->firstAttribute == nullptr && open != nullptr && open->localStart == element->localStart &&
        (element->localStart == 0 ||
         std::memcmp(open->name.data(), element->name.data(), element->localStart) == 0)) {
        element->namespaceURI = open->namespaceURI;  // the common case of Resolve, in place
    } else {
        Resolve(*element);
    }
    if (*p == '>') {
        open = element;
        return p + 1;
    }
    if (Starts(p, "/>")) {
        return p + 2;
    }
    return nullptr;
}

// The open element's end: its very name, blanks, '>'. After a start tag with nothing between its
// name and its '>', a short name and its '>' are compared with the end tag in one block: the start
// tag lies before p, and p sixteen bytes or more before the text's end.
[[gnu::always_inline]] inline const char* TXMLReadTree::EndTag(const char* p, TXMLReadElement*& open,
                                                               const char* end) {
    p += 2;
    const std::string_view name = open->name;
    if (name.size() < BlockSize && end - p >= BlockSize && name.data()[name.size()] == '>') {
        const TBytes differ = ~reinterpret_cast<TBytes>(Block(p) == Block(name.data()));
        if (FirstMark(differ) > static_cast<std::ptrdiff_t>(name.size())) {
            open = open->parent;
            return p + name.size() + 1;
        }
    }
    if (static_cast<size_t>(end - p) < name.size() + 1) {
        return nullptr;
    }
    if (std::memcmp(p, name.data(), name.size()) != 0) {
        return nullptr;
    }
    p += name.size();
    if (p < end && Is(*p, NameChar)) {
        return nullptr;
    }
    p = SkipBlanks(p, end);
    if (p >= end || *p != '>') {
        return nullptr;
    }
    open = open->parent;
    return p + 1;
}

// Attributes, each after blanks: a name, '=' between optional blanks, a value in either quote. Gives
// the position of what follows them.
const char* TXMLReadTree::Attributes(const char* p, TXMLReadElement& element) {
    TXMLReadAttribute* last = nullptr;
    for (;;) {
        if (p >= end_ || !Is(*p, Blank)) {
            return p;
        }
        p = SkipBlanks(p, end_);
        if (p >= end_ || !Is(*p, NameStart)) {
            return p;
        }
        const char* name = p;
        p = SkipName(p + 1, end_);
        const std::string_view attributeName(name, static_cast<size_t>(p - name));
        p = SkipBlanks(p, end_);
        if (p >= end_ || *p != '=') {
            return nullptr;
        }
        p = SkipBlanks(p + 1, end_);
        if (p >= end_ || (*p != '"' && *p != '\'')) {
            return nullptr;
        }
        const char quote = *p++;
        const char* value = p;
        bool plain = true;
        for (p = SkipPlainValue(p, end_, quote); p < end_ && *p != quote;
             p = SkipPlainValue(p + 1, end_, quote)) {
            if (*p == '<' || *p == '\0') {
                return nullptr;
            }
            plain = false;
        }
        if (p >= end_) {
            return nullptr;
        }
        TXMLReadAttribute* attribute = attributes_.New();
        attribute->name = attributeName;
        if (plain) {
            attribute->value = std::string_view(value, static_cast<size_t>(p - value));
        } else if (!Decode(value, p, true, attribute->value)) {
            return nullptr;
        }
        ++p;
        if (last == nullptr) {
            element.firstAttribute = attribute;
        } else {
            last->next = attribute;
        }
        last = attribute;
    }
}

// Text up to the next markup; text of blanks only is not kept. Most texts are a value or an item's
// note of a few lines, searched a block at a time for all that ends them or needs decoding at once; a
// long one (a signature, a certificate) is searched by the C library, one pass for each.
[[gnu::always_inline]] inline const char* TXMLReadTree::Text(const char* begin, const char* p,
                                                             TXMLReadElement& open, const char* end) {
    constexpr std::ptrdiff_t ShortText = 256;
    const char* shortEnd = end - p > ShortText ? p + ShortText : end;
    p = SkipPlain(p, shortEnd);
    bool plain = true;
    if (p == shortEnd) {
        const char* close = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (close == nullptr) {
            return nullptr;
        }
        const size_t size = static_cast<size_t>(close - begin);
        plain = std::memchr(begin, '&', size) == nullptr && std::memchr(begin, '\r', size) == nullptr;
        if (std::memchr(begin, '\0', size) != nullptr) {
            return nullptr;
        }
        p = close;
    } else if (*p != '<') {
        plain = false;
        for (; p < end && *p != '<'; ++p) {
            if (*p == '\0') {
                return nullptr;
            }
        }
        if (p >= end) {
            return nullptr;
        }
    }
    std::string_view text(begin, static_cast<size_t>(p - begin));
    if (!plain && !Decode(begin, p, false, text)) {
        return nullptr;
    }
    AddText(open, text);
    return p;
}

// Character data is kept as it stands but for its line ends.
const char* TXMLReadTree::CharacterData(const char* p, TXMLReadElement& open) {
    const char* begin = p + 9;
    const char* close = Search(begin, end_, "]]>");
    if (close == nullptr) {
        return nullptr;
    }
    std::string_view text(begin, static_cast<size_t>(close - begin));
    if (text.find('\0') != std::string_view::npos) {
        return nullptr;
    }
    if (text.find('\r') != std::string_view::npos) {
        char* out = Storage(text.size());
        char* o = out;
        for (const char* q = begin; q < close; ++q) {
            if (*q == '\r') {
                *o++ = '\n';
                if (q + 1 < close && q[1] == '\n') {
                    ++q;
                }
            } else {
                *o++ = *q;
            }
        }
        text = std::string_view(out, static_cast<size_t>(o - out));
    }
    AddText(open, text);
    return close + 3;
}

// A decoded value is never longer than its source: each reference is longer than its character's
// UTF-8, and a line end of two bytes becomes one.
bool TXMLReadTree::Decode(const char* begin, const char* end, bool attribute, std::string_view& value) {
    char* out = Storage(static_cast<size_t>(end - begin));
    char* o = out;
    for (const char* p = begin; p < end;) {
        const char c = *p;
        if (c == '&') {
            const std::string_view rest(p, static_cast<size_t>(end - p));
            if (rest.starts_with("&lt;")) {
                *o++ = '<';
                p += 4;
            } else if (rest.starts_with("&gt;")) {
                *o++ = '>';
                p += 4;
            } else if (rest.starts_with("&amp;")) {
                *o++ = '&';
                p += 5;
            } else if (rest.starts_with("&quot;")) {
                *o++ = '"';
                p += 6;
            } else if (rest.starts_with("&apos;")) {
                *o++ = '\'';
                p += 6;
            } else if (rest.starts_with("&#")) {
                char32_t character = 0;
                p = CharacterReference(p, end, character);
                if (p == nullptr) {
                    return false;
                }
                o = WriteUtf8(o, character);
            } else {
                return false;
            }
        } else if (c == '\r') {
            *o++ = attribute ? ' ' : '\n';
            ++p;
            if (p < end && *p == '\n') {
                ++p;
            }
        } else {
            *o++ = attribute && (c == '\n' || c == '\t') ? ' ' : c;
            ++p;
        }
    }
    value = std::string_view(out, static_cast<size_t>(o - out));
    return true;
}

namespace {

pugi::xml_node FirstElement(pugi::xml_node node) {
    while (!XMLIsNull(node) && node.type() != pugi::node_element) {
        node = node.next_sibling();
    }
    return node;
}

}  // namespace

// The document's root and its elements in document order, without recursion: a document may nest
// deeper than a stack would go.
void TXMLReadTree::Copy(IXMLDocument document) {
    Clear();
    document_ = std::move(document);
    const pugi::xml_node root = document_->DocumentElement().DOMNode();
    if (XMLIsNull(root)) {
        return;
    }
    const auto copy = [this](pugi::xml_node node, TXMLReadElement* parent) {
        const std::string_view name = node.name();
        const size_t colon = name.find(':');
        TXMLReadElement* element =
            NewElement(parent, name, colon == std::string_view::npos ? 0 : static_cast<unsigned>(colon + 1));
        TXMLReadAttribute* last = nullptr;
        for (pugi::xml_attribute a = node.first_attribute(); !XMLIsNull(a); a = a.next_attribute()) {
            TXMLReadAttribute* attribute = attributes_.New();
            attribute->name = a.name();
            attribute->value = a.value();
            (last == nullptr ? element->firstAttribute : last->next) = attribute;
            last = attribute;
        }
        Resolve(*element);
        for (pugi::xml_node child = node.first_child(); !XMLIsNull(child); child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                AddText(*element, child.value());
            } else if (child.type() == pugi::node_element) {
                element->content = TXMLReadElement::TContent::Other;
            }
        }
        return element;
    };
    pugi::xml_node node = root;
    TXMLReadElement* element = copy(root, nullptr);
    for (;;) {
        if (const pugi::xml_node child = FirstElement(node.first_child()); !XMLIsNull(child)) {
            node = child;
            element = copy(child, element);
            continue;
        }
        for (;;) {
            if (node == root) {
                return;
            }
            if (const pugi::xml_node next = FirstElement(node.next_sibling()); !XMLIsNull(next)) {
                node = next;
                element = copy(next, element->parent);
                break;
            }
            node = node.parent();
            element = element->parent;
        }
    }
}
