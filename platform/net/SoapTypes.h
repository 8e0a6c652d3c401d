#pragma once
// Remotable types of the SOAP client: objects whose fields are described once in a field table per
// class, the registries that give types, fields and port types their schema names and namespaces, and
// the fault exceptions. The serializer reads only these tables.

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/datetime/DateTime.h"
#include "platform/net/NetErrors.h"

enum class TSoapKind { Text, Integer, Int64, Byte, DateTime, Enum, Object, List };

class TRemotable;
struct TRemotableType;

// An enumeration: its schema name and the schema texts of its values in ordinal order.
struct TSoapEnumType {
    const char* Name;
    std::vector<const char*> Values;
};

struct TSoapFieldInfo {
    const char* Name;  // the binding's name (a reserved word carries a trailing underscore)
    TSoapKind Kind;
    bool Required = false;                          // written even when never assigned
    const TRemotableType& (*ItemType)() = nullptr;  // Object and List
    const TSoapEnumType& (*EnumType)() = nullptr;   // Enum
};

struct TRemotableType {
    const char* Name;            // the binding's class name
    const TRemotableType* Base;  // null for the root
    std::vector<TSoapFieldInfo> OwnFields;
    std::unique_ptr<TRemotable> (*Create)();

    int FieldCount() const;
    const TSoapFieldInfo& Field(int index) const;      // inherited fields first
    const TRemotableType& Declaring(int index) const;  // the type that declares that field
    bool InheritsFrom(const TRemotableType& other) const;
};

// One field's value. An object owns its nested objects and the items of its lists.
struct TSoapSlot {
    bool Specified = false;
    QString Text;
    qint64 Number = 0;
    TDateTime Date = 0;
    std::unique_ptr<TRemotable> Object;
    std::vector<std::unique_ptr<TRemotable>> Items;
};

class TRemotable {
public:
    enum : int { FieldEnd = 0 };
    static const TRemotableType& Type();
    virtual ~TRemotable() = default;
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;

    const TRemotableType& RemotableType() const { return *type_; }
    const TSoapSlot& Slot(int index) const { return slots_.at(static_cast<size_t>(index)); }
    TSoapSlot& Slot(int index) { return slots_.at(static_cast<size_t>(index)); }

protected:
    explicit TRemotable(const TRemotableType& type);
    // Setters mark the field as specified: only specified (or required) fields are written.
    void SetText(int index, const QString& value);
    void SetNumber(int index, qint64 value);
    void SetDate(int index, TDateTime value);
    void SetObject(int index, std::unique_ptr<TRemotable> value);
    TRemotable& AddItem(int index, std::unique_ptr<TRemotable> item);

private:
    const TRemotableType* type_;
    std::vector<TSoapSlot> slots_;
};

// A list type of the schema: its items, owned.
template <class T>
using TRemotableArray = std::vector<std::unique_ptr<T>>;

