#pragma once
// A panel of a background image with a centred, wrapped text. This build has the button-less
// form only, the one the game screen's toasts use; the caller positions the dialog (its
// bottom-left corner) and adds it to a parent, which then owns it.
#include "bamboo/core/Color.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/TextLayout.h"

namespace bamboo {
class LabelTTF;
class Sprite;
}  // namespace bamboo

class CDialogLayer : public bamboo::Layer {
public:
    // A dialog without buttons at the dialog font size; autoreleased, null when it cannot be built.
    static CDialogLayer* newDialog(const char* bg, const char* text, const bamboo::Color3B& colour);
    // The same at the given font size.
    static CDialogLayer* newDialog(const char* bg, const char* text, const bamboo::Color3B& colour,
                                   float fontSize);

    // Background (anchored bottom-left at the origin) and the text box over it, text centred
    // both ways whatever alignment says; a null text shows nothing.
    bool initRes(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                 bamboo::TextHAlignment alignment);
    // Replaces the text when it differs byte for byte; box, font and colour stay.
    void setText(const char* text);

    bamboo::Sprite* getBackground() const { return m_pBg; }
    bamboo::LabelTTF* getTextLabel() const { return m_pText; }

protected:
    CDialogLayer() = default;

    bamboo::Sprite* m_pBg = nullptr;
    bamboo::LabelTTF* m_pText = nullptr;
};
