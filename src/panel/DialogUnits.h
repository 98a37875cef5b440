#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "panel/PanelTables.h"

class QWidget;

// Dialog units of a font: a horizontal unit is a quarter of the average character width, a
// vertical unit an eighth of the character height. Forms and dialogs drawn in these units keep
// their proportions at any font size or screen scale.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    // The font a form or dialog is designed in: the desktop's font at the given point size
    // (the program's forms are all drawn for 8 points).
    static QFont FormFont(int points = 8);

    int X(int units) const;
    int Y(int units) const;
    QSize Size(int width, int height) const { return {X(width), Y(height)}; }

    // A rectangle in pixels from the same origin. Each edge is rounded on its own, so
    // rectangles that meet in dialog units meet in pixels too.
    QRect Rect(const DluRect& r) const;

    // Places a child of `dialog` at a rectangle given in dialog units from the dialog's top
    // left corner, whatever widget (a group box, say) it sits in.
    void Place(QWidget* dialog, QWidget* child, int x, int y, int width, int height) const;

private:
    int m_baseX = 1;  // average character width, pixels
    int m_baseY = 1;  // character height, pixels
};
