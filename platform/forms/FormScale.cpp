#include "FormScale.h"

#include <QRect>

#include <cmath>

int ToLogical(int pixels, int pixelsPerInch)
{
    return static_cast<int>(std::lround(static_cast<double>(pixels) * LogicalPixelsPerInch / pixelsPerInch));
}

// Both corners are brought over, so that controls that touch in the description still touch.
QRect ToLogical(const QRect& rect, int pixelsPerInch)
{
    const int left = ToLogical(rect.left(), pixelsPerInch);
    const int top = ToLogical(rect.top(), pixelsPerInch);
    const int right = ToLogical(rect.left() + rect.width(), pixelsPerInch);
    const int bottom = ToLogical(rect.top() + rect.height(), pixelsPerInch);
    return QRect(left, top, right - left, bottom - top);
}
