#pragma once
// Tells the player that the record cannot reach the disk: a dialog with the reason over the
// running screen, once per run of failed saves (the record keeps trying at every save point).
// The desktop store asks it before taking a purchase.
#include <string>

#include "Screens/CDialogLayer.h"

class CSaveNotice : public CDialogLayer {
public:
    // Makes the record's save failures show the dialog.
    static void install();
    // The reason for errno `error` in the player's language ("the storage is full"...).
    static std::string reasonText(int error);
    // The dialog's text for a failed save, and the store's for a refused purchase.
    static std::string savedFailedText(int error);
    static std::string storeClosedText(int error);

    // True when the record is on disk or a write of it lands now; otherwise the store's
    // refusal is shown with the reason and false returned.
    static bool purchasesCanBeKept();

    // Shows `text` over the running screen (in place of the text of a notice already up); the
    // notice stays over whichever screen runs until the player closes it. Null without a
    // running screen or when it cannot be built.
    static CSaveNotice* show(const std::string& text);
    // The notice up, or null.
    static CSaveNotice* current();

    void okCallback(bamboo::Ref* sender);

    const char* overlayName() const override { return "save_failed"; }

    // Above every layer of a screen, the store's question included.
    static constexpr int Z = 1001;
    static constexpr int TAG = 0x5a7e;

protected:
    CSaveNotice() = default;
};
