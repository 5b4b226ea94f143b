/*
 * Builds the six flight-time rows; a key outside them, such as "boy:1", has no row, and Tem gives
 * null for it.
 */
#include "app/config/config_records.h"

// key, flightTime.
void fruitcurve::InitData() {
    using Table = ConfigDataTemplate<fruitcurve>;
    if (!Table::beginLoad()) return;
    // clang-format off
    const fruitcurve rows[] = {
        {"boy:2", 2},
        {"boy:3", 2.1},
        {"boy:4", 2.2},
        {"girl:1", 2.2},
        {"girl:2", 2.1},
        {"girl:3", 2},
    };
    // clang-format on
    Table::addRows(rows);
}
