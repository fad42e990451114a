#pragma once
// The description's pixels and Qt's. A form description gives its sizes and places in pixels
// of the screen it was laid out on, and stores that screen's resolution as PixelsPerInch. Qt
// lays out in logical pixels of 1/96 inch and multiplies those by the scale of the screen it
// draws on, so a description made at 96 pixels per inch is taken as it is, and one made at
// another resolution is first brought to 96; from there Qt scales window, controls and font
// together.
//
// Plain arithmetic on values: any thread.

class QRect;

constexpr int LogicalPixelsPerInch = 96;

// pixels of a screen at pixelsPerInch, in logical pixels, rounded to the nearest.
int ToLogical(int pixels, int pixelsPerInch);
QRect ToLogical(const QRect& rect, int pixelsPerInch);
