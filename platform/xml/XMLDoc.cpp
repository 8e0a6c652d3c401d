/*
 * Reads, edits and writes XML through pugixml behind light node handles and list views. A load
 * parses bytes into the document's DOM, look-ups then find children by tag and namespace, and
 * writing prints the tree back as raw UTF-8. Handles change the DOM itself, so two handles on one
 * element see the same content. Elements added or removed through handles and lists are reported
 * to the document, whose generation number tells a handle whether its cached table of children
 * still holds. Whether reading an absent child creates it is the document's setting; a handle
 * without a document creates.
 */
#include "platform/xml/XMLDoc.h"

#include <QFile>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Only the predefined entities and character references are expanded; a document type and its
// entities are skipped, never processed.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_declaration;
// The no-declaration flag only stops pugixml from writing a default declaration; a declaration
// node that is in the tree is still written.
constexpr unsigned WriteOptions = pugi::format_raw | pugi::format_no_declaration;
constexpr const char* XmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Element names are short: a plain walk costs less than a call into the C library.
std::string_view PrefixOf(const char* name) {
    // The result points into the name itself, so it lives as long as the name does. For
    // "ds:Signature" it is "ds"; without a colon it is empty.
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == ':') {
            return std::string_view(name, static_cast<size_t>(c - name));
        }
    }
    return std::string_view();
}

// The whole name and its part after the first colon, in one pass over it.
std::pair<std::string_view, std::string_view> NameAndLocalPart(const char* name) {
    const char* colon = nullptr;
    const char* c = name;
    for (; *c != '\0'; ++c) {
        // Only the first colon splits the name: "a:b:c" gives the local part "b:c". The loop still
        // runs to the end, because the length is needed for both views.
        if (*c == ':' && colon == nullptr) {
            colon = c;
        }
    }
    const char* local = colon ? colon + 1 : name;
    return {std::string_view(name, static_cast<size_t>(c - name)),
            std::string_view(local, static_cast<size_t>(c - local))};
}

std::string_view LocalPart(const char* name) {
    return NameAndLocalPart(name).second;
}

// The part of the name after its first colon (all of it without one) equals the tag.
bool LocalNameIs(const char* name, const char* tag) {
    const char* local = name;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == ':') {
            local = c + 1;
            break;
        }
    }
    // Stops at the first difference or at the end of the name, so the final test is true only when
    // both strings end together. "det" against "detPag" stops at the terminator against 'P' and
    // fails.
    while (*local != '\0' && *local == *tag) {
        ++local;
        ++tag;
    }
    return *local == *tag;
}

// The name equals the tag, or its part after the first colon does; one pass over the name.
bool NameMatches(const char* name, std::string_view tag) {
    size_t i = 0;
    // The name's length is not known here. Its terminator differs from any character of a tag, so
    // the comparison stops there and never reads past the name.
    while (i < tag.size() && name[i] == tag[i]) {
        ++i;
    }
    if (i == tag.size() && name[i] == '\0') {
        return true;
    }
    const char* colon = name;
    while (*colon != '\0' && *colon != ':') {
        ++colon;
    }
    if (*colon == '\0') {
        return false;
    }
    // Reached when the whole name differs: "ds:Signature" fails against "Signature" at its first
    // character and matches from here.
    const char* local = colon + 1;
    for (i = 0; i < tag.size(); ++i) {
        if (local[i] != tag[i]) {
            return false;
        }
    }
    return local[i] == '\0';
}

// The attribute of this element that declares the namespace of the prefix, if there is one.
pugi::xml_attribute Declaration(pugi::xml_node element, std::string_view prefix) {
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        std::string_view name = attribute.name();
        // "xmlns:" has 6 characters, so the prefix "ds" needs an attribute name of exactly 8. The
        // length test comes first and rejects most attributes cheaply.
        if (prefix.empty() ? name == "xmlns"
                           : name.size() == prefix.size() + 6 && name.starts_with("xmlns:") &&
                                 name.substr(6) == prefix) {
            return attribute;
        }
    }
    return {};
}

// Walks from the element up to the nearest ancestor that declares its prefix. An empty declaration
// also ends the walk, so xmlns="" hides an outer default namespace. Without any declaration the
// result is the empty text, never null. The pointer belongs to the attribute and lasts no longer
// than its value.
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

