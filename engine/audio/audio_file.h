#pragma once
// What the audio engine reads of a sound file: its format and its length. The format is
// told by the file's content, never by its name.
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

enum class AudioFormat { Unknown, Wav, OggVorbis };

struct AudioFileInfo {
    AudioFormat format = AudioFormat::Unknown;
    double duration = -1.0;  // seconds; negative when the file does not tell
    int sampleRate = 0;
    int channels = 0;
};

AudioFormat sniffAudioFormat(const uint8_t* bytes, size_t size);

// RIFF/WAVE: the "fmt " and "data" chunks (and "fact" for compressed data). A data chunk
// that claims more bytes than the file holds counts what is there.
bool readWavInfo(const uint8_t* bytes, size_t size, AudioFileInfo* out);

// Ogg Vorbis through libvorbisfile, from a whole file in memory.
bool readOggInfo(const uint8_t* bytes, size_t size, AudioFileInfo* out);

// Sniffs and reads either format; Unknown with a negative duration otherwise.
AudioFileInfo readAudioInfo(const uint8_t* bytes, size_t size);

}  // namespace engine
