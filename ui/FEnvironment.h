// The settings dialog "環境設定": the data disc's folder, hints, the print method, the proxy of the
// Internet access and the image cache. OK writes every setting; Cancel writes nothing.
#pragma once
#include "ui/UEnvironmentRules.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace pemtrix {

class THistoryManager;
class TComponent;

class TfrmEnvironment : public QDialog {
public:
    explicit TfrmEnvironment(QWidget* Parent = nullptr);
    ~TfrmEnvironment() override;

    // Tab 0 ("環境設定") or, for the proxy command, tab 1 ("インターネット設定").
    void SetStartTab(bool Internet);

    // The folder chooser of "参照(&R)..." (its start folder; empty: cancelled) and the cache reset of
    // "クリア"; both can be replaced, the defaults are the non-native folder dialog and the data
    // module's reset.
    std::function<std::string(const std::string& Start)> FolderChooser;
    std::function<void()> ClearCache;

    QTabWidget* Tabs() const { return FTabs; }
    bool ProxyAutoFilled() const { return FAutoFilled; }
    // Brings the enabling of the controls up to date (also after every change).
    void UpdateControls();

    void accept() override;

private:
    void LoadProxy(const TEnvironmentValues& V);
    void Browse();
    void ShowHistory();

    QTabWidget* FTabs = nullptr;
    QRadioButton *FAutoSearch = nullptr, *FManual = nullptr;
    QLineEdit* FPath = nullptr;
    QToolButton* FHistoryButton = nullptr;
    QPushButton* FBrowse = nullptr;
    QRadioButton *FShowHint = nullptr, *FHideHint = nullptr;
    QButtonGroup* FBanding = nullptr;
    QStackedWidget* FBandingPages = nullptr;
    QRadioButton *FNoProxy = nullptr, *FUseProxy = nullptr;
    QLineEdit *FAddress = nullptr, *FPort = nullptr, *FAccount = nullptr, *FPassword = nullptr;
    QCheckBox* FUseAccount = nullptr;
    QLabel *FAddressLabel = nullptr, *FPortLabel = nullptr, *FAccountLabel = nullptr,
           *FPasswordLabel = nullptr;
    QRadioButton *FCacheOn = nullptr, *FCacheOff = nullptr, *FUnlimited = nullptr, *FLimited = nullptr;
    QSpinBox* FCacheSize = nullptr;
    QLabel* FCacheUnit = nullptr;
    std::unique_ptr<TComponent> FComponents;
    THistoryManager* FHistory = nullptr;
    std::string FSystemHost;
    int FSystemPort = 0;
    bool FAutoFilled = false;
    int FBandingValue = 1;
};

// Runs the dialog modally; true after OK.
bool ShowEnvironmentDialog(QWidget* Owner, bool Internet);

} // namespace pemtrix
