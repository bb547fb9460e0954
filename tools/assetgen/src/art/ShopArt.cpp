#include "ShopArt.h"

#include <cmath>

#include "../Draw.h"
#include "Icons.h"
#include "Ui.h"

namespace assetgen::art::shop {

using namespace assetgen::draw;

void shopPanel(cairo_t* cr, double w, double h) {
    bambooPanel(cr, 0, 0, w, h);
    // The list starts 165 units below the panel's top and the title covers the top 30.
    const double top = 40, bottom = 160, mid = (top + bottom) / 2;
    bambooLeaf(cr, w * 0.22, mid + 10, M_PI + 0.5, 70, pal::leaf);
    bambooLeaf(cr, w * 0.26, mid + 30, M_PI - 0.2, 56, pal::leaf);
    bambooLeaf(cr, w * 0.78, mid + 10, -0.5, 70, pal::leaf);
    bambooLeaf(cr, w * 0.74, mid + 30, 0.2, 56, pal::leaf);
    coinPile(cr, 12, w / 2, mid + 6, 200, bottom - top - 20);
}

}  // namespace assetgen::art::shop
