#pragma once

class CCameraData;
class QWidget;

// A tool window together with the adapter that lets it reach the settings object's link. The
// adapter is a base, so it exists before the window that uses it and goes after it.
template <class Camera>
struct ToolCamera {
    explicit ToolCamera(CCameraData& data) : camera(data) {}
    Camera camera;
};

template <class Dialog, class Camera>
class COwningToolDlg : private ToolCamera<Camera>, public Dialog {
public:
    COwningToolDlg(CCameraData& cameraData, QWidget* parent)
        : ToolCamera<Camera>(cameraData), Dialog(ToolCamera<Camera>::camera, parent)
    {
    }
};
