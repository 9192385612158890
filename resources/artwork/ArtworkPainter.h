#pragma once
// Paints the program's background picture and its icon. The committed PNGs
// in resources/ come from here (target sarvello-artwork); the programs only
// load the PNGs.

#include <QImage>

namespace sarvello::artwork {

inline constexpr int PICTURE_WIDTH = 741;
inline constexpr int PICTURE_HEIGHT = 538;

// A greyscale view along a station platform with a train standing at it, the
// program's name lettered in white at the lower left. Its top-left pixel is
// RGB(254, 254, 254), the colour the window fills around it.
QImage paintBackground();

// The program's icon, a train's front on a blue tile, drawn for size x size.
QImage paintIcon(int size);

}  // namespace sarvello::artwork
