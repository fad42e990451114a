// A build without the layer's X11 parts: the desktop is not looked for before Qt starts, and
// Qt says itself, as it ends the program, that it found none.

#include "Display.h"

std::optional<std::string> MissingDesktop(const CommandLine&, const QtPlatforms&)
{
    return std::nullopt;
}
