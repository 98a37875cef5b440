// View > Line Monitor against the simulated camera: what a read looks like, a refusing camera,
// the filter, copy and save, the bound on its lines, and that it listens only while open.

#include <QAbstractItemModel>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QTableView>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/LineMonitor.h"
#include "app/Resources.h"
#include "model/ParamTable.h"

namespace {

// A column of every row shown.
QStringList Column(CLineMonitor& monitor, int column)
{
    QStringList texts;
    const QAbstractItemModel* model = monitor.Table()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        texts.append(model->index(r, column).data().toString());
    }
    return texts;
}

QStringList LastRows(const QStringList& rows, int n)
{
    return rows.mid(std::max<qsizetype>(0, rows.size() - n));
}

// Opens the monitor through the View menu's command.
CLineMonitor& OpenMonitor(CMainFrame& frame)
{
    frame.OnCommand(ID_VIEW_LINE_MONITOR);
    return *frame.LineMonitor();
}

}  // namespace

class LineMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTemporaryProfile(); }
    void init() { ClearProfile(); }

    // ENQ, ACK, the read frame, ACK, the reply and the host's ACK, each with what it means.
    void readShowsTheWholeExchange()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CMainFrame& frame = *app->GetMainWnd();
        CLineMonitor& monitor = OpenMonitor(frame);
        QVERIFY(monitor.IsOpen());
        QVERIFY(theCameraData.HasTrace());

        QCOMPARE(theCameraData.ReadParam(7), 0);
        QCOMPARE(LastRows(Column(monitor, 1), 6),
                 (QStringList{"host>", "cam>", "host>", "cam>", "cam>", "host>"}));
        QCOMPARE(LastRows(Column(monitor, 2), 6),
                 (QStringList{"ENQ", "ACK", "STX 01FF8111000000 ETX 22", "ACK", "STX 03D000 ETX C3",
                              "ACK"}));
        QCOMPARE(
            LastRows(Column(monitor, 3), 6),
            (QStringList{"announce command", "ready", "read EEPROM common 11 Programable Shutter",
                         "frame accepted", "reply Programable Shutter = 976", "reply accepted"}));
        // The time column counts from the opening; its tooltip tells the wall-clock time.
        const QModelIndex time = monitor.Table()->model()->index(0, 0);
        QVERIFY(
            time.data(Qt::ToolTipRole).toString().contains(QStringLiteral("after the monitor")));
        QVERIFY(!time.data(Qt::BackgroundRole).isValid());
    }

    // Frames refused one after another: each refusal stands out by colour, icon and text, and
    // "Errors only" shows just those.
    void nakStormIsHighlighted()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CLineMonitor& monitor = OpenMonitor(*app->GetMainWnd());
        cameras.hosts[1]->Faults().nakFrames = 100;
        QVERIFY(theCameraData.WriteParam(3, 100) < 0);
        cameras.hosts[1]->Faults().nakFrames = 0;

        const QAbstractItemModel* model = monitor.Table()->model();
        int refused = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex meaning = model->index(r, 3);
            const bool error = meaning.data().toString().startsWith(QStringLiteral("error: "));
            QCOMPARE(model->index(r, 0).data(Qt::BackgroundRole).isValid(), error);
            QCOMPARE(meaning.data(Qt::DecorationRole).isValid(), error);
            refused += meaning.data().toString() == QStringLiteral("error: frame refused");
        }
        QCOMPARE(refused, CCommPort::FRAME_ATTEMPTS);

        monitor.SetFilterIndex(1);
        QCOMPARE(Column(monitor, 3),
                 QStringList(CCommPort::FRAME_ATTEMPTS, QStringLiteral("error: frame refused")));
        monitor.SetFilterIndex(0);
        QVERIFY(model->rowCount() > CCommPort::FRAME_ATTEMPTS);
    }

    // One parameter's filter shows its whole exchanges, the ENQ before the frame too, and
    // Copy and Save give the lines in the text form of velancam-cli --trace.
    void filterCopyAndSave()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CLineMonitor& monitor = OpenMonitor(*app->GetMainWnd());
        QCOMPARE(theCameraData.WriteParam(3, 100), 1);
        QCOMPARE(theCameraData.ReadParam(7), 0);
        QCOMPARE(theCameraData.WriteParam(3, 101), 1);

        const int shutter = monitor.FilterIndexOfParam(7);
        QVERIFY(shutter > 1);
        monitor.SetFilterIndex(shutter);
        QCOMPARE(Column(monitor, 2), (QStringList{"ENQ", "ACK", "STX 01FF8111000000 ETX 22", "ACK",
                                                  "STX 03D000 ETX C3", "ACK"}));
        QCOMPARE(monitor.FilterIndexOfParam(57), monitor.FilterIndexOfParam(56));

        monitor.SetFilterIndex(monitor.FilterIndexOfParam(3));
        QCOMPARE(Column(monitor, 3).filter(QStringLiteral("SHUTTER SPEED")),
                 (QStringList{"write EEPROM common 08 SHUTTER SPEED = 100",
                              "write EEPROM common 08 SHUTTER SPEED = 101"}));

        monitor.SetFilterIndex(shutter);
        monitor.Table()->selectRow(2);
        monitor.CopySelection();
        const QString copied = QApplication::clipboard()->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^ +\\d+\\.\\d{3} host> STX 01FF8111000000 ETX "
                                                   "22\\tread EEPROM common 11 Programable "
                                                   "Shutter\\n$"))
                     .match(copied)
                     .hasMatch(),
                 qPrintable(copied));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trace.txt"));
        QString error;
        QVERIFY(monitor.SaveText(path, error));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        QCOMPARE(text, monitor.ShownText());
        QCOMPARE(text.count(QLatin1Char('\n')), 6);

        // A place that cannot take the file: told why, and nothing claims success.
        QVERIFY(!monitor.SaveText(dir.filePath(QStringLiteral("missing/trace.txt")), error));
        QVERIFY(!error.isEmpty());
    }

    // Paused, the list stands still; the lines that came meanwhile follow on resuming.
    void pauseHoldsLines()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CLineMonitor& monitor = OpenMonitor(*app->GetMainWnd());
        const int before = monitor.Table()->model()->rowCount();
        monitor.SetPaused(true);
        QCOMPARE(theCameraData.ReadParam(7), 0);
        QCOMPARE(monitor.Table()->model()->rowCount(), before);
        QCOMPARE(monitor.HeldLines(), size_t{6});
        QVERIFY(monitor.StatusLabel()->text().contains(QStringLiteral("6")));
        monitor.SetPaused(false);
        QCOMPARE(monitor.Table()->model()->rowCount(), before + 6);
        monitor.Clear();
        QCOMPARE(monitor.Table()->model()->rowCount(), 0);
    }

    // The newest 10 000 lines stay, however many come.
    void bufferKeepsTheNewestLines()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CLineMonitor& monitor = OpenMonitor(*app->GetMainWnd());
        monitor.Clear();
        const int extra = 25;
        for (int i = 0; i < static_cast<int>(CLineLog::CAPACITY) + extra; ++i) {
            LineEntry line;
            line.atMs = static_cast<uint64_t>(i);
            line.sent = true;
            line.bytes = "ENQ";
            line.decoded = "announce command";
            line.error = i % 2 == 1;
            monitor.AddLine(line);
        }
        const QAbstractItemModel* model = monitor.Table()->model();
        QCOMPARE(model->rowCount(), static_cast<int>(CLineLog::CAPACITY));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("0.025"));
        QCOMPARE(model->index(model->rowCount() - 1, 0).data().toString(),
                 QStringLiteral("10.024"));
        monitor.SetFilterIndex(1);
        QCOMPARE(model->rowCount(), static_cast<int>(CLineLog::CAPACITY) / 2);
    }

    // Closed, the monitor is not the link's trace any more, and sees nothing; the View menu's
    // item tells whether it is open.
    void closingRemovesTheTrace()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam"));
        CMainFrame& frame = *app->GetMainWnd();
        QVERIFY(!theCameraData.HasTrace());
        QAction* item = frame.FindMenuItem(ID_VIEW_LINE_MONITOR);
        QVERIFY(item != nullptr);  // in the operators' menu too: it only listens
        CLineMonitor& monitor = OpenMonitor(frame);
        frame.UpdateMenus();
        QVERIFY(item->isChecked());
        QVERIFY(theCameraData.HasTrace());

        QVERIFY(monitor.close());
        QVERIFY(!monitor.IsOpen());
        QVERIFY(!theCameraData.HasTrace());
        frame.UpdateMenus();
        QVERIFY(!item->isChecked());
        const int rows = monitor.Table()->model()->rowCount();
        QCOMPARE(theCameraData.ReadParam(7), 0);
        QCOMPARE(monitor.Table()->model()->rowCount(), rows);

        // Again from the menu: open, then closed by the same command.
        frame.OnCommand(ID_VIEW_LINE_MONITOR);
        QVERIFY(monitor.IsOpen() && theCameraData.HasTrace());
        frame.OnCommand(ID_VIEW_LINE_MONITOR);
        QVERIFY(!monitor.IsOpen() && !theCameraData.HasTrace());
    }

    // Every control has a name for assistive technology.
    void controlsHaveAccessibleNames()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CLineMonitor& monitor = OpenMonitor(*app->GetMainWnd());
        for (QWidget* w : monitor.findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(w) != nullptr ||
                qobject_cast<QComboBox*>(w) != nullptr || w == monitor.Table()) {
                if (w->parentWidget() != monitor.widget()) {
                    continue;  // the dock's own title buttons and the combo's inner parts
                }
                QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
            }
        }
    }
};

QTEST_MAIN(LineMonitorTest)
#include "LineMonitorTest.moc"
