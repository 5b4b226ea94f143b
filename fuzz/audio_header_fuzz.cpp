// Sound file headers (WAV chunks, Ogg Vorbis pages) come from asset files.
#include <cstddef>
#include <cstdint>

#include "engine/audio/audio_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::AudioFileInfo info = engine::readAudioInfo(data, size);
    (void)info;
    return 0;
}
