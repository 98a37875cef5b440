/*
 * Builds the About box at a fixed size, placing the drawn program icon, the name-and-version text
 * and a default OK button in dialog units taken from the dialog's font.
 */
#include "app/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/AppIcon.h"
#include "panel/DialogUnits.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About VELANCAM-SX"));
    const CDialogUnits du(font());
    setFixedSize(du.Size(245, 55));

    auto* icon = new QLabel(this);
    du.Place(this, icon, 11, 17, 20, 20);
    // The pixmap is requested at the label's size after Place, so it matches the placed label.
    icon->setPixmap(AppIcon().pixmap(icon->size()));

    auto* text = new QLabel(
        QStringLiteral("VELANCAM-SX Remote\n For Windows XP/2000/NT/Me/98 Ver. 1.0"), this);
    text->setTextFormat(Qt::PlainText);
    du.Place(this, text, 40, 10, 160, 34);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    du.Place(this, ok, 206, 7, 32, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
