/*
 * Turns each edit of a remembered list of texts into a settings write followed by a new set of
 * menu entries. Add, Remove and Clear first call Load, then edit FItems, whose OnChange runs Save.
 * Save writes the section and calls RebuildMenu, which loads once more and so shows what the
 * settings hold. Load detaches OnChange while it fills the list, which keeps this chain from
 * running in circles. A click on a built entry comes back through MenuItemClick, or through Clear
 * for the last item.
 */
#include "framework/UHistoryManager.h"

#include "framework/Pathutil.h"
#include "framework/UAppFrame.h"
#include "framework/USettingsStore.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace pemtrix {

namespace {

constexpr const char* ItemPrefix = "Item";

// The index of a value name "Item<digits>"; -1 for any other name.
long long ItemNumber(const std::string& Name) {
    const size_t n = std::char_traits<char>::length(ItemPrefix);
    // At least one digit and at most nine, so the number stays below 1000000000. "item12" gives
    // 12; "Item" and "Item12a" give -1.
    if (Name.size() <= n || Name.size() > n + 9) return -1;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(Name[i])) != std::tolower(ItemPrefix[i])) return -1;
    for (size_t i = n; i < Name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(Name[i]))) return -1;
    return std::atoll(Name.c_str() + n);
}

// An action can sit in several widgets at once, a tool bar for instance; the first menu among them
// is taken, null when it is in none.
QMenu* MenuOf(QAction* Item) {
    for (QObject* o : Item->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o)) return m;
    return nullptr;
}

} // namespace

void THistoryManager::DeclareProperties(TPropertyBuilder<THistoryManager>& p) {
    p.Str("RegistryKey", &THistoryManager::RegistryKey, &THistoryManager::SetRegistryKey);
    p.Int("Limit", &THistoryManager::Limit, &THistoryManager::SetLimit);
    p.Event("OnMenuClick", &THistoryManager::OnMenuClick, "TOnMenuClick");
    p.Bool("UseAccelerator", &THistoryManager::UseAccelerator, &THistoryManager::SetUseAccelerator)
        .Default(false);
    p.Str("ClearHistoryCaption", &THistoryManager::ClearHistoryCaption,
          &THistoryManager::SetClearHistoryCaption);
}

THistoryManager::THistoryManager(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TStringList>()) {
    // Every change to the list saves it, even one made by a caller through the list that GetItems
    // returns.
    FItems->OnChange = [this](TObject*) { Save(); };
}

THistoryManager::~THistoryManager() {
    // The handler captures this object, so it is detached before the teardown begins.
    FItems->OnChange = nullptr;
    FreeCreatedItems();
}

std::vector<QAction*> THistoryManager::CreatedItems() const {
    std::vector<QAction*> items;
    for (const QPointer<QAction>& a : FCreated)
        if (a) items.push_back(a.data());
    return items;
}

void THistoryManager::SplitKey(std::string& Folder, std::string& Section) const {
    // Macros are expanded at each use, so the stored key keeps them. The parts A, B and C give the
    // folder "A\B" and the section "C"; a single part leaves both empty and throws.
    const std::vector<std::string> parts = PathElements(ExpandMacros(FRegistryKey), "\\");
    Folder.clear();
    Section.clear();
    if (parts.size() >= 2) {
        Section = parts.back();
        for (size_t i = 0; i + 1 < parts.size(); ++i) Folder += (i ? "\\" : "") + parts[i];
    }
    if (Folder.empty() || Section.empty()) throw EHistoryManager("History用のキーがセットされていません");
}

