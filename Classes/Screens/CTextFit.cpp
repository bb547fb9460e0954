#include "Screens/CTextFit.h"

#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/TextLayout.h"

const char* const CTextFit::ELLIPSIS = "\xE2\x80\xA6";

bool CTextFit::showWithin(bamboo::LabelTTF* label, const std::string& text, float maxWidth) {
    if (!label) return false;
    label->setString(text);
    if (label->getContentSize().width <= maxWidth) return false;
    const std::u32string chars = bamboo::TextLayout::decodeUtf8(text);
    // The longest head that fits with the ellipsis; every try renders, so halve the range.
    size_t lo = 0, hi = chars.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        label->setString(bamboo::TextLayout::encodeUtf8(chars.substr(0, mid)) + ELLIPSIS);
        if (label->getContentSize().width <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A head ending in spaces would leave a gap before the ellipsis.
    size_t keep = lo;
    while (keep > 0 && chars[keep - 1] == U' ') --keep;
    label->setString(bamboo::TextLayout::encodeUtf8(chars.substr(0, keep)) + ELLIPSIS);
    return true;
}
