/*
 * Converts remotable objects to pugixml elements and back, driven by the field tables and the
 * names in the class registry. Writing runs from WriteObject through WriteField to WriteValue,
 * reading from ReadObject through FieldOfElement to ReadValue, and both recurse for nested objects
 * and list items. No state is kept here, but names must be registered beforehand, as they are
 * looked up during the walk. Numbers, dates and enumeration values that cannot be converted raise
 * ESOAPError.
 */
#include "platform/net/SoapSerializer.h"

#include <QDateTime>
#include <cstdint>

namespace SoapXml {

namespace {

QByteArray Utf8(const QString& text) {
    return text.toUtf8();
}

// The default namespace in scope at an element: the nearest xmlns declaration of it or its ancestors.
QString DefaultNamespace(pugi::xml_node element) {
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        // An empty xmlns still counts as a declaration: it ends the search with no namespace, so
        // an outer default does not leak through.
        const pugi::xml_attribute declaration = node.attribute("xmlns");
        if (declaration)
            return QString::fromUtf8(declaration.value());
    }
    return {};
}

[[noreturn]] void Malformed(const QString& why) {
    throw ESOAPError(QStringLiteral("Resposta SOAP inválida: ") + why);
}

// Bounds are inclusive and come from the field's kind: for a Byte, "127" passes and "128" raises.
// Empty text fails the conversion, so an empty numeric element is an error, not zero.
qint64 ReadNumber(const QString& text, const QString& field, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < low || value > high)
        Malformed(QStringLiteral("o campo %1 não é um número válido.").arg(field));
    return value;
}

// The ordinal indexes the schema texts, so the C++ enumerators must run from 0 in the same order
// as Values.
QString EnumText(const TSoapFieldInfo& field, qint64 ordinal) {
    const auto& values = field.EnumType().Values;
    if (ordinal < 0 || ordinal >= static_cast<qint64>(values.size()))
        throw ESOAPError(
            QStringLiteral("Valor fora da enumeração %1.").arg(QString::fromLatin1(field.EnumType().Name)));
    return QString::fromLatin1(values[static_cast<size_t>(ordinal)]);
}

qint64 EnumOrdinal(const TSoapFieldInfo& field, const QString& text) {
    const auto& values = field.EnumType().Values;
    for (size_t i = 0; i < values.size(); ++i)
        if (text.trimmed() == QLatin1String(values[i]))
            return static_cast<qint64>(i);
    Malformed(QStringLiteral("o campo %1 não é da enumeração.").arg(QString::fromLatin1(field.Name)));
}

void WriteValue(pugi::xml_node element, const TSoapFieldInfo& field, const TSoapSlot& slot) {
    switch (field.Kind) {
        case TSoapKind::Text:
            SetText(element, slot.Text);
            break;
        case TSoapKind::Integer:
        case TSoapKind::Int64:
        case TSoapKind::Byte:
            SetText(element, QString::number(slot.Number));
            break;
        case TSoapKind::DateTime:
            SetText(element, DateTimeToXS(slot.Date));
            break;
        case TSoapKind::Enum:
            SetText(element, EnumText(field, slot.Number));
            break;
        case TSoapKind::Object:
        case TSoapKind::List:
            break;
    }
}

void WriteField(pugi::xml_node parent, const TRemotableType& declaring, const TSoapFieldInfo& field,
                const TSoapSlot& slot) {
    const TRemClassRegistry& registry = RemClassRegistry();
    const QString nameSpace = registry.Info(declaring).Namespace;
    // A list has no wrapper element: three items become three siblings under the parent, and an
    // empty list writes nothing even when the field is required.
    if (field.Kind == TSoapKind::List) {
        const QString item = registry.ItemName(declaring, field);
        for (const auto& object : slot.Items)
            WriteObject(AddElement(parent, item, nameSpace), *object);
        return;
    }
    const pugi::xml_node element = AddElement(parent, registry.SchemaName(declaring, field), nameSpace);
    if (field.Kind == TSoapKind::Object) {
        if (slot.Object)
            WriteObject(element, *slot.Object);
        else
            SetNil(element);
        return;
    }
    WriteValue(element, field, slot);
}

// A repeated element overwrites a single-valued field but appends to a list, which is how sibling
// items are gathered. Specified is set last, so a conversion that throws leaves it as it was.
void ReadValue(pugi::xml_node element, const TSoapFieldInfo& field, TSoapSlot& slot) {
    const QString text = Text(element);
    const QString name = QString::fromLatin1(field.Name);
    switch (field.Kind) {
        case TSoapKind::Text:
            slot.Text = text;
            break;
        case TSoapKind::Integer:
            slot.Number = ReadNumber(text, name, INT32_MIN, INT32_MAX);
            break;
        case TSoapKind::Int64:
            slot.Number = ReadNumber(text, name, INT64_MIN, INT64_MAX);
            break;
        case TSoapKind::Byte:
            slot.Number = ReadNumber(text, name, INT8_MIN, INT8_MAX);
            break;
        case TSoapKind::DateTime:
            slot.Date = XSToDateTime(text);
            break;
        case TSoapKind::Enum:
            slot.Number = EnumOrdinal(field, text);
            break;
        case TSoapKind::Object:
            slot.Object = field.ItemType().Create();
            ReadObject(element, *slot.Object);
            break;
        case TSoapKind::List: {
            auto item = field.ItemType().Create();
            ReadObject(element, *item);
            slot.Items.push_back(std::move(item));
            break;
        }
    }
    slot.Specified = true;
}

