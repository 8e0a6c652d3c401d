#pragma once
// Remotable objects to and from XML elements, by the type table: a field is written when it is
// specified or required, under its schema name and in its declaring type's namespace; list items are
// elements of the item name; a date-time is an xs:dateTime; an absent or nil element leaves the field
// unspecified. Elements are written unprefixed, each declaring its namespace where it changes.

#include <QString>
#include <pugixml.hpp>

#include "platform/net/SoapTypes.h"

namespace SoapXml {

// A new child element in that namespace (empty: none).
pugi::xml_node AddElement(pugi::xml_node parent, const QString& name, const QString& nameSpace);
void SetText(pugi::xml_node element, const QString& text);
QString Text(pugi::xml_node element);
QString LocalName(pugi::xml_node element);
// The first element child of that local name, or the empty node.
pugi::xml_node Child(pugi::xml_node parent, const char* localName);
pugi::xml_node FirstElement(pugi::xml_node parent);
bool IsNil(pugi::xml_node element);
void SetNil(pugi::xml_node element);

QString DateTimeToXS(TDateTime value);
TDateTime XSToDateTime(const QString& text);  // ESOAPError on a text that is not an xs:dateTime

void WriteObject(pugi::xml_node element, const TRemotable& object);
void ReadObject(pugi::xml_node element, TRemotable& object);

}  // namespace SoapXml
