// File > Export as Text... and File > Compare with File...: the panel's values as JSON text,
// and the differences between the panel and a settings file.

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/AppDocument.h"
#include "app/CompareDlg.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/TalvoApp.h"
#include "model/SettingsText.h"

namespace {

std::string FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

SettingsValues PanelValues()
{
    SettingsValues v{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        v[i] = theCameraData.GetValue(i, 1);
    }
    return v;
}

// What the comparison window lists, a row of texts per difference.
struct Shown {
    QString title;
    QString summary;
    bool listVisible = false;
    QStringList header;
    QList<QStringList> rows;
};

Shown ReadWindow(CCompareDlg& dlg)
{
    Shown s;
    s.title = dlg.windowTitle();
    s.summary = dlg.Summary()->text();
    s.listVisible = dlg.Differences()->isVisibleTo(&dlg);
    QTableWidget* list = dlg.Differences();
    for (int c = 0; c < list->columnCount(); ++c) {
        s.header.append(list->horizontalHeaderItem(c)->text());
    }
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < list->columnCount(); ++c) {
            row.append(list->item(r, c)->text());
        }
        s.rows.append(row);
    }
    return s;
}

}  // namespace

class SettingsTextGuiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTemporaryProfile(); }
    void init()
    {
        ClearProfile();
        QVERIFY(dir.isValid());
    }

    // The panel's values go out as the same JSON as velancam-cli export, beside the document's
    // file and under its name; a save that fails says why and makes no file.
    void exportAsText()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CAppDocument& doc = *app->GetDocument();
        QVERIFY(doc.Core().SendParam(5, 80) >= 0);  // GAIN LEVEL: 2.8640 dB

        const QString qx = dir.filePath(QStringLiteral("bench.qx"));
        QString target = qx;
        QString proposed;
        doc.SetFilePrompt([&](bool save, const QString& offered) {
            proposed = offered;
            return save ? target : QString();
        });
        app->GetMainWnd()->FindMenuItem(ID_FILE_SAVE_AS)->trigger();
        QVERIFY(QFile::exists(qx));

        target = dir.filePath(QStringLiteral("bench-text.json"));
        const int frames = cameras.Frames(1);
        app->GetMainWnd()->FindMenuItem(ID_FILE_EXPORT_TEXT)->trigger();
        QCOMPARE(proposed, dir.filePath(QStringLiteral("bench.json")));
        const std::string text = FileText(target);
        QCOMPARE(text, SettingsToJson(PanelValues()));
        QVERIFY(text.find(R"("index":5,"name":"GAIN LEVEL","value":80,"shown":"2.8640 dB")") !=
                std::string::npos);
        const SettingsTextResult back = SettingsFromJson(text);
        QVERIFY(back.ok);
        QCOMPARE(back.values, PanelValues());
        QCOMPARE(cameras.Frames(1), frames);  // nothing asked of the camera
        QVERIFY(app->GetMainWnd()->GetStatusNote().contains(QStringLiteral("bench-text.json")));
        QVERIFY(!doc.IsModified());  // the document's own file is untouched

        target = dir.filePath(QStringLiteral("no-such-folder/x.json"));
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        app->GetMainWnd()->FindMenuItem(ID_FILE_EXPORT_TEXT)->trigger();
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts[0].contains(QStringLiteral("x.json")), qPrintable(answers.texts[0]));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(answers.Missed(), 0);
    }

    // The window lists what differs between the panel and the file, by name with both values;
    // nothing changes on the panel or the camera.
    void compareWithFile()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CAppDocument& doc = *app->GetDocument();
        const QString qx = dir.filePath(QStringLiteral("line-3.qx"));
        QString chosen;
        doc.SetFilePrompt([&](bool save, const QString&) { return save ? qx : chosen; });
        app->GetMainWnd()->FindMenuItem(ID_FILE_SAVE_AS)->trigger();
        QVERIFY(QFile::exists(qx));

        chosen = qx;
        std::optional<Shown> shown;
        ModalAnswers answers;
        answers.When<CCompareDlg>([&](CCompareDlg& dlg) {
            shown = ReadWindow(dlg);
            dlg.reject();
        });
        app->GetMainWnd()->FindMenuItem(ID_FILE_COMPARE)->trigger();
        QVERIFY(shown);
        QCOMPARE(shown->title, QStringLiteral("Compare with line-3.qx"));
        QCOMPARE(shown->summary, QStringLiteral("No differences"));
        QVERIFY(!shown->listVisible);

        QVERIFY(doc.Core().SendParam(5, 80) >= 0);
        QVERIFY(doc.Core().SendParam(38, 1) >= 0);  // PAINT BLACK ON
        const SettingsValues before = PanelValues();
        const int frames = cameras.Frames(1);
        shown.reset();
        answers.When<CCompareDlg>([&](CCompareDlg& dlg) {
            shown = ReadWindow(dlg);
            dlg.reject();
        });
        app->GetMainWnd()->FindMenuItem(ID_FILE_COMPARE)->trigger();
        QVERIFY(shown);
        QCOMPARE(shown->summary,
                 QStringLiteral("Parameters that differ between the panel and line-3.qx: 2"));
        QVERIFY(shown->listVisible);
        QCOMPARE(shown->header, QStringList({"Index", "Parameter", "Panel", "line-3.qx"}));
        QCOMPARE(shown->rows,
                 QList<QStringList>({{"5", "GAIN LEVEL", "80 (2.8640 dB)", "0 (0.0000 dB)"},
                                     {"38", "PAINT ON/OFF", "1 (ON)", "0 (OFF)"}}));
        QCOMPARE(PanelValues(), before);
        QCOMPARE(cameras.Frames(1), frames);

        // A file that is not a settings file is refused as Open refuses it, with no window.
        const QString shortFile = dir.filePath(QStringLiteral("short.qx"));
        {
            QFile f(shortFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\x17TALVOX", 7);
        }
        chosen = shortFile;
        shown.reset();
        answers.Box(QMessageBox::Ok);
        app->GetMainWnd()->FindMenuItem(ID_FILE_COMPARE)->trigger();
        QCOMPARE(answers.texts.size(), 1);
        QCOMPARE(answers.texts[0], QStringLiteral("Unexpected file format."));
        QVERIFY(!shown);

        chosen = dir.filePath(QStringLiteral("missing.qx"));
        answers.Box(QMessageBox::Ok);
        app->GetMainWnd()->FindMenuItem(ID_FILE_COMPARE)->trigger();
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY2(answers.texts[1].contains(QStringLiteral("missing.qx")),
                 qPrintable(answers.texts[1]));

        chosen.clear();  // cancelled: nothing at all
        app->GetMainWnd()->FindMenuItem(ID_FILE_COMPARE)->trigger();
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY(!shown);
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(SettingsTextGuiTest)
#include "SettingsTextGuiTest.moc"