// The field an element of that local name stands for: a list's item name or a field's schema name.
int FieldOfElement(const TRemotableType& type, const QString& localName) {
    const TRemClassRegistry& registry = RemClassRegistry();
    // Inherited fields are tried first, so a name shared by ancestor and descendant resolves to
    // the ancestor's field. Only local names are compared, not namespaces.
    for (int i = 0; i < type.FieldCount(); ++i) {
        const TSoapFieldInfo& field = type.Field(i);
        const TRemotableType& declaring = type.Declaring(i);
        const QString name = field.Kind == TSoapKind::List ? registry.ItemName(declaring, field)
                                                           : registry.SchemaName(declaring, field);
        if (name == localName)
            return i;
    }
    return -1;
}

}  // namespace

pugi::xml_node AddElement(pugi::xml_node parent, const QString& name, const QString& nameSpace) {
    pugi::xml_node element = parent.append_child(Utf8(name).constData());
    // A child in its parent's namespace inherits the declaration; a child with no namespace under
    // a parent that has one gets an empty xmlns to cancel it.
    if (DefaultNamespace(parent) != nameSpace)
        element.append_attribute("xmlns").set_value(Utf8(nameSpace).constData());
    return element;
}

void SetText(pugi::xml_node element, const QString& text) {
    element.text().set(Utf8(text).constData());
}

// child_value gives only the first text or CDATA child, and an empty string when there is none.
QString Text(pugi::xml_node element) {
    return QString::fromUtf8(element.child_value());
}

QString LocalName(pugi::xml_node element) {
    const QString name = QString::fromUtf8(element.name());
    // In "soapenv:Body" the colon is at 7, so mid(8) gives "Body".
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

pugi::xml_node Child(pugi::xml_node parent, const char* localName) {
    const QString wanted = QString::fromLatin1(localName);
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && LocalName(child) == wanted)
            return child;
    return {};
}

pugi::xml_node FirstElement(pugi::xml_node parent) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

bool IsNil(pugi::xml_node element) {
    for (const pugi::xml_attribute attribute : element.attributes()) {
        const QString name = QString::fromUtf8(attribute.name());
        // The sender chooses the prefix, so nil is accepted bare or behind any prefix, without
        // resolving its namespace.
        if ((name == QLatin1String("nil") || name.endsWith(QLatin1String(":nil"))) &&
            QString::fromUtf8(attribute.value()).trimmed() == QLatin1String("true"))
            return true;
    }
    return false;
}

void SetNil(pugi::xml_node element) {
    // The envelope declares the prefix xsi for the schema-instance namespace.
    element.append_attribute("xsi:nil").set_value("true");
}

QString DateTimeToXS(TDateTime value) {
    const QDateTime local = DateTimeToQDateTime(value);
    // Qt's ISO text carries no offset for a plain local time, so the value is first pinned to its
    // own offset. At three hours behind UTC, 14:30 is written as 14:30:00.000-03:00.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

TDateTime XSToDateTime(const QString& text) {
    QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        Malformed(QStringLiteral("\"%1\" não é uma data e hora.").arg(text.trimmed()));
    // Text with Z or an offset is moved to local time: 17:30Z becomes 14:30 at three hours behind
    // UTC. Text without one is already read as local.
    if (value.timeSpec() != Qt::LocalTime)
        value = value.toLocalTime();
    return QDateTimeToDateTime(value);
}

// Elements come out in table order, ancestors' fields first, so reordering a field table changes
// the message.
void WriteObject(pugi::xml_node element, const TRemotable& object) {
    const TRemotableType& type = object.RemotableType();
    for (int i = 0; i < type.FieldCount(); ++i) {
        const TSoapFieldInfo& field = type.Field(i);
        const TSoapSlot& slot = object.Slot(i);
        if (slot.Specified || field.Required)
            WriteField(element, type.Declaring(i), field, slot);
    }
}

void ReadObject(pugi::xml_node element, TRemotable& object) {
    const TRemotableType& type = object.RemotableType();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const int index = FieldOfElement(type, LocalName(child));
        // Unknown elements are skipped and order does not matter. A nil element leaves its slot
        // untouched, and a nil list item adds nothing.
        if (index >= 0 && !IsNil(child))
            ReadValue(child, type.Field(index), object.Slot(index));
    }
}

}  // namespace SoapXml
