// Accepts files dropped on a window from a file manager: the dropped local paths (whole, of any
// length), optionally only the first, and folders optionally replaced by every file below them.
#pragma once
#include "framework/UHookComponent.h"
#include "platform/streaming/Classes.h"

#include <QPointer>

#include <memory>

class QWidget;

namespace pemtrix {

class TDropFile : public TGetMessageHook {
    PEMTRIX_CLASS(TDropFile, TGetMessageHook)
public:
    explicit TDropFile(TComponent* AOwner = nullptr);
    ~TDropFile() override;

    // Withdraws the old window's acceptance of drops, then makes the new one accept them.
    void SetTargetWindow(QObject* Window) override;
    // The drop events reach the component through its own filter on the window.
    void HookMessage(TMessage&) override {}

    bool OneFileOnly() const { return FOneFileOnly; }
    void SetOneFileOnly(bool v) { FOneFileOnly = v; }
    bool ExpandFolder() const { return FExpandFolder; }
    void SetExpandFolder(bool v) { FExpandFolder = v; }
    TNotifyEvent OnDrop;

    // The paths of the last drop, and how many items it held.
    TStringList* Files() const { return FFiles.get(); }
    int DroppedCount() const { return FDroppedCount; }

protected:
    void DispatchMessage(TMessage& Message) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDropFile>& p);
    class TFilter;
    std::unique_ptr<TFilter> FFilter;
    QPointer<QWidget> FWindow;
    std::unique_ptr<TStringList> FFiles;
    int FDroppedCount = 0;
    bool FOneFileOnly = false;
    bool FExpandFolder = false;
};

} // namespace pemtrix
