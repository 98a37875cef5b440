#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "model/TalvoDoc.h"

class CRecentFileList;
class CView;
class QDialog;
class QWidget;

// The settings document as the desktop program holds it: the document logic of the core
// (CTalvoDoc, which keeps the modified flag and does the loading, storing and camera commands)
// with what a window framework adds around it: the file commands and their dialogs, the
// question before unsaved changes are dropped, the recent-file list, the views, and the
// modeless tool windows, at most one of each.
class CAppDocument {
public:
    CAppDocument(CCameraData& data, CRecentFileList& recentFiles);
    ~CAppDocument();
    CAppDocument(const CAppDocument&) = delete;
    CAppDocument& operator=(const CAppDocument&) = delete;

    CTalvoDoc& Core() { return m_doc; }
    CCameraData& Data() { return m_doc.Data(); }
    bool IsModified() const { return m_doc.IsModified(); }
    QString GetPathName() const;
    QString GetTitle() const;

    // Where the document's dialogs and tool windows belong (the main frame).
    void SetParentWindow(QWidget* parent) { m_parent = parent; }

    // ---- Views ---------------------------------------------------------------------
    void AddView(CView* view);
    void RemoveView(CView* view);
    // Every view that has shown the document redraws itself from the settings object.
    void UpdateAllViews();
    void InitialUpdateAllViews();

    // ---- File commands -------------------------------------------------------------
    enum class OpenResult { Opened, Cancelled, Failed };

    // A new document: no file, not modified; the values stay as they are.
    bool OnFileNew();
    void OnFileOpen();
    // Opens a settings file as the document, after offering to save unsaved changes.
    OpenResult OpenDocumentFile(const QString& path);
    bool OnFileSave();
    bool OnFileSaveAs();
    // Asks "Save changes to ...?" when the document is modified. False when the operator
    // cancelled or the save failed: whatever was about to replace the document must not.
    bool SaveModified();

    // Settings as text: the panel's values as the JSON of velancam-cli export, saved where the
    // operator chooses; and the parameters whose values differ between the panel and a
    // settings file, in a small window.
    void OnExportAsText();
    void OnCompareWithFile();

    // How the file commands ask for a file name: returns the path, or "" when cancelled.
    // The platform's file dialogs unless replaced (tests).
    using FilePrompt = std::function<QString(bool save, const QString& proposed)>;
    void SetFilePrompt(FilePrompt prompt) { m_prompt = std::move(prompt); }

    // ---- Interface and Special menu commands ----------------------------------------
    void OnReadFromCamera();
    void OnWriteToCamera();
    void OnSerialPort();
    void OnManualCommand();
    void OnCommandMenu();
    void OnAdjust();
    void ShowWhiteSpotDialog();

    // The tools are provided by their own windows; a command whose window is not provided
    // is not available.
    using ModalToolFactory = std::function<std::unique_ptr<QDialog>(CAppDocument&, QWidget*)>;
    using ToolFactory = std::function<QWidget*(CAppDocument&, QWidget*)>;
    void SetManualCommandDialog(ModalToolFactory make) { m_makeManualCommand = std::move(make); }
    void SetCommandMenuWindow(ToolFactory make) { m_makeCommandMenu = std::move(make); }
    void SetAdjustWindow(ToolFactory make) { m_makeAdjust = std::move(make); }
    void SetWhiteSpotWindow(ToolFactory make) { m_makeWhiteSpot = std::move(make); }
    bool HasManualCommand() const { return static_cast<bool>(m_makeManualCommand); }
    bool HasCommandMenu() const { return static_cast<bool>(m_makeCommandMenu); }
    bool HasAdjust() const { return static_cast<bool>(m_makeAdjust); }
    bool HasWhiteSpot() const { return static_cast<bool>(m_makeWhiteSpot); }

    QWidget* CommandMenuWindow() const { return m_commandMenu; }
    QWidget* AdjustWindow() const { return m_adjust; }
    QWidget* WhiteSpotWindow() const { return m_whiteSpot; }

private:
    bool DoSave(const QString& path);
    enum class FileKind { Settings, SettingsText };
    QString PromptForFile(bool save, const QString& proposed, FileKind kind = FileKind::Settings);
    // The values as the settings file would store them.
    SettingsValues FileValues();
    void ShowToolWindow(QPointer<QWidget>& slot, const ToolFactory& make);

    CTalvoDoc m_doc;
    CRecentFileList& m_recentFiles;
    QWidget* m_parent = nullptr;
    std::vector<CView*> m_views;
    FilePrompt m_prompt;
    // The open file was refused as not a settings file of this program: it stays the
    // document's file, but Save asks for a name instead of writing over it.
    bool m_foreignFile = false;

    ModalToolFactory m_makeManualCommand;
    ToolFactory m_makeCommandMenu;
    ToolFactory m_makeAdjust;
    ToolFactory m_makeWhiteSpot;
    QPointer<QWidget> m_commandMenu;
    QPointer<QWidget> m_adjust;
    QPointer<QWidget> m_whiteSpot;
};
