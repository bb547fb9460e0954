#pragma once
// What a lobby that opens the coin shop over itself offers the shop when it closes: the
// lobby's buttons on again and its coin label showing the coins bought. The classic and the
// versus lobby implement it.

class IShopOwner {
public:
    virtual ~IShopOwner() = default;
    virtual void setButtonIsClickable(bool clickable) = 0;
    virtual void updateCoinLabel() = 0;
};
