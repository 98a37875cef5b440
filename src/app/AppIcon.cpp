/*
 * Paints the program's icon with QPainter on a 64-unit grid and collects it at several pixel sizes
 * in one QIcon, so each place it appears can use a pixmap drawn near its own size.
 */
#include "app/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace {

QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling by size/64 maps the 64-unit drawing onto any pixmap; at 16 px one unit is a quarter
    // pixel.
    p.scale(size / 64.0, size / 64.0);

    // Body and the grip on its top.
    p.setPen(QPen(QColor(0x20, 0x24, 0x2a), 2));
    p.setBrush(QColor(0x3a, 0x40, 0x4a));
    p.drawRoundedRect(QRectF(4, 16, 56, 40), 6, 6);
    p.setBrush(QColor(0x50, 0x58, 0x64));
    p.drawRoundedRect(QRectF(12, 8, 18, 10), 2, 2);

    // The lens.
    QRadialGradient glass(QPointF(28, 32), 16);
    glass.setColorAt(0.0, QColor(0x9f, 0xd4, 0xff));
    glass.setColorAt(0.6, QColor(0x1d, 0x5f, 0xa8));
    glass.setColorAt(1.0, QColor(0x0b, 0x23, 0x45));
    p.setPen(QPen(QColor(0xc8, 0xcc, 0xd2), 3));
    p.setBrush(glass);
    p.drawEllipse(QPointF(32, 36), 14, 14);

    // The status lamp.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0xd0, 0x5a));
    p.drawEllipse(QPointF(52, 24), 3, 3);
    return pixmap;
}

}  // namespace

QIcon AppIcon()
{
    QIcon icon;
    // Each size is painted separately rather than scaled from one bitmap, so small icons keep
    // antialiased edges.
    for (int size : {16, 24, 32, 48, 64, 128}) {
        icon.addPixmap(DrawIcon(size));
    }
    return icon;
}
