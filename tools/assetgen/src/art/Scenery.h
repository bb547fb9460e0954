#pragma once
#include <cairo.h>

// Backgrounds, frames and panels: every function fills a frame of w x h.
namespace assetgen::art::scenery {

void groveBackground(cairo_t* cr, double w, double h);  // helpabout_back: the bamboo grove
// The grove round the game's frame in a desktop window of another shape: the same grove, deeper
// and quieter so the frame stands out.
void windowScenery(cairo_t* cr, double w, double h);
void loadingBackground(cairo_t* cr, double w, double h);    // loading_bg: grove at dawn
void boardContainer(cairo_t* cr, double w, double h);       // classic_container: board and waiting shelf
void topFrame(cairo_t* cr, double w, double h);             // classic_top: leaves at both ends
void topBar(cairo_t* cr, double w, double h, bool versus);  // classic_bg2 / classic_bg3
void decorationLeft(cairo_t* cr, double w, double h);
void decorationRight(cairo_t* cr, double w, double h);
void loseWarning(cairo_t* cr, double w, double h);       // red glow around the board
void propsBar(cairo_t* cr, double w, double h);          // challenge_props_back
void grass(cairo_t* cr, double w, double h, int frame);  // mainmenu_grass1..3
void sunshine(cairo_t* cr, double w, double h);
void progressBack(cairo_t* cr, double w, double h);
void progressFill(cairo_t* cr, double w, double h, bool gold);
void titleBand(cairo_t* cr, double w, double h);         // challenge_waiting_label_back, challenge_lable_back
void bambooFrameBoard(cairo_t* cr, double w, double h);  // pause_bamboo
void capsule(cairo_t* cr, double w, double h);           // coin_background
void namePlate(cairo_t* cr, double w, double h);         // challenge_name_background
void inputBox(cairo_t* cr, double w, double h);
void slotBack(cairo_t* cr, double w, double h);  // props_back
void rule(cairo_t* cr, double w, double h);      // gameover_line, rank_line
void sliderBack(cairo_t* cr, double w, double h);
void sliderThumb(cairo_t* cr, double w, double h);
void spinner(cairo_t* cr, double w, double h);                // waiting_roteimage
void logoBack(cairo_t* cr, double w, double h);               // mainmenu_logo_back
void buttonBack(cairo_t* cr, double w, double h);             // mainmenu_button_back
void levelBoard(cairo_t* cr, double w, double h);             // level_tips
void shopItem(cairo_t* cr, double w, double h);               // shopitem_bg
void headBack(cairo_t* cr, double w, double h);               // challenge_head_back
void switchToggle(cairo_t* cr, double w, double h, bool on);  // setting_open / setting_close

}  // namespace assetgen::art::scenery
