/*
 * Builds the dressing room's 36 rows, nine pages of four items. The unlock type goes by page: 0 on
 * page 1, 1 on page 2 and 2 from page 3 on. From there each page p grants its first two items at
 * level 2p - 4 and the other two at 2p - 3, so page 3 uses levels 2 and 3 and page 9 uses 14 and
 * 15.
 */
#include "app/config/config_records.h"

// key, unlockType, unlockLevel, part.
void ClothTemplate::InitData() {
    using Table = ConfigDataTemplate<ClothTemplate>;
    // When the language name has changed, beginLoad frees the old rows, so a pointer got from Tem
    // must not be kept across a language change.
    if (!Table::beginLoad()) return;
    // clang-format off
    const ClothTemplate rows[] = {
        {"cloth01:01", 0, 0, ""},
        {"cloth01:02", 0, 0, ""},
        {"cloth01:03", 0, 0, ""},
        {"cloth01:04", 0, 0, ""},
        {"cloth02:01", 1, 0, ""},
        {"cloth02:02", 1, 0, ""},
        {"cloth02:03", 1, 0, ""},
        {"cloth02:04", 1, 0, ""},
        {"cloth03:01", 2, 2, "cloth"},
        {"cloth03:02", 2, 2, "head"},
        {"cloth03:03", 2, 3, "item"},
        {"cloth03:04", 2, 3, "shoes"},
        {"cloth04:01", 2, 4, "cloth"},
        {"cloth04:02", 2, 4, "head"},
        {"cloth04:03", 2, 5, "item"},
        {"cloth04:04", 2, 5, "shoes"},
        {"cloth05:01", 2, 6, "cloth"},
        {"cloth05:02", 2, 6, "head"},
        {"cloth05:03", 2, 7, "item"},
        {"cloth05:04", 2, 7, "shoes"},
        {"cloth06:01", 2, 8, "cloth"},
        {"cloth06:02", 2, 8, "head"},
        {"cloth06:03", 2, 9, "item"},
        {"cloth06:04", 2, 9, "shoes"},
        {"cloth07:01", 2, 10, "cloth"},
        {"cloth07:02", 2, 10, "head"},
        {"cloth07:03", 2, 11, "item"},
        {"cloth07:04", 2, 11, "shoes"},
        {"cloth08:01", 2, 12, "cloth"},
        {"cloth08:02", 2, 12, "head"},
        {"cloth08:03", 2, 13, "item"},
        {"cloth08:04", 2, 13, "shoes"},
        {"cloth09:01", 2, 14, "cloth"},
        {"cloth09:02", 2, 14, "head"},
        {"cloth09:03", 2, 15, "item"},
        {"cloth09:04", 2, 15, "shoes"},
    };
    // clang-format on
    Table::addRows(rows);
}
