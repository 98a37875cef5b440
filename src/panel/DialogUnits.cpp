#include "panel/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <algorithm>

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average over the letters, rounded the way dialog templates have always been scaled.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = std::max(1, metrics.height());
}

QFont CDialogUnits::FormFont(int points)
{
    QFont f = QApplication::font();
    f.setPointSize(points);
    return f;
}

int CDialogUnits::X(int units) const
{
    return (units * m_baseX + 2) / 4;
}

int CDialogUnits::Y(int units) const
{
    return (units * m_baseY + 4) / 8;
}

QRect CDialogUnits::Rect(const DluRect& r) const
{
    const int left = X(r.x);
    const int top = Y(r.y);
    return {left, top, X(r.x + r.width) - left, Y(r.y + r.height) - top};
}

void CDialogUnits::Place(QWidget* dialog, QWidget* child, int x, int y, int width, int height) const
{
    QPoint origin(X(x), Y(y));
    // Rectangles are relative to the dialog; a child inside a group box is moved by the box's
    // own position.
    for (QWidget* p = child->parentWidget(); p != nullptr && p != dialog; p = p->parentWidget()) {
        origin -= p->pos();
    }
    child->setGeometry(QRect(origin, QSize(X(x + width) - X(x), Y(y + height) - Y(y))));
}
