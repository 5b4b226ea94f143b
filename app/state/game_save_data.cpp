/*
 * Keeps the shared game state in one lazily made object and reads and writes its lasting part
 * through the key-value store. An outfit is changed by parsing its stored text, replacing one
 * field and writing all four back. Won clothes live both in memory and in the store, and
 * addNewCloths() extends the two together. Dates travel as packed day numbers and are turned into
 * serial day counts before they are subtracted.
 */
#include "app/state/game_save_data.h"

#include <cstdlib>

#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/io/user_default.h"
#include "toolkit/utils/kq_utils.h"

namespace {

constexpr int kOutfitFields = 4;
const char* const kDefaultOutfit = "0:0:0:0";
const char* const kDefaultNewCloths = "0";

const char* equipKey(bool girl) { return girl ? "girlEquip" : "boyEquip"; }
const char* newClothsKey(bool girl) { return girl ? "girlNewCloths" : "boyNewCloths"; }

// The four outfit fields of a stored text; a field that is not one digit reads as -1.
// True when the text is exactly four such fields.
bool parseOutfit(const std::string& text, int (&fields)[kOutfitFields]) {
    // The text may split into fewer or more than four pieces: "12:3:0" gives -1, 3, 0, -1 and
    // false, while a fifth piece leaves the fields readable but still gives false.
    std::vector<std::string> pieces;
    GameSaveData::split(text, ":", pieces);
    bool wellFormed = pieces.size() == kOutfitFields;
    for (int i = 0; i < kOutfitFields; ++i) {
        bool digit = i < static_cast<int>(pieces.size()) && pieces[i].size() == 1 && pieces[i][0] >= '0' && pieces[i][0] <= '9';
        fields[i] = digit ? pieces[i][0] - '0' : -1;
        wellFormed = wellFormed && digit;
    }
    return wellFormed;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// True when the day number names a real calendar day.
bool isCalendarDay(int dayInt) {
    int year = dayInt / 10000, month = dayInt / 100 % 100, day = dayInt % 100;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays, so this test has to stay ahead of the lookup.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    int last = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= last;
}

// Days since 1970-01-01 of a calendar day, counted on the calendar alone so that a
// daylight-saving change (a 23- or 25-hour day) never shifts the count.
long daysFromCivil(int year, int month, int day) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yoe = year - era * 400;
    // Days since 1 March: the month term gives 0 for March and 306 for January.
    const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 becomes year 1969, so era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080
    // - 719468 is 0.
    return era * 146097 + doe - 719468;
}

long dayNumber(int dayInt) { return daysFromCivil(dayInt / 10000, dayInt / 100 % 100, dayInt % 100); }

}  // namespace

GameSaveData* GameSaveData::s_instance = nullptr;

GameSaveData* GameSaveData::getInstance() {
    if (!s_instance) {
        // After destroy() the next call comes here again: the clothes lists are reloaded from the
        // store, and the other properties restart at their in-class values.
        s_instance = new GameSaveData();
        s_instance->initNewCloths();
        s_instance->saveFirstDay();
    }
    return s_instance;
}

void GameSaveData::destroy() {
    delete s_instance;
    s_instance = nullptr;
}

void GameSaveData::addScore(int n) { setScore(getScore() + n); }

void GameSaveData::saveOutfitField(int field, int index, bool girl) {
    // One digit per field: a wider index would shift the other fields of the text.
    if (index < 0 || index > 9) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: outfit index %d is not 0 to 9", __func__, index);
        return;
    }
    auto* store = engine::UserDefault::getInstance();
    std::string stored = store->getStringForKey(equipKey(girl), kDefaultOutfit);
    int fields[kOutfitFields];
    if (!parseOutfit(stored, fields))
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: stored outfit \"%s\" is not four digits; rewriting it", __func__,
                     stored.c_str());
    // Only the unreadable fields fall back to 0, the others survive the rewrite: saving hat 2 over
    // "3:x:5:1" stores "3:2:5:1".
    for (int& f : fields)
        if (f < 0) f = 0;
    fields[field] = index;
    std::string text = std::to_string(fields[0]);
    for (int i = 1; i < kOutfitFields; ++i) text += ":" + std::to_string(fields[i]);
    store->setStringForKey(equipKey(girl), text);
}

