// The connection dialog and the serial-port dialog: their controls, enabling and results.

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/CommSelectDlg.h"
#include "app/SerialPortDlg.h"
#include "app/TalvoApp.h"
#include "model/Connection.h"

using Dlg = CCommSelectDlg;

namespace {

// Looks the id up in whichever of the two dialog types dlg is; another dialog type, or an id that
// is no button, gives null.
QAbstractButton* Button(const QDialog& dlg, int id)
{
    QWidget* w = nullptr;
    if (auto* c = dynamic_cast<const Dlg*>(&dlg)) {
        w = c->GetDlgItem(id);
    } else if (auto* s = dynamic_cast<const CSerialPortDlg*>(&dlg)) {
        w = s->GetDlgItem(id);
    }
    // qobject_cast gives null instead of a wrong pointer for a widget that is not a button.
    return qobject_cast<QAbstractButton*>(w);
}

// Ids of the buttons that are down.
QList<int> Pressed(const Dlg& dlg)
{
    // The ten COM buttons have consecutive ids from IDC_COM1.
    QList<int> ids;
    for (int id = Dlg::IDC_COM1; id < Dlg::IDC_COM1 + 10; ++id) {
        if (Button(dlg, id)->isChecked()) {
            ids.append(id);
        }
    }
    // The three library choices come after the COM buttons, so the list runs in the dialog's index
    // order.
    for (int id : {Dlg::IDC_EURESYS, Dlg::IDC_MATROX, Dlg::IDC_OTHER_FACTORY}) {
        if (Button(dlg, id)->isChecked()) {
            ids.append(id);
        }
    }
    return ids;
}

bool LibraryFieldEnabled(const Dlg& dlg)
{
    // Reads the edit's state, then checks its suffix label and Browse agree with it.
    const bool edit = dlg.GetDlgItem(Dlg::IDC_LIBRARY_NAME)->isEnabled();
    // The field, its label and Browse always go together.
    if (dlg.GetDlgItem(Dlg::IDC_LIBRARY_SUFFIX)->isEnabled() != edit ||
        dlg.GetDlgItem(Dlg::IDC_BROWSE)->isEnabled() != edit) {
        qWarning("library field, label and Browse disagree");
        // Returning the opposite of the edit's state makes the caller's comparison fail whatever
        // value was expected.
        return !edit;  // makes the comparison fail
    }
    return edit;
}

QLineEdit* LibraryEdit(const Dlg& dlg)
{
    // Assumes the library id names a QLineEdit.
    return static_cast<QLineEdit*>(dlg.GetDlgItem(Dlg::IDC_LIBRARY_NAME));
}

void Click(Dlg& dlg, int id)
{
    // A real mouse click, so focus and click signals behave as they do for an operator.
    QTest::mouseClick(Button(dlg, id), Qt::LeftButton);
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTemporaryProfile(); }

    void connectionDialogOpensWithCom1()
    {
        // A new dialog has COM1 down and the library field greyed and empty.
        Dlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Select Communication System"));
        QCOMPARE(Pressed(dlg), QList<int>{Dlg::IDC_COM1});
        QVERIFY(!LibraryFieldEnabled(dlg));
        QCOMPARE(LibraryEdit(dlg)->text(), QString());
        QCOMPARE(static_cast<QLabel*>(dlg.GetDlgItem(Dlg::IDC_LIBRARY_SUFFIX))->text(),
                 QStringLiteral(".so"));
        QCOMPARE(Button(dlg, Dlg::IDC_COM1)->text(), QStringLiteral("COM 1"));
        // One-digit ports keep a space after COM; COM10 has none.
        QCOMPARE(Button(dlg, Dlg::IDC_COM1 + 8)->text(), QStringLiteral("COM 9"));
        QCOMPARE(Button(dlg, Dlg::IDC_COM1 + 9)->text(), QStringLiteral("COM10"));
        QCOMPARE(Button(dlg, Dlg::IDC_OPEN)->text(), QStringLiteral("OPEN"));
        QCOMPARE(Button(dlg, Dlg::IDC_CANCEL)->text(), QStringLiteral("CANCEL"));
        QCOMPARE(Button(dlg, Dlg::IDC_OTHER_FACTORY)->text(), QStringLiteral("Other Factory"));
        // Saves a picture of the dialog into the configured screenshot folder.
        dlg.grab().save(QStringLiteral(VELANCAM_SCREENSHOT_DIR "/velancam-connection.png"));

        // OPEN at once: COM 1.
        QCOMPARE(RunModal(dlg, [&] { Click(dlg, Dlg::IDC_OPEN); }), int(QDialog::Accepted));
        // The OPEN click runs while the dialog is modal; its result comes back as Accepted.
        QVERIFY(dlg.IsOpened());
        QCOMPARE(dlg.GetKind(), int(Dlg::KIND_COM));
        // Index 0 is COM1; the COM buttons take indexes 0 to 9.
        QCOMPARE(dlg.GetRadioIndex(), 0);
    }