// The prefix an attribute declares a namespace for ("" for xmlns), or nothing for other attributes;
// the same names Declaration matches.
std::optional<std::string_view> DeclaredPrefix(pugi::xml_attribute attribute) {
    const std::string_view name = attribute.name();
    if (name == "xmlns") {
        return std::string_view();
    }
    if (name.size() > 6 && name.starts_with("xmlns:")) {
        return name.substr(6);
    }
    return std::nullopt;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        // Plain char may be signed, in which case bytes from 0x80 up would compare as negative
        // without the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A child with its parent's prefix and no declaration of its own shares the parent's namespace
// without resolving either: the common case costs one scan of the child's attributes.
bool InNamespaceOf(pugi::xml_node child, std::string_view childPrefix, pugi::xml_node parent,
                   std::string_view parentPrefix) {
    // Holds only when the child sits directly under this parent, since no element between them is
    // looked at. Different prefixes can still name one namespace, which is why the other case
    // resolves both.
    if (childPrefix == parentPrefix && !Declaration(child, childPrefix)) {
        return true;
    }
    return XMLSameNamespace(ResolveNamespace(child), ResolveNamespace(parent));
}

bool InNamespaceOf(pugi::xml_node child, pugi::xml_node parent) {
    return InNamespaceOf(child, PrefixOf(child.name()), parent, PrefixOf(parent.name()));
}

// Names are short and most differ in their first characters: compared in place, not through the
// C library.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// The name equals the wanted one, whole or in its local part; a name without prefix is its own
// local part and is compared once.
bool EntryNamed(std::string_view name, std::string_view localName, std::string_view wanted) {
    return SameName(localName, wanted) || (name.size() != localName.size() && SameName(name, wanted));
}

// The prefix of a name whose local part is already known: what comes before its colon.
std::string_view PrefixBefore(std::string_view name, std::string_view localName) {
    // The extra 1 is the colon: "ds:Signature" has 12 characters and its local part 9, so 12 - 9 -
    // 1 = 2 leaves "ds".
    return localName.size() == name.size() ? std::string_view()
                                           : name.substr(0, name.size() - localName.size() - 1);
}

// A new child takes its parent's prefix and so falls into the parent's namespace without a
// declaration of its own. Under "ds:Signature" the tag "KeyInfo" becomes "ds:KeyInfo".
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

[[noreturn]] void ListIndexError(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// The single text child of an element, made empty for an element without children.
pugi::xml_node TextChild(pugi::xml_node element) {
    // On a null element pugixml's calls yield null nodes, so nothing is added and the value reads
    // as empty. Adding the text node needs no note to the document, because the tables list
    // elements only.
    pugi::xml_node first = element.first_child();
    if (!first) {
        return element.append_child(pugi::node_pcdata);
    }
    if (first.next_sibling() || !IsTextNode(first)) {
        XMLNotSingleText(element);
    }
    return first;
}

// The same text without adding anything: no children read as the empty text.
const char* SingleTextValue(pugi::xml_node element) {
    // A null element has no first child either, so an absent child found by a look-up reads as the
    // empty text instead of failing.
    pugi::xml_node first = element.first_child();
    if (!first) {
        return "";
    }
    if (first.next_sibling() || !IsTextNode(first)) {
        XMLNotSingleText(element);
    }
    return first.value();
}

// Handles can exist without a document; they keep no table, so there is nothing to report for
// them.
void NoteElementsChanged(const IXMLDocument& document) {
    if (document) {
        document->ElementsChanged();
    }
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    // pugixml hands over the output in pieces, so each call appends.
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
    // The copy is a handle to the same attribute, needed because set_value is not const. pugixml
    // copies the text, so the temporary UTF-8 bytes may go afterwards.
    pugi::xml_attribute attribute = attribute_;
    attribute.set_value(value.toUtf8().constData());
}

QString TXMLNode::NodeName() const {
    return QString::fromUtf8(node_.name());
}

QString TXMLNode::LocalName() const {
    const std::string_view local = LocalPart(node_.name());
    return QString::fromUtf8(local.data(), static_cast<qsizetype>(local.size()));
}

QString TXMLNode::Prefix() const {
    std::string_view prefix = PrefixOf(node_.name());
    return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
}

QString TXMLNode::NamespaceURI() const {
    return QString::fromUtf8(ResolveNamespace(node_));
}

// The table belongs to the element the handle pointed to before, so it is dropped, not copied.
// Generation 0 marks "no table", and the look-up count starts again for the new element.
TXMLNode& TXMLNode::operator=(const TXMLNode& other) {
    if (this != &other) {
        node_ = other.node_;
        document_ = other.document_;
        children_.clear();
        tableGeneration_ = 0;
        lookUps_ = 0;
    }
    return *this;
}

bool TXMLNode::TableCurrent() const {
    return tableGeneration_ != 0 && document_ && tableGeneration_ == document_->Generation();
}

// Needs a document, which Table checks first. The entries hold views into the DOM's own names and
// keep document order, so a search of the table finds the same first match as a walk. Namespaces
// are not stored; they are resolved at look-up.
void TXMLNode::BuildTable() const {
    children_.clear();
    children_.reserve(16);
    prefix_ = PrefixOf(node_.name());
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            const auto [name, localName] = NameAndLocalPart(child.name());
            children_.push_back({name, localName, child});
        }
    }
    tableGeneration_ = document_->Generation();
}

