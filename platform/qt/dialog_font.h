// The font of the kit's dialogs and the dialog units measured in it, for every toolkit view (the
// control panel's module and the windowed programs).
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace tessel::dialogs {

// "ＭＳ Ｐゴシック" at 9 points, falling back to the face the kit's font configuration maps that
// name to (fonts/tessel-fonts.conf), which the toolkit does not read.
QFont dialogFont();

// Dialog units in pixels: the horizontal base unit is the font's average width of the 52 letters
// A-Z a-z, the vertical one its height; x DLU = x * base x / 4, y DLU = y * base y / 8.
QSize dialogUnits(const QFont& font, int x, int y);
QRect dialogRect(const QFont& font, int x, int y, int width, int height);

}  // namespace tessel::dialogs