void THistoryManager::Load() {
    std::string folder, section;
    SplitKey(folder, section);
    std::unique_ptr<TRegistryIniFile> ini = OpenRegistryKey(folder, false);
    std::vector<std::pair<long long, std::string>> names;
    if (ini)
        for (const std::string& name : ini->ReadSection(section))
            if (const long long n = ItemNumber(name); n >= 0) names.emplace_back(n, name);
    // Sorted by number, because as text "Item10" would come before "Item2". Names with equal
    // numbers, such as "Item1" and "Item01", keep the order in which they were read.
    std::stable_sort(names.begin(), names.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // With the handler in place, clearing and refilling would call Save, which would overwrite the
    // stored section and, through RebuildMenu, enter Load again.
    TNotifyEvent change = std::move(FItems->OnChange);
    FItems->OnChange = nullptr;
    FItems->Clear();
    // Only the first FLimit entries are read; a limit of 0 or less gives an empty list. Without a
    // settings store there are no names, so ini is not touched here.
    for (size_t i = 0; i < names.size() && static_cast<int>(i) < FLimit; ++i)
        FItems->Add(ini->ReadString(section, names[i].second, ""));
    FItems->OnChange = std::move(change);
}

void THistoryManager::Save() {
    std::string folder, section;
    SplitKey(folder, section);
    {
        // The store writes a new file beside the old one and renames it over, so the list is
        // never lost half-way between the erase and the writes.
        std::unique_ptr<TRegistryIniFile> ini = OpenRegistryKey(folder, true);
        if (ini) {
            // Erased first because a shorter list would leave old values behind: going from five
            // entries to three, Item3 and Item4 would come back at the next Load.
            ini->EraseSection(section);
            for (int i = 0; i < FItems->Count(); ++i)
                ini->WriteString(section, ItemPrefix + std::to_string(i), FItems->Strings(i));
        }
    }
    RebuildMenu();
}

void THistoryManager::Add(const std::string& Text) {
    Load();
    // The update bracket joins the delete, the insert and the trimming into one change, so Save
    // runs once at EndUpdate and not on a half-edited list. With a limit of 3, adding B to A, B, C
    // gives B, A, C; adding D to that gives D, B, A.
    FItems->BeginUpdate();
    try {
        if (const int i = FItems->IndexOf(Text); i >= 0) FItems->Delete(i);
        FItems->Insert(0, Text);
        while (FItems->Count() > std::max(FLimit, 0)) FItems->Delete(FItems->Count() - 1);
    } catch (...) {
        FItems->EndUpdate();
        throw;
    }
    FItems->EndUpdate();
}

int THistoryManager::Remove(const std::string& Text) {
    Load();
    const int i = FItems->IndexOf(Text);
    // The deletion itself triggers Save; when nothing matches, nothing is written.
    if (i >= 0) FItems->Delete(i);
    return i;
}

TStrings* THistoryManager::GetItems() {
    Load();
    // The list stays owned by this object, and the next Load replaces its contents.
    return FItems.get();
}

void THistoryManager::Clear() {
    Load();
    FItems->BeginUpdate();
    FItems->Clear();
    FItems->EndUpdate();
}

void THistoryManager::MenuItemClick(int Index) {
    Load();
    // The list was just reloaded and may be shorter than when the menu was built, so the index is
    // checked again.
    if (Index < 0 || Index >= FItems->Count()) return;
    // A copy, since Add reloads and reorders the list before the event gets the text.
    const std::string entry = FItems->Strings(Index);
    Add(entry);
    if (OnMenuClick) OnMenuClick(this, entry);
}

void THistoryManager::SetRegistryKey(const std::string& Value) {
    if (Value == FRegistryKey) return;
    FRegistryKey = Value;
    RebuildMenu();
}

void THistoryManager::SetLimit(int Value) {
    if (Value == FLimit) return;
    // The settings are not trimmed here. Load merely reads fewer entries, and the surplus goes at
    // the next Save.
    FLimit = Value;
    RebuildMenu();
}

void THistoryManager::SetMenuItem(QAction* Value) {
    if (Value == FMenuItem) return;
    // Done before the marker changes, because RebuildMenu returns early for a null marker and
    // would leave the old entries in the menu.
    FreeCreatedItems();
    FMenuItem = Value;
    RebuildMenu();
}

void THistoryManager::SetUseAccelerator(bool Value) {
    if (Value == FUseAccelerator) return;
    FUseAccelerator = Value;
    RebuildMenu();
}

void THistoryManager::Loaded() {
    TComponent::Loaded();
    RebuildMenu();
}

std::string THistoryManager::EntryCaption(const std::string& Entry, int Index, bool UseAccelerator) {
    if (!UseAccelerator) return Entry;
    const char key = Index < 10 ? static_cast<char>('0' + Index) : static_cast<char>('A' + (Index - 10));
    return std::string("&") + key + " " + Entry;
}

void THistoryManager::FreeCreatedItems() {
    // An item may be freed from inside its own click: it leaves the menu now and goes later.
    for (QPointer<QAction>& a : FCreated)
        if (a) {
            if (QMenu* m = MenuOf(a)) m->removeAction(a);
            a->deleteLater();
        }
    FCreated.clear();
}

void THistoryManager::RebuildMenu() {
    if (!FMenuItem || (ComponentState() & (csLoading | csDesigning))) return;
    FreeCreatedItems();
    // Without a key SplitKey would throw; the old entries are already gone by now.
    if (FRegistryKey.empty()) return;
    Load();
    FMenuItem->setVisible(false);
    if (FItems->Count() == 0) return;
    QMenu* menu = MenuOf(FMenuItem);
    if (!menu) return;
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(FMenuItem.data());
    // Each new action goes before the marker's old successor, so they keep the order in which they
    // are inserted. A null successor, when the marker is last, appends them.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    auto insert = [&](QAction* a) {
        menu->insertAction(before, a);
        FCreated.emplace_back(a);
    };
    auto separator = [&] {
        auto* s = new QAction(menu);
        s->setSeparator(true);
        insert(s);
    };
    // No separator when the marker is the first action, as nothing stands above the entries.
    if (at > 0) separator();
    for (int i = 0; i < FItems->Count(); ++i) {
        auto* a =
            new QAction(QString::fromStdString(EntryCaption(FItems->Strings(i), i, FUseAccelerator)), menu);
        a->setData(i);
        // The position is captured by value, and it stays right because every change of the list
        // builds new actions.
        QObject::connect(a, &QAction::triggered, menu, [this, i] { MenuItemClick(i); });
        insert(a);
    }
    if (!FClearHistoryCaption.empty()) {
        separator();
        auto* c = new QAction(QString::fromStdString(FClearHistoryCaption), menu);
        QObject::connect(c, &QAction::triggered, menu, [this] { Clear(); });
        insert(c);
    }
}

} // namespace pemtrix
