#pragma once
// The description's pixels and Qt's: a description laid out at PixelsPerInch is brought to
// Qt's logical pixels of 1/96 inch, from where Qt scales window, controls and font together.
// Plain arithmetic on values: any thread.

class QRect;

constexpr int LogicalPixelsPerInch = 96;

// pixels of a screen at pixelsPerInch, in logical pixels, rounded to the nearest.
int ToLogical(int pixels, int pixelsPerInch);
QRect ToLogical(const QRect& rect, int pixelsPerInch);
