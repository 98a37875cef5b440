#pragma once

#include <QIcon>

// The program's icon (resource 128): a camera body with its lens. Drawn rather than loaded,
// so it needs no image plugin; the desktop entry installs the same picture as a file.
QIcon AppIcon();
