#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>

class CComPortLabels;
class CPortDiscovery;
class QButtonGroup;
class QLabel;
class QLineEdit;

// The Select Communication System dialog: the operator picks a COM port or a Camera Link
// frame grabber (by its maker, or by naming its serial library). Start-up reads the result.
class CCommSelectDlg : public QDialog {
public:
    enum { IDD = 132 };
    enum Kind { KIND_COM = 0, KIND_CAMERA_LINK = 1 };

    // Control ids.
    static constexpr int IDC_RS232C_GROUP = 1118;
    static constexpr int IDC_OPEN_PORT_GROUP = 1117;
    static constexpr int IDC_COM1 = 1119;  // ..1128: "COM 1".."COM10"
    static constexpr int IDC_BOARD_MAKER_GROUP = 1131;
    static constexpr int IDC_EURESYS = 1106;
    static constexpr int IDC_MATROX = 1107;
    static constexpr int IDC_OTHER_FACTORY = 1108;
    static constexpr int IDC_LIBRARY_NAME = 1109;
    static constexpr int IDC_LIBRARY_SUFFIX = 1113;
    static constexpr int IDC_BROWSE = 2110;
    static constexpr int IDC_OPEN = 1111;
    static constexpr int IDC_CANCEL = 1112;
    // Opens the port mapping window.
    static constexpr int IDC_PORTS = 1140;

    // Radio indexes of the board makers' buttons; the COM buttons give port - 1.
    static constexpr int INDEX_EURESYS = 10;
    static constexpr int INDEX_MATROX = 11;
    static constexpr int INDEX_OTHER_FACTORY = 12;

    explicit CCommSelectDlg(QWidget* parent = nullptr);

    // The result, read once the dialog has closed.
    bool IsOpened() const { return m_opened != 0; }
    int GetKind() const { return m_kind; }
    int GetRadioIndex() const { return m_radioIndex; }
    const QString& GetLibraryName() const { return m_libraryName; }

    QWidget* GetDlgItem(int id) const;

    // The label beside COM button `port` (1..10): the device that port reaches, or "not present".
    QLabel* GetPortLabel(int port) const;
    // Where the port mapping window finds devices (nullptr: this machine's).
    void SetPortDiscovery(CPortDiscovery* discovery);

    // How Browse asks for a library file: returns the chosen path, or "" when none was chosen.
    // The platform's file dialog unless replaced (tests).
    using FileChooser = std::function<QString(CCommSelectDlg& dialog)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    static QString ChooseLibraryFile(QWidget* parent, const QString& start);

    // Lets the dialog close itself once it runs: "cancel" presses CANCEL, "open" presses OPEN
    // with the buttons as they are. For unattended runs of the program (see the start-up).
    // False for any other answer; the dialog then waits for the operator.
    bool AnswerByItself(const QString& answer);

    // Handlers, as the buttons call them.
    void OnComPort();
    void OnBoardMaker();
    void OnOtherFactory();
    void OnBrowse();
    void OnOpen();
    void OnCancel();

private:
    // Moves the fields into the controls (false) or the controls into the fields (true).
    void DoDataExchange(bool saveAndValidate);
    void EnableLibraryName(bool enable);

    // Fields, in the order the dialog has always kept them.
    unsigned char m_opened = 0;
    unsigned char m_browsing = 0;
    int m_kind = KIND_COM;
    int m_radioIndex = 0;
    QString m_libraryName;

    QButtonGroup* m_radios = nullptr;
    QLineEdit* m_libraryEdit = nullptr;
    std::map<int, QWidget*> m_controls;
    FileChooser m_chooseFile;
    CComPortLabels* m_portLabels = nullptr;
};
