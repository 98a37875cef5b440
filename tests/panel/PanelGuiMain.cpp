// The panel's form tests: one program runs each test class in turn.

#include <QApplication>
#include <QTest>

int RunTalvoViewTest(int argc, char** argv);
int RunPanelAccessTest(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);  // as QTEST_MAIN sets it for widget tests
    int failed = 0;
    for (auto run : {RunTalvoViewTest, RunPanelAccessTest}) {
        failed += run(argc, argv);
    }
    return failed;
}
