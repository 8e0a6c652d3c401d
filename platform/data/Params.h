#pragma once
// Statement and dataset parameters. A parameter's value is a QVariant; dates and times are
// day numbers (TDateTime, a double) told apart by DataType. A typed setter gives the parameter its
// type (so a parameter of type ftUnknown takes the type of the value, and an integer parameter
// given a BCD value becomes BCD); assigning Value directly keeps the type.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/data/FieldType.h"
#include "platform/datetime/DateTime.h"

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
using enum TParamType;

class TParam {
public:
    TParam(QString name, TFieldType dataType, TParamType paramType);

    QString Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptInput;
    QVariant Value;  // null QVariant is SQL NULL

    bool IsNull() const;
    void Clear();
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBlob() const;
    void SetAsString(const QString& value);
    void SetAsInteger(qint64 value);
    void SetAsFloat(double value);
    void SetAsBCD(double value);
    void SetAsDate(TDateTime value);
    void SetAsDateTime(TDateTime value);
    void SetAsTimeStamp(TDateTime value);
    void SetAsBoolean(bool value);
    void SetAsBlob(const QByteArray& value);
    void LoadFromStream(QIODevice& stream, TFieldType blobType = ftBlob);  // the rest of the stream
    void Assign(const TParam& other);
};

class TParams {
public:
    TParams() = default;
    // Input parameters of these types and names, in order: a statement's list made once and refilled.
    TParams(std::initializer_list<std::pair<TFieldType, QString>> typesAndNames);
    TParams(const TParams& other);
    TParams& operator=(const TParams& other);
    TParams(TParams&& other) noexcept = default;
    TParams& operator=(TParams&& other) noexcept = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // Raises EListError "List index out of bounds (N)".
    TParam& operator[](int index) {
        if (index < 0 || index >= Count()) {
            OutOfBounds(index);
        }
        return *items_[static_cast<std::size_t>(index)];
    }
    const TParam& operator[](int index) const { return const_cast<TParams&>(*this)[index]; }
    TParam& CreateParam(TFieldType dataType, const QString& name, TParamType paramType = ptInput);
    // Case-insensitive look-up; ParamByName raises EDatabaseError "Parameter 'X' not found".
    TParam* FindParam(const QString& name) const;
    TParam& ParamByName(const QString& name) const;
    void Clear();
    // Copies by name the values of the parameters that exist in both lists.
    void AssignValues(const TParams& source);

private:
    [[noreturn]] static void OutOfBounds(int index);
    std::vector<std::unique_ptr<TParam>> items_;
};

// Values that stand in for a parameter list's own, one per parameter and in its order, read where
// their owner holds them: a provider binds its rows' values without copying them into parameters.
// Empty: the parameters' own values.
using TParamValues = std::span<const QVariant* const>;

// The params holding these values in place of their own, for a caller that needs whole parameters.
TParams WithValues(const TParams& params, TParamValues values);