// The handle's table of element children, made on its third look-up; none before, which walk the
// DOM instead, so that a handle asked once or twice (a group probed and then read) costs no table.
const std::vector<TXMLNode::ChildEntry>* TXMLNode::Table() const {
    if (TableCurrent()) {
        return &children_;
    }
    // The count goes 0, 1, 2 over the first two look-ups, which return nothing; the third builds
    // the table. The count then stays at 2, so an outdated table is rebuilt at the very next
    // look-up. A handle without a document has no generation to check against and walks each time.
    if (lookUps_ < 2 || !document_) {
        ++lookUps_;
        return nullptr;
    }
    BuildTable();
    return &children_;
}

// Gives the first element child, in document order, whose whole name or local part is the tag and
// whose namespace is this element's, or the null node. The name is tested first because resolving
// a namespace may climb to the root.
pugi::xml_node TXMLNode::FindChild(std::string_view tag) const {
    if (const std::vector<ChildEntry>* table = Table()) {
        for (const ChildEntry& entry : *table) {
            if (EntryNamed(entry.name, entry.localName, tag) &&
                InNamespaceOf(entry.node, PrefixBefore(entry.name, entry.localName), node_, prefix_)) {
                return entry.node;
            }
        }
        return {};
    }
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && NameMatches(child.name(), tag) &&
            InNamespaceOf(child, node_)) {
            return child;
        }
    }
    return {};
}

void TXMLNode::NoteAddedChild(pugi::xml_node child) const {
    if (!document_) {
        return;
    }
    // Must be read before ElementsChanged, which makes this handle's own table look outdated too.
    // A table that was current gets the new entry and the new generation, so filling an element
    // with twenty absent children does not rebuild it twenty times. The child must have been
    // appended last, or the table would lose document order.
    const bool current = TableCurrent();
    document_->ElementsChanged();
    if (current) {
        const auto [name, localName] = NameAndLocalPart(child.name());
        children_.push_back({name, localName, child});
        tableGeneration_ = document_->Generation();
    }
}

pugi::xml_node TXMLNode::FindOrAddChild(const char* tag) const {
    if (pugi::xml_node child = FindChild(tag)) {
        return child;
    }
    pugi::xml_node parent = node_;
    // The qualified name lets the next FindChild for the same tag find this child instead of
    // adding a second one.
    pugi::xml_node child = parent.append_child(QualifiedName(parent, tag).c_str());
    NoteAddedChild(child);
    return child;
}

// Without a document there is no setting to ask, and reads create what is absent.
bool TXMLNode::CreatesOnRead() const {
    return !document_ || document_->CreatesOnRead();
}

pugi::xml_node TXMLNode::ReadChild(const char* tag) const {
    return CreatesOnRead() ? FindOrAddChild(tag) : FindChild(tag);
}

// Compares with a fixed namespace, not with this element's, so the table and FindChild are not
// used and the children are walked each time.
pugi::xml_node TXMLNode::ReadChildIn(const char* tag, const char* namespaceURI) const {
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && NameMatches(child.name(), tag) &&
            XMLSameNamespace(ResolveNamespace(child), namespaceURI)) {
            return child;
        }
    }
    if (!CreatesOnRead()) {
        return {};
    }
    pugi::xml_node parent = node_;
    pugi::xml_node child = parent.append_child(tag);
    // The new child has no prefix, so it already has the right namespace if the default one in
    // scope is the wanted one. Otherwise it gets its own xmlns, without which the next read would
    // not find it and would add another.
    if (!XMLSameNamespace(ResolveNamespace(child), namespaceURI)) {
        child.append_attribute("xmlns").set_value(namespaceURI);
    }
    NoteAddedChild(child);
    return child;
}

