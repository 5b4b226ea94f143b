#include "app/config/config_records.h"

// The deployment's settings. The two mail rows have a Chinese variant and one for every
// other language name; the share mail's "%s" takes the store web link. The social page
// goes by language type instead (the information dialog picks the "_CN" row for type 1).
void CommonTemplate::InitData() {
    using Table = ConfigDataTemplate<CommonTemplate>;
    if (!Table::beginLoad()) return;
    // clang-format off
    const CommonTemplate rows[] = {
        {"Google:THIS_APP_ID", "com.kqplay.littlegarden"},
        {"Google:THIS_APP_STORE_URL", "market://details?id=com.kqplay.littlegarden"},
        {"Google:THIS_APP_STORE_URL_LONG", "https://play.google.com/store/apps/details?id=com.kqplay.littlegarden"},
        {"Google:GOOGLE_ADS_ID", "ca-app-pub-4817302965184470/3726615048"},
        {"Google:GOOGLE_ADS_ID_INTERSTITIAL", "ca-app-pub-4817302965184470/8150192637"},
        // The photo dialog and the information dialog; placeholders until the deployment's own.
        {"Google:SHARE_APP_ID", "kqplay-share-app-id"},
        {"Google:ALBUM_NAME", "LittleGarden"},
        {"Google:SOCIAL_PAGE_URL_CN", "https://www.kqplay.com/zh-cn/follow"},
        {"Google:SOCIAL_PAGE_URL", "https://www.kqplay.com/follow"},
        // The home start page's parents button and the host's more-games button.
        {"Google:PARENTS_PAGE_URL", "https://www.kqplay.com/parents"},
        {"Google:MORE_GAME_SEARCH_URL", "market://search?q=pub:kqplay"},
    };
    const CommonTemplate chineseMail[] = {
        {"Google:EMAIL_FEEDBACK", "support@kqplay.com|小花园 意见反馈 v1.2.0 "},
        {"Google:EMAIL_SHARE", "|看看我在小花园里画的画！|这是我在小花园里完成的作品，快来一起玩吧：%s|"},
    };
    const CommonTemplate otherMail[] = {
        {"Google:EMAIL_FEEDBACK", "support@kqplay.com|Little Garden feedback v1.2.0 "},
        {"Google:EMAIL_SHARE", "|Look what I made in Little Garden!|I made this picture in Little Garden. Come and play too: %s|"},
    };
    // clang-format on
    Table::addRows(rows);
    if (Table::lastLoadLanguage == "Chinese")
        Table::addRows(chineseMail);
    else
        Table::addRows(otherMail);
}

std::string CommonTemplate::valueOf(const std::string& key) {
    CommonTemplate* row = ConfigDataTemplate<CommonTemplate>::Tem(key);
    return row ? row->value : std::string();
}
