// The colour mark-up: runs from text, and the letters of a label coloured run by run.
#include "play/dialog/simple_html_parse.h"

#include <cstdint>

#include "engine/nodes/label.h"
#include "engine/nodes/sprite.h"
#include "engine/nodes/utf8.h"

namespace {

const char kOpenName[] = "color";
const char kClose[] = "</color>";
constexpr size_t kOpenNameLength = sizeof(kOpenName) - 1;
constexpr size_t kCloseLength = sizeof(kClose) - 1;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits from begin up to the first other character, kept to their low 24 bits so a
// long value cannot overflow.
int readColorValue(const std::string& text, size_t begin, size_t end) {
    uint32_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) break;
        value = ((value << 4) | static_cast<uint32_t>(digit)) & 0xFFFFFFu;
    }
    return static_cast<int>(value);
}

}  // namespace

engine::Color3B SimpleHtmlParse::int2ccc3(int value) {
    const auto v = static_cast<uint32_t>(value);
    return engine::Color3B(static_cast<uint8_t>((v >> 16) & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
                           static_cast<uint8_t>(v & 0xFF));
}

std::vector<FormatString> SimpleHtmlParse::parseString(const std::string& text) {
    std::vector<FormatString> runs;
    const size_t n = text.size();
    size_t p = 0;
    while (p < n) {
        const size_t lt = text.find('<', p);
        if (lt != p) {
            const size_t end = lt == std::string::npos ? n : lt;
            FormatString run;
            run.text = text.substr(p, end - p);
            runs.push_back(run);
            p = end;
            continue;
        }
        if (text.compare(p, kCloseLength, kClose) == 0) {
            p += kCloseLength;  // a closing tag with no run open
            continue;
        }
        const bool slash = p + 1 < n && text[p + 1] == '/';
        if (!slash && text.compare(p + 1, kOpenNameLength, kOpenName) == 0) {
            const size_t gt = text.find('>', p);
            const size_t eq = text.find('=', p);
            if (gt != std::string::npos && eq != std::string::npos && eq < gt) {
                const size_t start = gt + 1;
                const size_t close = text.find(kClose, start);
                const size_t end = close == std::string::npos ? n : close;
                FormatString run;
                run.color = int2ccc3(readColorValue(text, eq + 1, gt));
                run.text = text.substr(start, end - start);
                runs.push_back(run);
                p = close == std::string::npos ? n : close + kCloseLength;
                continue;
            }
        }
        // No colour tag: only the "<" (and a "/" after it) goes; the rest reads as text.
        p += slash ? 2 : 1;
    }
    return runs;
}

void SimpleHtmlParse::formatLabelWithColor(engine::Label* label, const std::string& text) {
    if (!label) return;
    const std::vector<FormatString> runs = parseString(text);
    std::string joined;
    std::vector<size_t> runEnds;  // byte offset in joined where each run ends
    for (const FormatString& run : runs) {
        joined += run.text;
        runEnds.push_back(joined.size());
    }
    label->removeAllChildren();
    label->setString(joined);

    // Letters count as the label counts them. A broken UTF-8 sequence cut by a tag may
    // join its neighbour once the tags are gone; then count by prefixes of the joined text.
    std::vector<size_t> letterEnds;
    size_t total = 0;
    for (const FormatString& run : runs) letterEnds.push_back(total += engine::utf8::length(run.text));
    if (total != static_cast<size_t>(label->getStringLength())) {
        for (size_t i = 0; i < runs.size(); ++i) letterEnds[i] = engine::utf8::length(joined.substr(0, runEnds[i]));
    }
    size_t index = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        for (; index < letterEnds[i]; ++index) {
            if (engine::Sprite* letter = label->getLetter(static_cast<int>(index))) letter->setColor(runs[i].color);
        }
    }
}
