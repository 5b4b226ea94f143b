// Common: the keyed sound controller and the preload of the "Common" sound rows.
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_data_template.h"

RHAudioControllerT<SoundTemplate> Common::sound;

void Common::loadCommonEffect() {
    // Keys first: a preload looks rows up again, which may rebuild the listing.
    std::vector<std::string> keys;
    for (const SoundTemplate* row : ConfigDataTemplate<SoundTemplate>::Lis("Common")) keys.push_back(row->key);
    for (const std::string& key : keys) sound.preloadOne(key);
}
