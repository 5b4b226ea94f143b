/*
 * Identifies a sound held in memory by its leading bytes and works out its duration, sample rate
 * and channel count. WAV chunks are walked by hand, while Ogg Vorbis goes through libvorbisfile,
 * which reads the bytes through a cursor and three callbacks. Both readers repeat the sniff
 * themselves, so each can be called alone, and both write the result only on success.
 */
#include "engine/audio/audio_file.h"

#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "engine/base/bytes.h"

namespace engine {
namespace {

// A read cursor over a file held in memory, for libvorbisfile's callbacks.
struct MemorySource {
    const uint8_t* bytes;
    size_t size;
    size_t pos;
};

size_t memRead(void* ptr, size_t size, size_t nmemb, void* source) {
    auto* m = static_cast<MemorySource*>(source);
    if (size == 0 || m->pos >= m->size) return 0;
    // Only whole items are copied, as fread does: with 10 bytes left and a size of 4, two items
    // are returned and the cursor moves by 8.
    size_t items = (m->size - m->pos) / size;
    if (items > nmemb) items = nmemb;
    std::memcpy(ptr, m->bytes + m->pos, items * size);
    m->pos += items * size;
    return items;
}

int memSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemorySource*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(m->pos);
    else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(m->size);
    else if (whence != SEEK_SET) return -1;
    ogg_int64_t target = base + offset;
    // The end itself is a valid position, because seeking there and asking for the position is how
    // a reader learns the length.
    if (target < 0 || target > static_cast<ogg_int64_t>(m->size)) return -1;
    m->pos = static_cast<size_t>(target);
    return 0;
}

long memTell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->pos); }

}  // namespace

AudioFormat sniffAudioFormat(const uint8_t* bytes, size_t size) {
    if (!bytes) return AudioFormat::Unknown;
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0)
        return AudioFormat::Wav;
    if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0) return AudioFormat::OggVorbis;
    return AudioFormat::Unknown;
}

bool readWavInfo(const uint8_t* bytes, size_t size, AudioFileInfo* out) {
    if (!out || sniffAudioFormat(bytes, size) != AudioFormat::Wav) return false;
    bool haveFmt = false, haveData = false, haveFact = false;
    uint16_t formatTag = 0, channels = 0, blockAlign = 0;
    uint32_t sampleRate = 0, byteRate = 0, factFrames = 0;
    uint64_t dataBytes = 0;
    uint64_t off = 12;
    while (off + 8 <= size && !haveData) {
        const uint8_t* chunk = bytes + off;
        uint64_t chunkSize = readLE32(chunk + 4);
        uint64_t body = off + 8;
        // Cannot wrap below zero, since the loop condition leaves at least 8 bytes after off.
        uint64_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || available < 16) return false;
            formatTag = readLE16(bytes + body);
            channels = readLE16(bytes + body + 2);
            sampleRate = readLE32(bytes + body + 4);
            byteRate = readLE32(bytes + body + 8);
            blockAlign = readLE16(bytes + body + 12);
            haveFmt = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0 && chunkSize >= 4 && available >= 4) {
            factFrames = readLE32(bytes + body);
            haveFact = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataBytes = chunkSize < available ? chunkSize : available;
            haveData = true;
        }
        // A 5-byte chunk at offset 12 has its body at 20 and the next header at 26. The 64-bit
        // offset keeps a huge chunk size from wrapping, so the walk always moves forward.
        off = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
    }
    // The walk stops at the data chunk, so a format chunk placed after it is not found and the
    // read fails.
    if (!haveFmt || !haveData || sampleRate == 0 || channels == 0) return false;

    const bool pcmLike = formatTag == 1 || formatTag == 3 || formatTag == 0xFFFE;
    double duration;
    // The integer division drops a partial last frame: 176402 bytes at 4 per frame and 44100 Hz
    // give 44100 frames, exactly 1 second.
    if (pcmLike && blockAlign > 0) duration = static_cast<double>(dataBytes / blockAlign) / sampleRate;
    else if (haveFact) duration = static_cast<double>(factFrames) / sampleRate;
    else if (byteRate > 0) duration = static_cast<double>(dataBytes) / byteRate;
    else return false;

    out->format = AudioFormat::Wav;
    out->duration = duration;
    out->sampleRate = static_cast<int>(sampleRate);
    out->channels = channels;
    return true;
}

bool readOggInfo(const uint8_t* bytes, size_t size, AudioFileInfo* out) {
    if (!out || sniffAudioFormat(bytes, size) != AudioFormat::OggVorbis) return false;
    MemorySource source{bytes, size, 0};
    // No close callback, because the bytes belong to the caller. The source must outlive vf, which
    // keeps a pointer to it.
    ov_callbacks callbacks{memRead, memSeek, nullptr, memTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return false;
    bool ok = false;
    double total = ov_time_total(&vf, -1);
    vorbis_info* info = ov_info(&vf, -1);
    // libvorbisfile reports a failed total as a negative number.
    if (total >= 0 && info && info->rate > 0) {
        out->format = AudioFormat::OggVorbis;
        out->duration = total;
        out->sampleRate = static_cast<int>(info->rate);
        out->channels = info->channels;
        ok = true;
    }
    ov_clear(&vf);
    return ok;
}

AudioFileInfo readAudioInfo(const uint8_t* bytes, size_t size) {
    // Keeps its defaults when the chosen reader fails, so an unreadable WAV also comes back as
    // Unknown.
    AudioFileInfo info;
    switch (sniffAudioFormat(bytes, size)) {
        case AudioFormat::Wav: readWavInfo(bytes, size, &info); break;
        case AudioFormat::OggVorbis: readOggInfo(bytes, size, &info); break;
        case AudioFormat::Unknown: break;
    }
    return info;
}

}  // namespace engine
