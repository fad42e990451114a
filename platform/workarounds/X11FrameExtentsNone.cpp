// A build without X11: no frame is known before the first map.

#include "X11FrameExtents.h"

std::optional<QMargins> FrameBeforeFirstMap(QWidget*)
{
    return std::nullopt;
}
