#pragma once
#include <cairo.h>

#include "../Color.h"

namespace assetgen::art {

// The seven piece animals, in the order of the game's piece types.
enum class Animal { Panda, Monkey, Cat, Bird, Rabbit, Bear, Pig };
constexpr int kAnimalCount = 7;

// Expressions the pieces and screens need.
enum class Mood { Normal, Wink, Burn, Happy, Cry };

// Frame-name prefix of an animal ("panda", "monkey", ...).
const char* animalPrefix(Animal a);
// The animal's main fur or feather colour.
Color animalColor(Animal a);

// Draws the animal's head filling a square of side `size` whose top-left corner is (x, y).
// Each animal has its own silhouette (ears, beak, snout) as well as its own colour.
void drawAnimal(cairo_t* cr, Animal a, Mood m, double x, double y, double size);
// A small feather (or tuft of fur) in the animal's colours, filling w x h.
void drawFeather(cairo_t* cr, Animal a, double w, double h);

}  // namespace assetgen::art
