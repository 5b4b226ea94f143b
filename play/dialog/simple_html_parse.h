#pragma once
// SimpleHtmlParse: a small colour mark-up for labels. A text is plain runs (white) and
// colour runs, written <color=RRGGBB>text</color> with the colour in hexadecimal.
//
// Reading rules, for text from any source (never reads past the text):
// - a "<" that begins no colour tag is dropped, with a "/" right after it; the rest of the
//   tag is plain text ("<b>" reads "b>");
// - a colour tag is "<color", then "=" and the colour before the first ">"; one without
//   "=" or ">" begins no colour tag (its "<" is dropped as above);
// - the colour is read up to its first non-hexadecimal character (none read: black), and
//   only its low 24 bits count;
// - a run reaches to the next "</color>", or to the end of the text; runs do not nest, so
//   a tag inside a run is part of its text;
// - a "</color>" outside a run is dropped whole.
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "play/dialog/format_string.h"

namespace engine {
class Label;
}

class SimpleHtmlParse {
public:
    // Red from bits 16 to 23, green from 8 to 15, blue from 0 to 7.
    static engine::Color3B int2ccc3(int value);
    // The runs in text order; an empty text gives none.
    static std::vector<FormatString> parseString(const std::string& text);
    // Sets the label's text to the runs' joined text and gives each letter the colour of
    // its run (letters count in code points; a space has no letter and takes no colour).
    // Removes the label's children first. A null label does nothing.
    static void formatLabelWithColor(engine::Label* label, const std::string& text);
};