pugi::xml_attribute TXMLNode::ReadAttribute(const char* name) const {
    // Attributes are matched by their whole name, prefix included. The null attribute returned for
    // an absent one reads as empty text.
    return CreatesOnRead() ? FindOrAddAttribute(name) : node_.attribute(name);
}

QString TXMLNode::ChildText(const char* tag) const {
    if (CreatesOnRead()) {
        // The handle serves for this one read, so it is given no document; that also makes Text
        // take its creating branch, as wanted here.
        return TXMLNode(FindOrAddChild(tag), nullptr).Text();
    }
    return QString::fromUtf8(SingleTextValue(FindChild(tag)));
}

// The view points into the DOM: it is good only until that text is changed or removed or the
// document goes away. An absent child gives the empty text or is created, as in ChildText.
std::string_view TXMLNode::ChildTextUTF8(const char* tag) const {
    if (CreatesOnRead()) {
        return TextChild(FindOrAddChild(tag)).value();
    }
    return SingleTextValue(FindChild(tag));
}

// Tests names only, not namespaces, and never creates. It can therefore be true for a child of
// another namespace that FindChild does not return. It counts as a look-up towards the table.
bool TXMLNode::HasElement(const char* localName) const {
    const std::string_view wanted(localName);
    if (const std::vector<ChildEntry>* table = Table()) {
        for (const ChildEntry& entry : *table) {
            if (EntryNamed(entry.name, entry.localName, wanted)) {
                return true;
            }
        }
        return false;
    }
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && NameMatches(child.name(), wanted)) {
            return true;
        }
    }
    return false;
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
    if (!CreatesOnRead()) {
        return QString::fromUtf8(SingleTextValue(node_));
    }
    return QString::fromUtf8(TextChild(node_).value());
}

void TXMLNode::SetNodeValue(const QString& value) const {
    // An element with several children or an element child throws here before anything is changed.
    TextChild(node_).set_value(value.toUtf8().constData());
}

QString TXMLNode::NodeValueAsText() const {
    pugi::xml_node first = node_.first_child();
    // The structure is checked first, so mixed content gives the single-text error, while a
    // missing or empty text gives the cast error. Text returns an empty string in that second
    // case.
    if (first && (first.next_sibling() || !IsTextNode(first))) {
        XMLNotSingleText(node_);
    }
    if (!first || *first.value() == '\0') {
        throw EVariantTypeCastError();
    }
    return QString::fromUtf8(first.value());
}

QString TXMLNode::XML() const {
    StringWriter writer;
    // Prints only this element and what it contains; a namespace declared on an ancestor is not
    // added to the output.
    node_.print(writer, "", WriteOptions, pugi::encoding_utf8);
    return Utf8(writer.text);
}

// Typed items must also share the host's namespace; text items are taken by local name alone.
bool TXMLNodeCollection::IsItem(pugi::xml_node node) const {
    return node.type() == pugi::node_element && LocalNameIs(node.name(), itemTag_) &&
           (!typedItems_ || InNamespaceOf(node, DOMNode()));
}

pugi::xml_node TXMLNodeCollection::FirstItem() const {
    pugi::xml_node node = DOMNode().first_child();
    while (node && !IsItem(node)) {
        node = node.next_sibling();
    }
    return node;
}

// Reads the item's sibling link, so the item must still be in the tree.
pugi::xml_node TXMLNodeCollection::NextItem(pugi::xml_node item) const {
    pugi::xml_node node = item.next_sibling();
    while (node && !IsItem(node)) {
        node = node.next_sibling();
    }
    return node;
}

// Walks the host's children on each call, as Item does, so a loop over Count and Item costs
// quadratic time on a long list.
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
    // Reached for a negative index and for one equal to or above the count. The call never
    // returns, so no value is needed after it.
    ListIndexError(index);
}

void TXMLNodeCollection::Clear() const {
    pugi::xml_node host = DOMNode();
    for (pugi::xml_node item = FirstItem(); item;) {
        // The next item is taken before the removal, since a removed node can no longer lead to
        // its sibling.
        pugi::xml_node next = NextItem(item);
        host.remove_child(item);
        item = next;
    }
    NoteElementsChanged(OwnerDocument());
}

