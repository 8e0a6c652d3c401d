/*
 * Implements the type tables, the value slots of remotable objects and the two registries that map
 * them to schema names and port settings. A type numbers its fields along its chain of bases, and
 * an object holds one slot per number, so table and slots are read with the same index.
 * Registration fills the maps first; lookups then fall back to the binding's names where a type or
 * field has no entry, while an unknown port type raises.
 */
#include "platform/net/SoapTypes.h"

int TRemotableType::FieldCount() const {
    return (Base ? Base->FieldCount() : 0) + static_cast<int>(OwnFields.size());
}

// With 2 fields in the base and 3 in the derived type, index 3 is declared by the derived type and
// reads OwnFields[1]. An index past the end makes at() throw.
const TSoapFieldInfo& TRemotableType::Field(int index) const {
    const TRemotableType& declaring = Declaring(index);
    const int inherited = declaring.Base ? declaring.Base->FieldCount() : 0;
    return declaring.OwnFields.at(static_cast<size_t>(index - inherited));
}

const TRemotableType& TRemotableType::Declaring(int index) const {
    const int inherited = Base ? Base->FieldCount() : 0;
    return index < inherited ? Base->Declaring(index) : *this;
}

// Types are compared by address, which works because each Type() returns one static table. A type
// counts as inheriting from itself.
bool TRemotableType::InheritsFrom(const TRemotableType& other) const {
    for (const TRemotableType* type = this; type; type = type->Base)
        if (type == &other)
            return true;
    return false;
}

const TRemotableType& TRemotable::Type() {
    // The root ends the chain of bases and has no Create, so it cannot serve as the item type of a
    // field that is read.
    static const TRemotableType type{"TRemotable", nullptr, {}, nullptr};
    return type;
}

// The most derived class passes its own type up, so the slots cover inherited fields too and match
// the generated field indexes.
TRemotable::TRemotable(const TRemotableType& type)
    : type_(&type), slots_(static_cast<size_t>(type.FieldCount())) {}

void TRemotable::SetText(int index, const QString& value) {
    Slot(index).Text = value;
    Slot(index).Specified = true;
}

void TRemotable::SetNumber(int index, qint64 value) {
    Slot(index).Number = value;
    Slot(index).Specified = true;
}

void TRemotable::SetDate(int index, TDateTime value) {
    Slot(index).Date = value;
    Slot(index).Specified = true;
}

// Takes ownership. A null value still marks the field as specified, and the serializer then writes
// it as nil.
void TRemotable::SetObject(int index, std::unique_ptr<TRemotable> value) {
    Slot(index).Object = std::move(value);
    Slot(index).Specified = true;
}

// The item must not be null. The returned reference stays valid as more items are added, because
// the list holds pointers and only those move.
TRemotable& TRemotable::AddItem(int index, std::unique_ptr<TRemotable> item) {
    Slot(index).Specified = true;
    return *Slot(index).Items.emplace_back(std::move(item));
}

void TRemClassRegistry::RegisterXSClass(const TRemotableType& type, const QString& nameSpace,
                                        const QString& xsName, bool literal) {
    // Only these three members are set, so field and item names registered earlier for the type
    // survive.
    TRemotableTypeInfo& info = types_[&type];
    info.XSName = xsName.isEmpty() ? QString::fromLatin1(type.Name) : xsName;
    info.Namespace = nameSpace;
    info.Literal = literal;
}

void TRemClassRegistry::RegisterXSInfo(const QString& xsName, const QString& nameSpace) {
    xsInfo_.insert(xsName, nameSpace);
}

void TRemClassRegistry::RegisterExternalPropName(const TRemotableType& type, const QString& name,
                                                 const QString& schemaName) {
    types_[&type].PropNames.insert(name, schemaName);
}

void TRemClassRegistry::RegisterArrayItemName(const TRemotableType& type, const QString& field,
                                              const QString& itemName) {
    types_[&type].ItemNames.insert(field, itemName);
}

void TRemClassRegistry::RegisterFault(const QString& xsName, const QString& nameSpace,
                                      std::function<void(const TSoapFaultInfo&)> raise) {
    xsInfo_.insert(xsName, nameSpace);
    // Faults are keyed by name alone, so a second registration of a name replaces the first even
    // in another namespace.
    faults_.insert(xsName, std::move(raise));
}

TRemotableTypeInfo TRemClassRegistry::Info(const TRemotableType& type) const {
    const auto found = types_.find(&type);
    if (found != types_.end())
        return found->second;
    TRemotableTypeInfo info;
    info.XSName = QString::fromLatin1(type.Name);
    return info;
}

QString TRemClassRegistry::SchemaName(const TRemotableType& declaring, const TSoapFieldInfo& field) const {
    const QString name = QString::fromLatin1(field.Name);
    // Names are looked up under the declaring type, so a rename registered on a derived type does
    // not affect an inherited field.
    const auto found = types_.find(&declaring);
    return found == types_.end() ? name : found->second.PropNames.value(name, name);
}

QString TRemClassRegistry::ItemName(const TRemotableType& declaring, const TSoapFieldInfo& field) const {
    const auto found = types_.find(&declaring);
    const QString item =
        found == types_.end() ? QString() : found->second.ItemNames.value(QString::fromLatin1(field.Name));
    // The fallback runs from the item name to the field's schema name and then to its binding
    // name.
    return item.isEmpty() ? SchemaName(declaring, field) : item;
}

bool TRemClassRegistry::IsLiteral(const TRemotableType& type) const {
    for (const TRemotableType* t = &type; t; t = t->Base) {
        const auto found = types_.find(t);
        if (found != types_.end() && found->second.Literal)
            return true;
    }
    return false;
}

void TRemClassRegistry::RaiseFault(const TSoapFaultInfo& fault) const {
    const auto found = faults_.constFind(fault.DetailName);
    if (found != faults_.constEnd())
        found.value()(fault);
}

TRemClassRegistry& RemClassRegistry() {
    // Built on first use, so static initializers in other files can register whatever their order.
    // The maps have no lock, so registration must finish before threads share them.
    static TRemClassRegistry registry;
    return registry;
}

void TInvRegistry::RegisterInterface(const QString& portType, const QString& nameSpace,
                                     const QString& encoding) {
    // The entry is created by whichever registration comes first, so the calls for one port may
    // come in any order.
    TSoapPortInfo& port = ports_[portType];
    port.Namespace = nameSpace;
    port.Encoding = encoding;
}

void TInvRegistry::RegisterDefaultSOAPAction(const QString& portType, const QString& action) {
    ports_[portType].SoapAction = action;
}

void TInvRegistry::RegisterInvokeOptions(const QString& portType, bool document, bool literal) {
    ports_[portType].Document = document;
    ports_[portType].Literal = literal;
}

void TInvRegistry::RegisterParamInfo(const QString& portType, const QString& operation, const QString& part,
                                     const QString& nameSpace, bool nillable, bool optional) {
    ports_[portType].Parts[operation][part] = TSoapPartInfo{nameSpace, nillable, optional};
}

const TSoapPortInfo& TInvRegistry::Port(const QString& portType) const {
    const auto found = ports_.constFind(portType);
    if (found == ports_.constEnd())
        throw ESOAPError(QStringLiteral("Interface SOAP não registrada: ") + portType);
    // The reference points into the hash, so it must not be kept across a later registration.
    return found.value();
}

TInvRegistry& InvRegistry() {
    static TInvRegistry registry;
    return registry;
}
