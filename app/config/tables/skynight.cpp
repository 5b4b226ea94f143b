#include "app/config/config_records.h"

// key, speed, pause: the scrolled layers, then the obstacle groups by mode.
void skynight::InitData() {
    using Table = ConfigDataTemplate<skynight>;
    if (!Table::beginLoad()) return;
    // clang-format off
    const skynight rows[] = {
        {"bg_back", 200, 0},
        {"bg_mid", 250, 0},
        {"cloud1", 300, 0},
        {"cloud2", 320, 0},
        {"things01_1", 180, 5},
        {"things01_2", 190, 4},
        {"things02_1", 40, 8},
        {"things02_2", 60, 8},
        {"things03_1", 200, 8},
        {"things03_2", 210, 9},
        {"things04_1", 150, 10},
        {"things04_2", 160, 11},
        {"things05_1", 50, 0},
        {"things05_2", 70, 0},
        {"things06_1", 100, 6},
        {"things06_2", 110, 6},
        {"things07_1", 120, 5},
        {"things07_2", 130, 4},
    };
    // clang-format on
    Table::addRows(rows);
}
