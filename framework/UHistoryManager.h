// A most-recently-used list kept under a settings key and shown in a menu after a marker item.
// The list is read from the settings before every use and written after every change; nothing is
// kept between uses.
#pragma once
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace pemtrix {

PEMTRIX_EXCEPTION(EHistoryManager, Exception)

using TOnMenuClick = std::function<void(TObject* Sender, const std::string& inString)>;

class THistoryManager : public TComponent {
    PEMTRIX_CLASS(THistoryManager, TComponent)
public:
    explicit THistoryManager(TComponent* AOwner = nullptr);
    ~THistoryManager() override;

    // Reloads; moves Text to the front (an equal entry, compared without regard to case, is
    // removed first) and drops entries beyond Limit; saves.
    void Add(const std::string& Text);
    // Reloads; deletes an equal entry and saves. Its former index, -1 when there was none.
    int Remove(const std::string& Text);
    // Reloads, then the entries, newest first.
    TStrings* GetItems();
    // Reloads, then empties the list and saves.
    void Clear();
    // A click on the menu entry of index Index: Add that entry, then OnMenuClick with it.
    void MenuItemClick(int Index);

    // A settings key path, usually a macro; its last element names the list's section.
    const std::string& RegistryKey() const { return FRegistryKey; }
    void SetRegistryKey(const std::string& Value);
    int Limit() const { return FLimit; }
    void SetLimit(int Value);
    // The marker item: the entries go right after it in its menu, and it is hidden.
    QAction* MenuItem() const { return FMenuItem.data(); }
    void SetMenuItem(QAction* Value);
    bool UseAccelerator() const { return FUseAccelerator; }
    void SetUseAccelerator(bool Value);
    // The caption of a last item that empties the history; empty for none.
    const std::string& ClearHistoryCaption() const { return FClearHistoryCaption; }
    void SetClearHistoryCaption(const std::string& Value) { FClearHistoryCaption = Value; }
    TOnMenuClick OnMenuClick;

    void Loaded() override;
    // The menu items built for the entries (separators and the clear item included), in order.
    std::vector<QAction*> CreatedItems() const;

    // The caption of the entry of index Index, with its accelerator when asked: "&", the digit
    // 0 to 9 or a letter from "A" for 10 on, and a blank.
    static std::string EntryCaption(const std::string& Entry, int Index, bool UseAccelerator);

private:
    static void DeclareProperties(TPropertyBuilder<THistoryManager>& p);
    // The settings key of the folder and the section, from the expanded RegistryKey.
    void SplitKey(std::string& Folder, std::string& Section) const;
    void Load();
    void Save();
    void RebuildMenu();
    void FreeCreatedItems();

    std::unique_ptr<TStringList> FItems;
    std::string FRegistryKey;
    int FLimit = 10;
    QPointer<QAction> FMenuItem;
    bool FUseAccelerator = false;
    std::string FClearHistoryCaption;
    std::vector<QPointer<QAction>> FCreated;
};

} // namespace pemtrix
