// The plug-in page of the picture pickers: the image-server plug-ins in a list, "呼び出し" runs the
// chosen one (it may show its own window) and the page shows the picture it hands over. Without
// plug-ins a warning takes the place of the list. Which entry was chosen is kept for the run.
#pragma once
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

namespace pemtrix {

class TBitmap;
class TImagePanel;
class TPicture;
class TPluginList;

// The most bytes a server may write; a longer bitmap is refused while it is written.
constexpr int64_t kMaxServerImageBytes = int64_t(256) << 20;

// Creates the server of the list's entry Index (handing it the host), runs it and, when it reports
// a picture, reads the bitmap it writes into Into, bounded by kMaxServerImageBytes and by the
// picture pixel budget before any pixels are allocated. False when the server is no image server
// or reports no picture (Into unchanged). Failure codes of the plug-in raise EOleSysError, a bitmap
// that cannot be read EInvalidGraphic; Into is then unchanged too.
bool RunImageServer(TPluginList* Servers, int Index, TBitmap* Into);

class TfrmPluginImprt : public QWidget {
public:
    // Lists the data module's image servers.
    explicit TfrmPluginImprt(QWidget* Parent = nullptr);
    ~TfrmPluginImprt() override;

    // Lists these servers instead (refilled at once).
    void SetServerList(TPluginList* List);
    // Runs the entry the list shows; failures of the plug-in raise and leave the picture as it was.
    void btnExecPluginClick();
    bool HasImage() const;
    TPicture* GetPicture() const;

    // The entry chosen last by the user, shared by every page for the run (0 at first).
    static int RememberedIndex();
    static void ResetSharedState();

    QComboBox* cmbPlugins() const { return FList; }
    QPushButton* btnExecPlugin() const { return FRun; }
    TImagePanel* pnlImage() const { return FImage; }
    QLabel* pnlWarning() const { return FWarning; }

private:
    void FillList();
    TPluginList* Servers() const;
    TPluginList* FServers = nullptr;
    QComboBox* FList;
    QPushButton* FRun;
    TImagePanel* FImage;
    QLabel* FWarning;
};

} // namespace pemtrix
