#pragma once
// The configuration table read from an XML file among the assets (the text table
// MessageTemplate). Same storage, lookup and reload rule as the compiled-in tables;
// the record type's InitData reads its file instead of compiled-in rows.
#include "app/config/config_table.h"

struct XmlTableKind;

template <typename T>
class ConfigDataTemplateXml : public ConfigTable<T, XmlTableKind> {};
