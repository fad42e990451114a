// A build without X11.

#include "X11Window.h"

void SetX11IconName(QWidget*) {}

void OnDestroyedFromOutside(QWidget*, std::function<void()>) {}
