// GameUtils: random draws, the integer lists of the key-value store and the bar list.
#include <climits>
#include <cstdlib>

#include "engine/io/user_default.h"
#include "play/utils/game_utils.h"
#include "toolkit/utils/kq_utils.h"

namespace {

// Clamps to the int range, so sums made in long long never wrap when narrowed: INT_MAX + 5 gives
// INT_MAX.
int saturate(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The piece's leading sign and digits as a decimal integer; 0 without digits.
int leadingInt(const std::string& piece) {
    size_t i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    long long v = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        v = v * 10 + (piece[i] - '0');
        // The limit is one above INT_MAX so that "-2147483648" still reads exactly. Stopping here
        // also keeps v * 10 from overflowing long long on a long run of digits.
        if (v > static_cast<long long>(INT_MAX) + 1) break;  // already past the range: saturates
    }
    return saturate(negative ? -v : v);
}

// Commas go between numbers only: {3, -1, 7} gives "3,-1,7", and an empty list gives an empty
// text.
std::string commaForm(const std::vector<int>& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(list[i]);
    }
    return text;
}

}  // namespace

// ---- randomness ----

bool GameUtils::randomBool() { return KQUtils::randomInt(2) == 1; }

// Takes two draws, first the sign and then the size; a size of 0 is the same under either sign.
int GameUtils::randomInt(int n) {
    const bool positive = randomBool();
    const int v = KQUtils::randomInt(n);
    return positive ? v : -v;
}

engine::Vec2 GameUtils::randomPostion(int min, int max) {
    // The difference may not fit an int: from -2000000000 to 2000000000 it is 4000000000, which
    // becomes INT_MAX.
    const int range = saturate(static_cast<long long>(max) - min);
    float x = static_cast<float>(static_cast<long long>(min) + KQUtils::randomInt(range));
    float y = static_cast<float>(static_cast<long long>(min) + KQUtils::randomInt(range));
    // Each axis draws its own sign, so (30, 40) may also come out as (-30, 40), (30, -40) or (-30,
    // -40).
    if (randomBool()) x = -x;
    if (randomBool()) y = -y;
    return engine::Vec2(x, y);
}

// ---- stored integer lists ----

std::vector<int> GameUtils::getListByKey(const std::string& key) {
    std::vector<int> list;
    KQUtils::parseIntString(engine::UserDefault::getInstance()->getStringForKey(key.c_str(), ""), list);
    return list;
}

// Replaces the whole stored text and flushes at once. The editing methods below read the full
// list, change it and come back here.
void GameUtils::saveListByKey(const std::string& key, const std::vector<int>& list) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setStringForKey(key.c_str(), commaForm(list));
    store->flush();
}

// An index outside the list appends: with {5, 6} and value 9, index 0 gives {9, 5, 6}, while -1
// and 2 both give {5, 6, 9}.
void GameUtils::addDataToListByKey(const std::string& key, int value, int index) {
    std::vector<int> list = getListByKey(key);
    if (index >= 0 && static_cast<size_t>(index) < list.size()) list.insert(list.begin() + index, value);
    else list.push_back(value);
    saveListByKey(key, list);
}

// An index outside the list removes at the nearer end: -1 takes the first number, one past the end
// takes the last. An empty list returns before any write.
void GameUtils::removeDataFromListByKey(const std::string& key, int index) {
    std::vector<int> list = getListByKey(key);
    if (list.empty()) return;
    if (index < 0) list.erase(list.begin());
    else if (static_cast<size_t>(index) >= list.size()) list.pop_back();
    else list.erase(list.begin() + index);
    saveListByKey(key, list);
}

// Unlike adding and removing, an index outside the list changes nothing and writes nothing.
void GameUtils::updateListByKey(const std::string& key, int index, int value, bool add) {
    std::vector<int> list = getListByKey(key);
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
    // A reference into the list, so the save below stores the changed number.
    int& slot = list[static_cast<size_t>(index)];
    slot = add ? saturate(static_cast<long long>(slot) + value) : value;
    saveListByKey(key, list);
}

std::vector<int> GameUtils::getListByString(const std::string& text, bool shuffle) {
    std::vector<int> list;
    KQUtils::parseIntString(text, list);
    // Swaps each number with one at a random place up to and including its own, so a number may
    // stay where it is.
    if (shuffle)
        for (size_t i = 1; i < list.size(); ++i)
            std::swap(list[i], list[static_cast<size_t>(lrand48()) % (i + 1)]);
    return list;
}

// ---- bar list ----

std::string GameUtils::getStringFromVector(const std::vector<int>& list) {
    // A bar follows the last number too: {1, 2} gives "1|2|".
    std::string text;
    for (int v : list) text += std::to_string(v) + '|';
    return text;
}

std::vector<int> GameUtils::getVectorFromString(const std::string& text) {
    std::vector<std::string> pieces;
    // The back() below relies on at least one piece, even for an empty text. Pieces without digits
    // keep their place as 0: "4|x|7|" gives {4, 0, 7}.
    KQUtils::splitBySeparator(text, "|", pieces);
    if (pieces.back().empty()) pieces.pop_back();  // after the trailing bar (or of an empty text)
    std::vector<int> list;
    for (const std::string& piece : pieces) list.push_back(leadingInt(piece));
    return list;
}