void TXMLNodeCollection::Delete(int index) const {
    // Item throws on a bad index before anything is removed.
    DOMNode().remove_child(Item(index));
    NoteElementsChanged(OwnerDocument());
}

// Looks for the very same node, not for equal content. Returns the position it had among the
// items, or -1 with nothing changed when it is not an item of this host.
int TXMLNodeCollection::Remove(const TXMLNode& item) const {
    int position = 0;
    for (pugi::xml_node node = FirstItem(); node; node = NextItem(node), ++position) {
        if (node == item.DOMNode()) {
            DOMNode().remove_child(node);
            NoteElementsChanged(OwnerDocument());
            return position;
        }
    }
    return -1;
}

// The index counts all children of the host, texts and other elements included; -1 appends. With
// three children, 0 to 2 insert before that child, 3 leaves the loop with position 3 and appends,
// and 4 throws. An empty host accepts 0.
pugi::xml_node TXMLNodeCollection::AddItem(int index) const {
    pugi::xml_node host = DOMNode();
    NoteElementsChanged(OwnerDocument());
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
    // A position among all the children, not an item index: the range error, not the list one.
    throw EListError(QStringLiteral("Argument out of range"));
}

TXMLNode TXMLNodeCollection::AddTextItem(int index, const QString& text) const {
    TXMLNode item(AddItem(index), OwnerDocument());
    item.SetNodeValue(text);
    return item;
}

// Deactivating discards the content, the tree before the buffer its strings point into. Activating
// only sets the flag and keeps what the tree holds.
void TXMLDocument::SetActive(bool active) {
    ElementsChanged();
    if (!active) {
        dom_.reset();
        buffer_.clear();
    }
    active_ = active;
}

// The document parses its own copy of the bytes in place and keeps it, so that the text is not
// copied once more into the parser.
void TXMLDocument::Parse(QByteArray bytes, pugi::xml_encoding encoding) {
    // The previous content is dropped before parsing, so a failed load leaves an empty, inactive
    // document and not the old one.
    ElementsChanged();
    dom_.reset();
    buffer_.clear();
    active_ = false;
    buffer_ = std::move(bytes);
    // The parser writes into the buffer, and the tree's names and values may point into it, so the
    // buffer must stay untouched while the tree lives. The non-const data() detaches shared bytes
    // first, so other copies of the array are not altered.
    pugi::xml_parse_result result =
        dom_.load_buffer_inplace(buffer_.data(), static_cast<size_t>(buffer_.size()), ParseOptions, encoding);
    if (!result) {
        // pugixml can leave a partly built tree after an error; it is cleared before the buffer it
        // refers to.
        dom_.reset();
        buffer_.clear();
        throw EDOMParseError(QStringLiteral("%1 (offset %2)")
                                 .arg(QString::fromUtf8(result.description()))
                                 .arg(static_cast<qint64>(result.offset)));
    }
    active_ = true;
}

void TXMLDocument::LoadFromXML(const QString& text) {
    // The bytes are UTF-8 whatever encoding a declaration in the text names, so the encoding is
    // fixed, not detected.
    Parse(text.toUtf8(), pugi::encoding_utf8);
}

void TXMLDocument::LoadFromUTF8(QByteArray text) {
    Parse(std::move(text), pugi::encoding_utf8);
}

void TXMLDocument::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EDOMParseError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    }
    // A file's encoding is not known beforehand, so pugixml detects it from the first bytes and
    // the declaration; the tree holds UTF-8 in any case.
    Parse(file.readAll(), pugi::encoding_auto);
}

QString TXMLDocument::XML() const {
    StringWriter writer;
    dom_.save(writer, "", WriteOptions, pugi::encoding_utf8);
    return Utf8(writer.text);
}

TXMLNode TXMLDocument::DocumentElement() {
    // The handle shares ownership, so the document outlives whoever loaded it for as long as a
    // handle is kept. The document must itself be held by a shared pointer for this to work. An
    // empty document gives a handle on the null node.
    return TXMLNode(dom_.document_element(), shared_from_this());
}

void TXMLDocument::AddDeclaration(const QString& version) {
    // Placed before any root, where XML requires the declaration. An existing one is not looked
    // for, so this is meant for a new document.
    pugi::xml_node declaration = dom_.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value(version.toUtf8().constData());
}

