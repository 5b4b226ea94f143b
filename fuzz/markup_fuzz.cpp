// The colour mark-up on arbitrary text: the runs must come from the text in order, and a
// label formatted with it must read their joined text with every letter it has coloured.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/nodes/font_freetype.h"
#include "engine/nodes/label.h"
#include "play/dialog/simple_html_parse.h"

namespace {

// Larger texts only cost time: each letter sprite the label makes walks all the others.
constexpr size_t kLabelTextLimit = 512;

struct Setup {
    engine::RefPtr<engine::Label> label;
    Setup() {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        label = engine::Label::createWithTTF("", engine::FontFreeType::defaultFontPath(), 16);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<FormatString> runs = SimpleHtmlParse::parseString(text);
    // Every run is a piece of the text, later pieces further on, and none overlap.
    size_t from = 0;
    std::string joined;
    for (const FormatString& run : runs) {
        if (run.text.empty()) continue;
        const size_t at = text.find(run.text, from);
        if (at == std::string::npos) __builtin_trap();
        from = at + run.text.size();
        joined += run.text;
    }
    if (joined.size() > text.size()) __builtin_trap();

    if (setup.label && size <= kLabelTextLimit) {
        SimpleHtmlParse::formatLabelWithColor(setup.label, text);
        if (setup.label->getString() != joined) __builtin_trap();
    }
    // As at the end of a frame: the letter sprites of the last text go.
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