int GameSaveData::getOutfitField(int field, bool girl) const {
    std::string stored = engine::UserDefault::getInstance()->getStringForKey(equipKey(girl), kDefaultOutfit);
    int fields[kOutfitFields];
    // The result is ignored on purpose of reading field by field: in "3:x:5:1" the shoes still
    // read as 5, and only asking for the hat logs and gives 0.
    parseOutfit(stored, fields);
    if (fields[field] >= 0) return fields[field];
    engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: field %d of stored outfit \"%s\" is unreadable", __func__, field,
                 stored.c_str());
    return 0;
}

// The field numbers are positions in the stored text, so each save and its getter below must use
// the same one.
void GameSaveData::saveCloth(int index, bool girl) { saveOutfitField(0, index, girl); }
void GameSaveData::saveHat(int index, bool girl) { saveOutfitField(1, index, girl); }
void GameSaveData::saveShoes(int index, bool girl) { saveOutfitField(2, index, girl); }
void GameSaveData::saveAddtion(int index, bool girl) { saveOutfitField(3, index, girl); }
int GameSaveData::getSavedCloth(bool girl) const { return getOutfitField(0, girl); }
int GameSaveData::getSavedHat(bool girl) const { return getOutfitField(1, girl); }
int GameSaveData::getSavedShoes(bool girl) const { return getOutfitField(2, girl); }
int GameSaveData::getSavedAddtion(bool girl) const { return getOutfitField(3, girl); }

void GameSaveData::addNewCloths(int id, bool girl) {
    std::string piece = std::to_string(id);
    // The list already starts with the "0" of the stored text: winning 7 first gives {"0", "7"} in
    // memory and "0:7" in the store. Ids are not checked for duplicates, so one added twice is
    // listed twice.
    std::vector<std::string> list = girl ? getGirlNewCloths() : getBoyNewCloths();
    list.push_back(piece);
    if (girl) {
        setGirlNewCloths(list);
    } else {
        setBoyNewCloths(list);
    }
    auto* store = engine::UserDefault::getInstance();
    std::string stored = store->getStringForKey(newClothsKey(girl), kDefaultNewCloths);
    store->setStringForKey(newClothsKey(girl), stored + ":" + piece);
}

void GameSaveData::initNewCloths() {
    auto* store = engine::UserDefault::getInstance();
    // split() appends, so fresh vectors are needed for the setters to replace the old lists rather
    // than extend them.
    std::vector<std::string> girl, boy;
    split(store->getStringForKey(newClothsKey(true), kDefaultNewCloths), ":", girl);
    split(store->getStringForKey(newClothsKey(false), kDefaultNewCloths), ":", boy);
    setGirlNewCloths(girl);
    setBoyNewCloths(boy);
}

void GameSaveData::split(const std::string& text, const std::string& separator, std::vector<std::string>& out) {
    KQUtils::splitBySeparator(text, separator, out);
}

int GameSaveData::getCurDayInt() {
    engine::Date today = engine::DateSource::now();
    // 5 March 2024 becomes 20240305; such numbers sort by date, but their difference is not a
    // number of days.
    int day = today.year * 10000 + today.month * 100 + today.day;
    auto* store = engine::UserDefault::getInstance();
    if (store->getIntegerForKey("firstGameDay", 0) == 0) store->setIntegerForKey("firstGameDay", day);
    return day;
}

// Works through the side effect of getCurDayInt(), which writes only while no first day is stored.
void GameSaveData::saveFirstDay() { getCurDayInt(); }

int GameSaveData::getTimeGap() {
    // Read before getCurDayInt(), which would fill in a missing first day; the 0 is still seen
    // below.
    int first = engine::UserDefault::getInstance()->getIntegerForKey("firstGameDay", 0);
    int today = getCurDayInt();
    if (first == 0) return 0;
    if (!isCalendarDay(first) || !isCalendarDay(today)) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: day %d or %d is not a calendar day", __func__, first, today);
        return 0;
    }
    // From 20240228 to 20240301 is 2 days, where plain subtraction would give 73. The absolute
    // value keeps the gap positive when the clock stands before the first day.
    return static_cast<int>(std::labs(dayNumber(today) - dayNumber(first)));
}

std::time_t GameSaveData::intToTime(int day) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 20240305 is stored as 124, 2 and 5.
    tm.tm_year = day / 10000 - 1900;
    tm.tm_mon = day / 100 % 100 - 1;
    tm.tm_mday = day % 100;
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 1;
    tm.tm_isdst = -1;  // whichever offset the zone has on that day
    return std::mktime(&tm);
}
