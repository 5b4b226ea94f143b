#pragma once
// The compiled-in configuration table over a record type T: rows by key (Tem) and by
// section prefix (Lis). See config_table.h for the storage and the reload rule.
#include <string>
#include <vector>

#include "app/config/config_table.h"

struct CompiledTableKind;

template <typename T>
class ConfigDataTemplate : public ConfigTable<T, CompiledTableKind> {
public:
    using Base = ConfigTable<T, CompiledTableKind>;

    // The rows whose key begins with the prefix and a colon (a key equal to the prefix
    // counts too), in key order. The list is replaced by the next Lis on this table.
    static std::vector<T*>& Lis(std::string prefix) {
        T::InitData();
        Base::arr.clear();
        if (prefix.empty() || prefix.back() != ':') prefix += ':';
        for (const auto& entry : Base::mapdata) {
            // The prefix must lead "key:", so "Com" lists no row of the "Common" section.
            bool leads = (entry.first + ':').compare(0, prefix.size(), prefix) == 0;
            if (leads) Base::arr.push_back(entry.second.get());
        }
        return Base::arr;
    }
};