// Field tables. A class is declared from a macro FIELDS(F) that lists F(kind, name[, type]) once per
// field; SOAP_CLASS makes the class with its field indexes and accessors, SOAP_CLASS_TYPE its type.
#define SOAP_INDEX(kind, name, ...) I_##name,
#define SOAP_INFO(kind, name, ...) SOAP_INFO_##kind(name __VA_OPT__(, ) __VA_ARGS__),
#define SOAP_INFO_Text(name) \
    { #name, TSoapKind::Text }
#define SOAP_INFO_TextRequired(name) \
    { #name, TSoapKind::Text, true }
#define SOAP_INFO_Integer(name) \
    { #name, TSoapKind::Integer }
#define SOAP_INFO_Int64(name) \
    { #name, TSoapKind::Int64 }
#define SOAP_INFO_Byte(name) \
    { #name, TSoapKind::Byte }
#define SOAP_INFO_DateTime(name) \
    { #name, TSoapKind::DateTime }
#define SOAP_INFO_Enum(name, T) \
    { #name, TSoapKind::Enum, false, nullptr, &T##_Type }
#define SOAP_INFO_Object(name, T) \
    { #name, TSoapKind::Object, false, &T::Type }
#define SOAP_INFO_List(name, T) \
    { #name, TSoapKind::List, false, &T::Type }
#define SOAP_INFO_ListRequired(name, T) \
    { #name, TSoapKind::List, true, &T::Type }

#define SOAP_ACCESSORS(kind, name, ...) SOAP_ACC_##kind(name __VA_OPT__(, ) __VA_ARGS__)
#define SOAP_SPECIFIED(name)             \
    bool name##_Specified() const {      \
        return Slot(I_##name).Specified; \
    }
#define SOAP_ACC_Text(name)                \
    QString name() const {                 \
        return Slot(I_##name).Text;        \
    }                                      \
    void Set##name(const QString& value) { \
        SetText(I_##name, value);          \
    }                                      \
    SOAP_SPECIFIED(name)
#define SOAP_ACC_TextRequired(name) SOAP_ACC_Text(name)
#define SOAP_ACC_NUMBER(name, T)                         \
    T name() const {                                     \
        return static_cast<T>(Slot(I_##name).Number);    \
    }                                                    \
    void Set##name(T value) {                            \
        SetNumber(I_##name, static_cast<qint64>(value)); \
    }                                                    \
    SOAP_SPECIFIED(name)
#define SOAP_ACC_Integer(name) SOAP_ACC_NUMBER(name, int)
#define SOAP_ACC_Int64(name) SOAP_ACC_NUMBER(name, qint64)
#define SOAP_ACC_Byte(name) SOAP_ACC_NUMBER(name, qint8)
#define SOAP_ACC_Enum(name, T) SOAP_ACC_NUMBER(name, T)
#define SOAP_ACC_DateTime(name)       \
    TDateTime name() const {          \
        return Slot(I_##name).Date;   \
    }                                 \
    void Set##name(TDateTime value) { \
        SetDate(I_##name, value);     \
    }                                 \
    SOAP_SPECIFIED(name)
#define SOAP_ACC_Object(name, T)                             \
    T* name() const {                                        \
        return static_cast<T*>(Slot(I_##name).Object.get()); \
    }                                                        \
    void Set##name(std::unique_ptr<T> value) {               \
        SetObject(I_##name, std::move(value));               \
    }                                                        \
    SOAP_SPECIFIED(name)
#define SOAP_ACC_List(name, T)                                                        \
    int name##Count() const {                                                         \
        return static_cast<int>(Slot(I_##name).Items.size());                         \
    }                                                                                 \
    T& name(int index) const {                                                        \
        return static_cast<T&>(*Slot(I_##name).Items.at(static_cast<size_t>(index))); \
    }                                                                                 \
    T& Add##name() {                                                                  \
        return static_cast<T&>(AddItem(I_##name, std::make_unique<T>()));             \
    }                                                                                 \
    SOAP_SPECIFIED(name)
#define SOAP_ACC_ListRequired(name, T) SOAP_ACC_List(name, T)

#define SOAP_NO_FIELDS(F)

#define SOAP_CLASS(Class, BaseClass, FIELDS)                                                    \
    class Class : public BaseClass {                                                            \
    public:                                                                                     \
        Class() : BaseClass(Class::Type()) {}                                                   \
        static const TRemotableType& Type();                                                    \
        enum : int { I_Before_##Class = BaseClass::FieldEnd - 1, FIELDS(SOAP_INDEX) FieldEnd }; \
        FIELDS(SOAP_ACCESSORS)                                                                  \
                                                                                                \
    protected:                                                                                  \
        explicit Class(const TRemotableType& type) : BaseClass(type) {}                         \
    };

#define SOAP_CLASS_TYPE(Class, BaseClass, FIELDS)                                              \
    const TRemotableType& Class::Type() {                                                      \
        static const TRemotableType type{#Class, &BaseClass::Type(), {FIELDS(SOAP_INFO)}, [] { \
                                             return std::unique_ptr<TRemotable>(new Class);    \
                                         }};                                                   \
        return type;                                                                           \
    }

// What the runtime knows of a type: its schema name and namespace, whether its objects are written as
// the body element itself, and the schema names of fields and list items that differ from the binding.
struct TRemotableTypeInfo {
    QString XSName;
    QString Namespace;
    bool Literal = false;
    QHash<QString, QString> PropNames;  // binding field name -> schema name
    QHash<QString, QString> ItemNames;  // list field name -> item element name
};

// A fault sent as a SOAP fault: its code and text, and the texts of the detail element's children.
struct TSoapFaultInfo {
    QString Code;
    QString Text;
    QString DetailName;
    QHash<QString, QString> Detail;
};

class ESOAPFault : public ENetError {
public:
    explicit ESOAPFault(const TSoapFaultInfo& fault)
        : ENetError(fault.Text), FaultCode(fault.Code), FaultString(fault.Text) {}
    QString FaultCode;
    QString FaultString;
};

// A fault whose detail is a fault type of the service: it carries the service's own fields.
class ERemotableException : public ESOAPFault {
public:
    using ESOAPFault::ESOAPFault;
};

// A reply that is not a SOAP answer of the kind asked for.
class ESOAPError : public ENetError {
public:
    using ENetError::ENetError;
};

class TRemClassRegistry {
public:
    void RegisterXSClass(const TRemotableType& type, const QString& nameSpace, const QString& xsName = {},
                         bool literal = false);
    void RegisterXSInfo(const QString& xsName, const QString& nameSpace);  // lists and enumerations
    void RegisterExternalPropName(const TRemotableType& type, const QString& name, const QString& schemaName);
    void RegisterArrayItemName(const TRemotableType& type, const QString& field, const QString& itemName);
    void RegisterFault(const QString& xsName, const QString& nameSpace,
                       std::function<void(const TSoapFaultInfo&)> raise);

    // Nothing registered: the binding's names and no namespace.
    TRemotableTypeInfo Info(const TRemotableType& type) const;
    QString XSInfoNamespace(const QString& xsName) const { return xsInfo_.value(xsName); }
    QString SchemaName(const TRemotableType& declaring, const TSoapFieldInfo& field) const;
    QString ItemName(const TRemotableType& declaring, const TSoapFieldInfo& field) const;
    // Whether the type or one of its ancestors is written as the body element itself.
    bool IsLiteral(const TRemotableType& type) const;
    // Raises the registered exception of a fault whose detail names one; returns otherwise.
    void RaiseFault(const TSoapFaultInfo& fault) const;

private:
    std::map<const TRemotableType*, TRemotableTypeInfo> types_;
    QHash<QString, QString> xsInfo_;
    QHash<QString, std::function<void(const TSoapFaultInfo&)>> faults_;
};

TRemClassRegistry& RemClassRegistry();

// A part of an operation: its namespace (empty: none), and whether it may be sent as xsi:nil.
struct TSoapPartInfo {
    QString Namespace;
    bool Nillable = false;
    bool Optional = false;
};

struct TSoapPortInfo {
    QString Namespace;
    QString Encoding;
    QString SoapAction;  // "%operationName%" stands for the operation's name
    bool Document = false;
    bool Literal = false;
    QHash<QString, QHash<QString, TSoapPartInfo>> Parts;  // operation -> part name -> info
};

class TInvRegistry {
public:
    void RegisterInterface(const QString& portType, const QString& nameSpace, const QString& encoding);
    void RegisterDefaultSOAPAction(const QString& portType, const QString& action);
    void RegisterInvokeOptions(const QString& portType, bool document, bool literal);
    void RegisterParamInfo(const QString& portType, const QString& operation, const QString& part,
                           const QString& nameSpace, bool nillable, bool optional = false);
    const TSoapPortInfo& Port(const QString& portType) const;  // ESOAPError when not registered

private:
    QHash<QString, TSoapPortInfo> ports_;
};

TInvRegistry& InvRegistry();