    // Clicks in order, then OPEN: what the dialog shows and what it returns, and the library
    // the start-up loads for it.
    void connectionDialogResults_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fieldEnabled");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("library");

        // COM choices have kind 0 and no library; the library choices have kind 1 and indexes 10
        // to 12.
        QTest::newRow("COM10") << QList<int>{Dlg::IDC_COM1 + 9} << "" << false << 0 << 9 << "";
        QTest::newRow("Euresys") << QList<int>{Dlg::IDC_EURESYS} << "" << false << 1 << 10
                                 << "libclseremc.so";
        QTest::newRow("Matrox") << QList<int>{Dlg::IDC_MATROX} << "" << false << 1 << 11
                                << "libclsermtx.so";
        QTest::newRow("other factory, full path")
            << QList<int>{Dlg::IDC_OTHER_FACTORY} << "/opt/grabber/libclserxyz.so.2" << true << 1
            << 12 << "/opt/grabber/libclserxyz.so.2";
        // A name without the suffix gets ".so" appended; a full path with a longer suffix is kept
        // as typed.
        QTest::newRow("other factory, bare name gets the suffix")
            << QList<int>{Dlg::IDC_OTHER_FACTORY} << "libclserxyz" << true << 1 << 12
            << "libclserxyz.so";
        // Choosing a COM port after typing greys the field again and gives kind 0.
        QTest::newRow("other factory, then COM 4")
            << QList<int>{Dlg::IDC_OTHER_FACTORY, Dlg::IDC_COM1 + 3} << "libclserxyz" << false << 0
            << 3 << "";
        QTest::newRow("other factory, then Matrox")
            << QList<int>{Dlg::IDC_OTHER_FACTORY, Dlg::IDC_MATROX} << "libclserxyz" << false << 1
            << 11 << "libclsermtx.so";
    }

    void connectionDialogResults()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, typed);
        QFETCH(bool, fieldEnabled);
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(QString, library);

        Dlg dlg;
        RunModal(dlg, [&] {
            for (int i = 0; i < clicks.size(); ++i) {
                Click(dlg, clicks[i]);
                // Typing follows the first click, while the field is enabled for the library
                // choice.
                if (i == 0 && !typed.isEmpty()) {
                    QTest::keyClicks(LibraryEdit(dlg), typed);
                }
            }
            // The group is exclusive: only the last clicked choice stays down.
            QCOMPARE(Pressed(dlg), QList<int>{clicks.last()});
            QCOMPARE(LibraryFieldEnabled(dlg), fieldEnabled);
            Click(dlg, Dlg::IDC_OPEN);
        });
        QVERIFY(dlg.IsOpened());
        QCOMPARE(dlg.GetKind(), kind);
        QCOMPARE(dlg.GetRadioIndex(), index);
        // The typed name comes back even when a later choice greyed the field.
        QCOMPARE(dlg.GetLibraryName(), typed);
        // A library is worked out only for camera-link kinds.
        if (kind == Dlg::KIND_CAMERA_LINK) {
            QCOMPARE(QString::fromStdString(
                         CameraLinkLibraryFor(index, dlg.GetLibraryName().toStdString())),
                     library);
        }
    }

    // Enter is OPEN wherever the focus is; Esc, the close box and CANCEL all cancel.
    void connectionDialogKeys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Enter on a COM button") << "enter-radio" << true;
        QTest::newRow("Enter in the library field") << "enter-field" << true;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("close box") << "close" << false;
        QTest::newRow("CANCEL") << "cancel" << false;
    }

    void connectionDialogKeys()
    {
        QFETCH(QString, how);
        QFETCH(bool, opened);
        Dlg dlg;
        const int result = RunModal(dlg, [&] {
            if (how == "enter-radio") {
                Click(dlg, Dlg::IDC_COM1 + 2);
                // The click leaves the focus on the COM 3 button.
                QVERIFY(Button(dlg, Dlg::IDC_COM1 + 2)->hasFocus());
                // Return on a radio button still accepts the dialog.
                QTest::keyClick(Button(dlg, Dlg::IDC_COM1 + 2), Qt::Key_Return);
            } else if (how == "enter-field") {
                Click(dlg, Dlg::IDC_OTHER_FACTORY);
                LibraryEdit(dlg)->setFocus();
                QTest::keyClicks(LibraryEdit(dlg), "libx.so");
                QTest::keyClick(LibraryEdit(dlg), Qt::Key_Enter);
            } else if (how == "esc") {
                QTest::keyClick(&dlg, Qt::Key_Escape);
            } else if (how == "close") {
                // close() goes the way of the close box and rejects.
                dlg.close();
            } else {
                Click(dlg, Dlg::IDC_CANCEL);
            }
        });
        QCOMPARE(dlg.IsOpened(), opened);
        QCOMPARE(result, int(opened ? QDialog::Accepted : QDialog::Rejected));
        if (how == "enter-radio") {
            QCOMPARE(dlg.GetRadioIndex(), 2);
        } else if (how == "enter-field") {
            QCOMPARE(dlg.GetLibraryName(), QStringLiteral("libx.so"));
            QCOMPARE(dlg.GetRadioIndex(), int(Dlg::INDEX_OTHER_FACTORY));
        }
    }

    // After Browse the field shows the chosen path and "Other Factory" stays down; a cancelled
    // file dialog keeps what was typed; a second Browse while one is open does nothing.
    void connectionDialogBrowse()
    {
        Dlg dlg;
        int asked = 0;
        QString answer = QStringLiteral("/opt/grabber/libclserabc.so");
        // The chooser clicks Browse again while it is asked; asked staying at 1 shows the second
        // click opened nothing.
        dlg.SetFileChooser([&](Dlg& d) {
            ++asked;
            Click(d, Dlg::IDC_BROWSE);  // while the file dialog is up
            return answer;
        });
        RunModal(dlg, [&] {
            Click(dlg, Dlg::IDC_OTHER_FACTORY);
            Click(dlg, Dlg::IDC_BROWSE);
            QCOMPARE(asked, 1);
            QCOMPARE(LibraryEdit(dlg)->text(), answer);
            QCOMPARE(Pressed(dlg), QList<int>{Dlg::IDC_OTHER_FACTORY});
            QVERIFY(LibraryFieldEnabled(dlg));

            LibraryEdit(dlg)->setText(QStringLiteral("typed-by-hand.so"));
            // An empty answer is what a cancelled file dialog gives.
            answer.clear();  // the file dialog is cancelled
            Click(dlg, Dlg::IDC_BROWSE);
            QCOMPARE(asked, 2);
            // The cancelled Browse left the typed text in place.
            QCOMPARE(LibraryEdit(dlg)->text(), QStringLiteral("typed-by-hand.so"));
            Click(dlg, Dlg::IDC_OPEN);
        });
        QCOMPARE(dlg.GetKind(), int(Dlg::KIND_CAMERA_LINK));
        QCOMPARE(dlg.GetRadioIndex(), int(Dlg::INDEX_OTHER_FACTORY));
        QCOMPARE(dlg.GetLibraryName(), QStringLiteral("typed-by-hand.so"));
    }

    // The file dialog Browse shows, and a file chosen in it.
    void connectionDialogBrowseFileDialog()
    {
        QTemporaryDir dir;
        const QString library = dir.filePath(QStringLiteral("libclserabc.so"));
        // Creates an empty file so the ExistingFile mode accepts the selection.
        QFile(library).open(QIODevice::WriteOnly);

        Dlg dlg;
        ModalAnswers answers;
        // Runs when the file dialog appears, checks its settings and accepts it with the library
        // selected.
        answers.When<QFileDialog>([&](QFileDialog& fd) {
            QCOMPARE(fd.windowTitle(), QStringLiteral("OPEN DLL FILE"));
            QCOMPARE(fd.nameFilters(), (QStringList{QStringLiteral("so file (*.so)"),
                                                    QStringLiteral("all file (*.*)")}));
            QCOMPARE(fd.defaultSuffix(), QStringLiteral("so"));
            QCOMPARE(fd.fileMode(), QFileDialog::ExistingFile);
            // A second Browse while this one is up opens nothing.
            Click(dlg, Dlg::IDC_BROWSE);
            fd.selectFile(library);
            // accept is a slot, so it can be invoked by name.
            QMetaObject::invokeMethod(&fd, "accept");
        });
        RunModal(dlg, [&] {
            Click(dlg, Dlg::IDC_OTHER_FACTORY);
            Click(dlg, Dlg::IDC_BROWSE);
            Click(dlg, Dlg::IDC_OPEN);
        });
        QCOMPARE(answers.Missed(), 0);
        QCOMPARE(dlg.GetLibraryName(), library);
    }

    void connectionDialogAnswersByItself()
    {
        // Each word makes the dialog close by itself during exec with that result.
        for (const char* answer : {"open", "cancel"}) {
            Dlg dlg;
            QVERIFY(dlg.AnswerByItself(QString::fromLatin1(answer)));
            dlg.exec();
            QCOMPARE(dlg.IsOpened(), QByteArray(answer) == "open");
        }
        Dlg dlg;
        // A word other than open or cancel is refused.
        QVERIFY(!dlg.AnswerByItself(QStringLiteral("maybe")));
    }

    // Presets shown, and what OK gives back: only COM1 and COM2 exist here, the speed comes
    // back as preset since its buttons are greyed.
    void serialPortDialog_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("shownPort");
        QTest::addColumn<int>("shownSpeed");
        QTest::addColumn<bool>("chooseCom2");
        QTest::addColumn<int>("resultPort");
        QTest::addColumn<int>("resultSpeed");

        using S = CSerialPortDlg;
        QTest::newRow("COM1") << 1 << 9600 << S::IDC_COM1 << S::IDC_9600 << false << 1 << 9600;
        QTest::newRow("COM2") << 2 << 9600 << S::IDC_COM2 << S::IDC_9600 << false << 2 << 9600;
        // Only COM1 and COM2 exist, so port 5 is shown as COM1 and OK returns 1.
        QTest::newRow("COM5 shows as COM1")
            << 5 << 9600 << S::IDC_COM1 << S::IDC_9600 << false << 1 << 9600;
        // Port 0 and speed 0 show COM1 at 9600, and OK returns those.
        QTest::newRow("nothing opened yet")
            << 0 << 0 << S::IDC_COM1 << S::IDC_9600 << false << 1 << 9600;
        // 19200 stays selected, and OK keeps it while the port changes to 2.
        QTest::newRow("19200 kept")
            << 1 << 19200 << S::IDC_COM1 << S::IDC_19200 << true << 2 << 19200;
        QTest::newRow("switch to COM2")
            << 1 << 9600 << S::IDC_COM1 << S::IDC_9600 << true << 2 << 9600;
    }

    void serialPortDialog()
    {
        QFETCH(int, port);
        QFETCH(int, speed);
        QFETCH(int, shownPort);
        QFETCH(int, shownSpeed);
        QFETCH(bool, chooseCom2);
        QFETCH(int, resultPort);
        QFETCH(int, resultSpeed);

        CSerialPortDlg dlg;
        // Presets go into the members before the dialog runs, and OK writes the result back into
        // them.
        dlg.m_port = port;
        dlg.m_speed = speed;
        const int result = RunModal(dlg, [&] {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Serial Port Selection"));
            dlg.grab().save(QStringLiteral(VELANCAM_SCREENSHOT_DIR "/velancam-serial-port.png"));
            QVERIFY(Button(dlg, shownPort)->isChecked());
            QVERIFY(Button(dlg, shownSpeed)->isChecked());
            // Both speed buttons are greyed, so the speed cannot change.
            QVERIFY(!Button(dlg, CSerialPortDlg::IDC_9600)->isEnabled());
            QVERIFY(!Button(dlg, CSerialPortDlg::IDC_19200)->isEnabled());
            if (chooseCom2) {
                QTest::mouseClick(Button(dlg, CSerialPortDlg::IDC_COM2), Qt::LeftButton);
            }
            QTest::keyClick(&dlg, Qt::Key_Return);  // OK is the default button
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dlg.m_port, resultPort);
        QCOMPARE(dlg.m_speed, resultSpeed);
    }

    void serialPortDialogCancel()
    {
        CSerialPortDlg dlg;
        dlg.m_port = 2;
        const int result = RunModal(dlg, [&] {
            // Clicking COM1 and then CANCEL must leave m_port at its preset.
            QTest::mouseClick(Button(dlg, CSerialPortDlg::IDC_COM1), Qt::LeftButton);
            QTest::mouseClick(Button(dlg, CSerialPortDlg::IDCANCEL), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        // Cancel writes nothing back, so the preset 2 stays.
        QCOMPARE(dlg.m_port, 2);
    }
};

// QTEST_MAIN runs every private slot; the moc include is needed because the Q_OBJECT class sits in
// this file.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