// Gives the root for a typed binding: an empty document gets a new root with the tag and its
// namespace, and an existing root must match both or the cast error is thrown. The root's prefix
// does not matter, only its local name and the namespace it resolves to.
pugi::xml_node TXMLDocument::BindDocumentElement(const char* tag, const QString& namespaceURI) {
    if (!active_) {
        SetActive(true);
    }
    QByteArray uri = namespaceURI.toUtf8();
    pugi::xml_node root = dom_.document_element();
    if (!root) {
        ElementsChanged();
        root = dom_.append_child(tag);
        if (!uri.isEmpty()) {
            root.append_attribute("xmlns").set_value(uri.constData());
        }
        return root;
    }
    if (!NameMatches(root.name(), tag) || !XMLSameNamespace(ResolveNamespace(root), uri.constData())) {
        throw EIntfCastError();
    }
    return root;
}

IXMLDocument NewXMLDocument(const QString& version) {
    // The new document has a declaration but no root; BindDocumentElement adds that.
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

std::string_view XMLLocalName(const char* name) {
    return NameAndLocalPart(name).second;
}

bool XMLInNamespaceOf(pugi::xml_node child, pugi::xml_node parent) {
    return InNamespaceOf(child, parent);
}

// Namespaces that differ only in letter case count as the same. Equal texts, the usual case,
// return at once.
bool XMLSameNamespace(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // The byte comparison folds only ASCII letters, so it serves only when both sides are ASCII;
    // other texts go through QString for Unicode case rules.
    if (IsAscii(a) && IsAscii(b)) {
        return QByteArrayView(a.data(), static_cast<qsizetype>(a.size()))
                   .compare(QByteArrayView(b.data(), static_cast<qsizetype>(b.size())),
                            Qt::CaseInsensitive) == 0;
    }
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) ==
           0;
}

bool XMLInNamespaceOfResolved(pugi::xml_node child, std::string_view childPrefix, pugi::xml_node parent,
                              std::string_view parentPrefix) {
    // The prefixes must be those of these two names, because the short path trusts them and does
    // not read the names again.
    return InNamespaceOf(child, childPrefix, parent, parentPrefix);
}

// Always throws; TextChild and SingleTextValue count on it not coming back, as they would go on to
// return the wrong node or value.
void XMLNotSingleText(std::string_view elementName) {
    throw EXMLDocError(QStringLiteral("Element \"%1\" does not contain a single text node")
                           .arg(QString::fromUtf8(elementName.data(), static_cast<qsizetype>(elementName.size()))));
}

void XMLNotSingleText(pugi::xml_node element) {
    XMLNotSingleText(std::string_view(element.name()));
}

// Declarations are pushed last attribute first, so that the first declaration of a prefix on an
// element is on top, as Declaration finds it.
void TXMLNamespaceScope::Enter(pugi::xml_node element) {
    for (pugi::xml_attribute attribute = element.last_attribute(); attribute;
         attribute = attribute.previous_attribute()) {
        if (const auto prefix = DeclaredPrefix(attribute)) {
            // Each prefix has its own stack, so an inner declaration covers the outer one until
            // Leave uncovers it. Elements must be entered from the root downwards.
            declarations_[*prefix].push_back(attribute.value());
        }
    }
}

// Pops one entry for each declaration Enter pushed, so the two must be paired, innermost element
// first, with the element's declarations unchanged in between. The order of the attributes is
// irrelevant here, as only the number of pops per prefix counts.
void TXMLNamespaceScope::Leave(pugi::xml_node element) {
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        if (const auto prefix = DeclaredPrefix(attribute)) {
            declarations_[*prefix].pop_back();
        }
    }
}

// Answers without climbing the tree, and so is right only while the element is the innermost one
// entered, its own declarations included.
QString TXMLNamespaceScope::NamespaceURI(pugi::xml_node element) const {
    const std::string_view prefix = PrefixOf(element.name());
    if (prefix == "xml") {
        return QString::fromUtf8(XmlNamespace);
    }
    const auto found = declarations_.find(prefix);
    // Leave empties a stack but keeps its entry, so a prefix that is out of scope may be found
    // with nothing in it.
    return found == declarations_.end() || found->second.empty() ? QString()
                                                                 : QString::fromUtf8(found->second.back());
}
