#pragma once
#include <cairo.h>

namespace assetgen::art::shop {

// The coin shop's panel: the bamboo frame, and in the band between its title and its list of
// packs a heap of coins among bamboo leaves, so the band above the list is not bare.
void shopPanel(cairo_t* cr, double w, double h);

}  // namespace assetgen::art::shop
