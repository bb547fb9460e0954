#pragma once
#include <cairo.h>

// Animation frames and board effects. `i` counts from 0 to n - 1 for an animation of n frames;
// looping animations are periodic so that frame n - 1 runs smoothly into frame 0.
namespace assetgen::art::fx {

void fire(cairo_t* cr, double w, double h, int i, int n);             // flames licking round a piece
void light(cairo_t* cr, double w, double h, int i, int n);            // pulsing halo and glints
void lightning(cairo_t* cr, double w, double h, int i, int n);        // arcs crackling round a piece
void blackhole(cairo_t* cr, double w, double h, int i, int n);        // dark swirl round a piece
void fireEffect(cairo_t* cr, double w, double h, int i, int n);       // a falling fireball
void blackholeEffect(cairo_t* cr, double w, double h, int i, int n);  // a vortex opening and turning
void bomb(cairo_t* cr, double w, double h, int i, int n);             // an explosion that grows and fades
void spark(cairo_t* cr, double w, double h, int i, int n);            // a twinkle
void rocket(cairo_t* cr, double w, double h, int i, int n);           // a rocket flying left
void storm(cairo_t* cr, double w, double h, int i, int n);            // a tornado
void wand(cairo_t* cr, double w, double h, int i, int n);             // a burst of magic stars

void lightningBar(cairo_t* cr, double w, double h, bool horizontal);
void lock(cairo_t* cr, double w, double h);
// One quarter of the lock overlay: qx 0 left / 1 right, qy 0 top / 1 bottom.
void lockPiece(cairo_t* cr, double w, double h, int qx, int qy);
void bone(cairo_t* cr, double w, double h);

// Pieces of the clear's pop, drawn white so the game tints them with the animal's colour.
void popRing(cairo_t* cr, double w, double h);  // a bright ring, soft on both edges
void popDot(cairo_t* cr, double w, double h);   // a round particle with a soft glow
// The soft shadow under a piece held up by the finger.
void liftShadow(cairo_t* cr, double w, double h);

}  // namespace assetgen::art::fx
