// The image import frame docked in the layout editor's tool column: the image-server plug-ins in a
// list, and "取得", which places the picture the chosen server hands over on the page.
#pragma once
#include <QWidget>

#include <memory>
#include <string>

class QComboBox;
class QPushButton;

namespace pemtrix {

class TComponent;
class TDSNotifyCatcher;
class TPluginList;

class TframeImageImport : public QWidget {
public:
    explicit TframeImageImport(QWidget* Parent = nullptr);
    ~TframeImageImport() override;
    TDSNotifyCatcher* Catcher() const { return FCatcher; }
    // The servers listed: the data module's image servers unless a list is given.
    void SetServerList(TPluginList* List);
    QComboBox* ComboBox1() const { return FList; }
    QPushButton* btnImport() const { return FButton; }
    // Fills the list from the servers (also when a draw site is attached).
    void FillList();
    // "取得": false when nothing was placed (no server, no picture); failures of the plug-in raise.
    bool Import();

private:
    TPluginList* Servers() const;
    std::unique_ptr<TComponent> FOwner;
    TDSNotifyCatcher* FCatcher;
    TPluginList* FServers = nullptr;
    QComboBox* FList;
    QPushButton* FButton;
};

} // namespace pemtrix
