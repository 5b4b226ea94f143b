#pragma once
// The record types of the compiled-in configuration tables. Each is read through
// ConfigDataTemplate<T>::Tem(key); its InitData builds the rows listed in
// app/config/tables/<name>.cpp. Lists inside a row are single strings joined by ":".
#include <string>

#include "app/config/config_data_template.h"

// Platform settings: "Google:" and the setting's name.
struct CommonTemplate {
    std::string key;
    std::string value;
    static void InitData();
    // The value of the setting's row; empty without one.
    static std::string valueOf(const std::string& key);
};

// The dressing room's clothes: "cloth%02d:%02d" (page 1 to 9, item 1 to 4).
struct ClothTemplate {
    std::string key;
    int unlockType = 0;   // 2: granted at unlockLevel; 0 and 1: available from the start
    int unlockLevel = 0;  // the level that grants a type-2 item, else 0
    std::string part;     // "cloth", "head", "item", "shoes"; empty on pages 01 and 02
    static void InitData();
};

// Experience per level: "level%02d"; exp is what that level needs to reach the next.
struct LevelTemplate {
    std::string key;
    int exp = 0;  // -1 for the last level
    static void InitData();
};

// The home scene's missions: "mission%02d".
struct MissionTemplate {
    std::string key;
    int asker = 0;           // 1 to 3
    int game = 0;            // mission game index, 1 to 9
    std::string messageKey;  // the mission's text in the text table
    static void InitData();
};

// The decorations that completed missions add to the home scene: "gift%02d".
struct GiftTemplate {
    std::string key;
    std::string itemTypes;      // per item: 1 picture, 2 skeleton, 3 particle system
    std::string beforeImages;   // shown while the gift is not earned; may be empty
    std::string itemImages;     // the earned gift's resources
    std::string itemHolders;    // placeholder nodes of the items
    std::string beforeHolders;  // placeholder nodes of the before-state items
    std::string itemNames;      // names of the new nodes
    std::string slotGifts;      // the gifts sharing these places, ascending
    int extra1 = 0;
    int extra2 = 0;
    static void InitData();
};

// The home scene's game entries: "into%02d".
struct GameIntoTemplate {
    std::string key;
    std::string nodeName;  // skeleton node under the layout's "tings" layer
    std::string kind;      // "normal", "gopherGame", "monkeyGame" or "anoleGame"
    static void InitData();
};

// The music house's melodies: "music%02d".
struct MusicHouseTemplate {
    std::string key;
    std::string notes;  // note numbers 1 to 16, one per candy
    std::string times;  // launch time of each note's candy, seconds after the song's start
    float speed = 0;    // candy speed, design units per second
    static void InitData();
};

// Where a cake sits on a plate in the tea party: "cake:plate".
struct cakeforplatepos {
    std::string key;
    float x = 0;
    float y = 0;
    static void InitData();
};

// Flight times of the thrown fruit in the monkeys' meal: "boy:%d", "girl:%d".
struct fruitcurve {
    std::string key;
    float flightTime = 0;
    static void InitData();
};

// Scroll speeds of the sky mirror: layers and obstacle groups "things0%d_%d".
struct skynight {
    std::string key;
    float speed = 0;  // design units per second
    float pause = 0;  // seconds between two passes of an obstacle group; 0 for layers
    static void InitData();
};

// Tree-hole animations that must not be picked together: the animation's number.
struct treeholemutex {
    std::string key;
    int excluded1 = 0;
    int excluded2 = 0;  // 0 for none
    static void InitData();
};
