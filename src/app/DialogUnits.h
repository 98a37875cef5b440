#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// Dialog layouts are drawn in dialog units, which follow the dialog's font: a horizontal unit is
// a quarter of the font's average character width, a vertical unit an eighth of its height. A
// form laid out in these units keeps its proportions at any font size or screen scale.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QSize Size(int width, int height) const;

    // Places a child of `dialog` at a rectangle given in dialog units from the dialog's top
    // left corner, whatever widget (a group box, say) it sits in.
    void Place(QWidget* dialog, QWidget* child, int x, int y, int width, int height) const;

private:
    int m_baseX = 1;  // average character width, pixels
    int m_baseY = 1;  // character height, pixels
};
