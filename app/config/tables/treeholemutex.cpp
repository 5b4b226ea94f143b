/*
 * Loads five rows whose exclusions are mutual: row "2" names 3 and 9, and both of those name 2.
 */
#include "app/config/config_records.h"

// key, excluded1, excluded2.
void treeholemutex::InitData() {
    using Table = ConfigDataTemplate<treeholemutex>;
    if (!Table::beginLoad()) return;
    // clang-format off
    const treeholemutex rows[] = {
        {"1", 8, 0},
        {"2", 3, 9},
        {"3", 2, 9},
        {"8", 1, 0},
        {"9", 2, 3},
    };
    // clang-format on
    Table::addRows(rows);
}
