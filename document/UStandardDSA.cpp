/*
 * Implements the standard editing commands for a draw site and the tables from which their actions
 * are built. A command shapes its target list in MakeList, does work for the whole run in
 * ExecuteFirst and handles one object in EachObject. Copy, cut, clear, paste, undo and redo also
 * accept text fields and branch on the target, so the same shortcut serves a focused edit or the
 * drawing. At the end, a registry maps class names to constructors, and CreateStandardActions
 * turns a configuration table into actions through it.
 */
#include "document/UStandardDSA.h"

#include "document/UDODesigner.h"
#include "document/UDOFunc.h"
#include "document/UDrawSite.h"
#include "document/ULabelObject.h"
#include "framework/UAppFrame.h"
#include "imaging/UPictureEX.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>

#include <map>

namespace pemtrix {

namespace {

// The line edit a text-field command works on: the focused edit itself or a combo box's.
QLineEdit* EditOf(QObject* Target) {
    // Null for a combo box that is not editable, so callers have to test the result.
    if (auto* combo = qobject_cast<QComboBox*>(Target)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(Target);
}

bool IsTextField(QObject* Target) {
    // Stays true for a combo box without a line edit. The command is then disabled for that field
    // instead of being applied to the drawing.
    return qobject_cast<QComboBox*>(Target) || qobject_cast<QLineEdit*>(Target);
}

const QMimeData* ClipboardData() {
    return QApplication::clipboard()->mimeData();
}

bool ClipboardHasText() {
    const QMimeData* data = ClipboardData();
    return data && data->hasText();
}

// The object's change runs, then it leaves its site; its delete record owns it from then on.
void TakeOffSite(TDrawObject* Target) {
    // Changed has to come first, while the object still has its parent.
    Target->Changed();
    Target->SetParent(nullptr);
}

// Keeps the objects of List that Keep accepts, in their order.
template <class F> void KeepOnly(TDOList& List, F Keep) {
    // Objects that are turned down merely leave the list; they are not deleted.
    TDOList kept;
    for (TDrawObject* o : List.Vector())
        if (Keep(o)) kept.Add(o);
    List = kept;
}

} // namespace

// --------------------------------------------------------------------------------- z-order

TDSABringToFront::TDSABringToFront(QObject* Parent) : TStandardDSA(Parent) {
    SetActionType(atLayer);
}

void TDSABringToFront::EachObject(TDrawSite*, TDrawObject* Target) {
    Target->BringToFrontInLayer();
}

TDSASendToBack::TDSASendToBack(QObject* Parent) : TStandardDSA(Parent) {
    SetActionType(atLayer);
    // Working from the front keeps the relative order: with A behind B, B is sent back first and A
    // then lands behind it.
    SetFromFront(true);
}

void TDSASendToBack::EachObject(TDrawSite*, TDrawObject* Target) {
    Target->SendToBackInLayer();
}

// ------------------------------------------------------------------------- TStandardEditDSA

TStandardEditDSA::TStandardEditDSA(QObject* Parent) : TStandardDSA(Parent) {
    // Goes through the setter so that the format and its cached name are filled together.
    SetClipboardFormat(TDOList::DefaultObjectClipboardFormat);
}

void TStandardEditDSA::SetClipboardFormat(const std::string& Value) {
    FClipboardFormat = Value;
    // The namespace qualifier is needed because the class has a member of the same name, which
    // would hide the function.
    FFormatName = pemtrix::ClipboardFormatName(Value);
}

bool TStandardEditDSA::HandlesTarget(QObject* Target) {
    return IsTextField(Target) || TStandardDSA::HandlesTarget(Target);
}

bool TStandardEditDSA::CanEdit(QLineEdit* Edit) {
    // The rule for copy, cut and clear, which need a selection; paste replaces it with its own. A
    // null edit counts as not editable.
    return Edit && Edit->hasSelectedText();
}

void TStandardEditDSA::UpdateTarget(QObject* Target) {
    if (IsTextField(Target))
        setEnabled(CanEdit(EditOf(Target)));
    else
        TStandardDSA::UpdateTarget(Target);
}

void TStandardEditDSA::ExecuteTarget(QObject* Target) {
    if (IsTextField(Target)) {
        if (QLineEdit* e = EditOf(Target)) Edit(e);
    } else {
        TStandardDSA::ExecuteTarget(Target);
    }
}

// ------------------------------------------------------------------------ copy, cut, clear

void TDSACopy::ExecuteFirst(TDrawSite*) {
    // The list is copied in a single call, so the clipboard receives the objects as one block.
    TargetList().CopyToClipboard(ClipboardFormat());
}

void TDSACopy::Edit(QLineEdit* Edit) {
    Edit->copy();
}

TDSACut::TDSACut(QObject* Parent) : TStandardEditDSA(Parent) {
    SetActionType(atDelete);
}

void TDSACut::ExecuteFirst(TDrawSite*) {
    // Copying belongs here and not in EachObject, which detaches the objects from the site one
    // after another.
    TargetList().CopyToClipboard(ClipboardFormat());
}

void TDSACut::EachObject(TDrawSite*, TDrawObject* Target) {
    TakeOffSite(Target);
}

void TDSACut::Edit(QLineEdit* Edit) {
    Edit->cut();
}

TDSAClear::TDSAClear(QObject* Parent) : TStandardEditDSA(Parent) {
    SetActionType(atDelete);
}

void TDSAClear::EachObject(TDrawSite*, TDrawObject* Target) {
    TakeOffSite(Target);
}

void TDSAClear::Edit(QLineEdit* Edit) {
    // With a selection del() removes just that. Without one it would delete the character to the
    // right of the cursor, a case in which CanEdit has the command disabled.
    Edit->del();
}

// ----------------------------------------------------------------------------------- paste

TDSAPaste::TDSAPaste(QObject* Parent) : TStandardEditDSA(Parent) {
    SetActionType(atAdd);
}

TDSAPaste::~TDSAPaste() {
    FreeUnplaced();
}

bool TDSAPaste::CanEdit(QLineEdit* Edit) {
    // Pasting needs text on the clipboard rather than a selection in the field.
    return Edit && ClipboardHasText();
}

void TDSAPaste::Edit(QLineEdit* Edit) {
    Edit->paste();
}

void TDSAPaste::UpdateTarget(QObject* Target) {
    if (IsTextField(Target)) {
        TStandardEditDSA::UpdateTarget(Target);
        return;
    }
    const QMimeData* data = ClipboardData();
    // Any of the three kinds that MakeList can use enables the command. This looks at which
    // formats are present, not at whether the block can be read.
    setEnabled(data && (data->hasFormat(QString::fromStdString(ClipboardFormatName())) ||
                        ClipboardHasPicture(data) || data->hasText()));
}

void TDSAPaste::FreeUnplaced() {
    // An object with neither parent nor owner still belongs to this command and is deleted; one
    // that has either is left to it. The list is emptied in both cases, so no pointer stays behind
    // and a repeated call does nothing.
    for (TDrawObject* o : TargetList().Vector())
        if (!o->Parent() && !o->Owner()) delete o;
    TargetList().Clear();
}

void TDSAPaste::MakeList(TDrawSite* Site) {
    // Leftovers of an earlier run are released before the list is filled again.
    FreeUnplaced();
    // A block that another program put under our type and that the reader refuses is passed over
    // quietly: nothing is created from it, and no picture or text stands in for it.
    try {
        TargetList().PasteFromClipboard(ClipboardFormat());
    } catch (const std::exception&) {
        // Objects read before the failure are released as well, so a damaged block adds nothing.
        FreeUnplaced();
        return;
    }
    if (TargetList().Count() > 0) {
        KeepObjectsInRect(TargetList(), TRect{0, 0, Site->LogWidth(), Site->LogHeight()});
        return;
    }
    // No objects: a picture, else a text, becomes a new object through the designers, which
    // record its addition themselves; the list stays empty, so no run follows.
    const QMimeData* data = ClipboardData();
    if (!data) return;
    // A picture is preferred when the clipboard offers both a picture and text.
    if (ClipboardHasPicture(data))
        DesignerList().InsertObject(Site, "TLOImagePaste");
    else if (data->hasText())
        DesignerList().InsertObject(Site, "TLOTextPaste");
}

void TDSAPaste::ExecuteTarget(QObject* Target) {
    if (IsTextField(Target)) {
        TStandardEditDSA::ExecuteTarget(Target);
        return;
    }
    // Objects that a failure kept from their place do not outlive the command.
    try {
        TStandardEditDSA::ExecuteTarget(Target);
    } catch (...) {
        // Frees what was not placed, then passes the same exception on to the caller.
        FreeUnplaced();
        throw;
    }
    // After a successful run the objects have their place on the site, so this merely empties the
    // list.
    FreeUnplaced();
}

void TDSAPaste::ExecuteFirst(TDrawSite* Site) {
    // The old selection is dropped once for the run, so that the pasted objects end up as the
    // selection.
    Site->SelectAll(false);
}

void TDSAPaste::EachObject(TDrawSite* Site, TDrawObject* Target) {
    // Gives the object its owner and then its place on the site. From here on FreeUnplaced leaves
    // it alone, so it is no longer this command's to delete.
    Site->InsertComponent(Target);
    Site->AddDrawObject(Target);
    Target->SetSelected(true);
}

// ------------------------------------------------------------------------------ select all

TDSASelectAll::TDSASelectAll(QObject* Parent) : TStandardDSA(Parent) {
    // Without this the targets would be limited to objects that are already selected.
    SetSelectedOnly(false);
}

void TDSASelectAll::EachObject(TDrawSite*, TDrawObject* Target) {
    Target->SetSelected(true);
}

// ----------------------------------------------------------------------------------- locks

TDSALock::TDSALock(QObject* Parent) : TStandardDSA(Parent) {
    SetActionType(atChange);
}

void TDSALock::MakeList(TDrawSite* Site) {
    TStandardDSA::MakeList(Site);
    // Keeps the objects whose state would really change: locking takes those that can move,
    // unlocking those that cannot. Objects already in the wanted state stay untouched.
    KeepOnly(TargetList(), [this](TDrawObject* o) { return o->Movable() == FLockValue; });
}

void TDSALock::EachObject(TDrawSite*, TDrawObject* Target) {
    Target->SetMovable(!FLockValue);
}

TDSAUnlock::TDSAUnlock(QObject* Parent) : TDSALock(Parent) {
    // Unlocking is the same command with the value reversed, both in the filter and in what
    // EachObject sets.
    FLockValue = false;
}

// ------------------------------------------------------------------------------ undo, redo

bool TDSAUndo::HandlesTarget(QObject* Target) {
    return IsTextField(Target) || TStandardDSA::HandlesTarget(Target);
}

void TDSAUndo::UpdateTarget(QObject* Target) {
    bool can;
    if (IsTextField(Target)) {
        // A text field has its own undo history, which is separate from the drawing's.
        QLineEdit* e = EditOf(Target);
        can = e && e->isUndoAvailable();
    } else {
        can = History().CanUndo();
    }
    setEnabled(can);
    // The name of the step comes from the drawing's history, so a text field gets the plain
    // caption.
    if (can && !IsTextField(Target))
        setText(QString::fromStdString(History().UndoCaption()) + "の取り消し(&U)");
    else
        setText("取り消し(&U)");
}

void TDSAUndo::ExecuteTarget(QObject* Target) {
    if (IsTextField(Target)) {
        if (QLineEdit* e = EditOf(Target)) e->undo();
        return;
    }
    auto* site = qobject_cast<TDrawSite*>(Target);
    // Text fields have been dealt with above, so a target that is not a draw site is an error.
    if (!site) throw EInvalidCast("Invalid class typecast");
    // Deselects before the history runs, as the step may take selected objects off the site or
    // bring others back.
    site->SelectAll(false);
    History().Undo();
}

bool TDSARedo::HandlesTarget(QObject* Target) {
    return IsTextField(Target) || TStandardDSA::HandlesTarget(Target);
}

void TDSARedo::UpdateTarget(QObject* Target) {
    // Redo accepts text fields as targets but stays disabled there, so its shortcut in a field
    // does not redo a step of the drawing.
    const bool can = !IsTextField(Target) && History().CanRedo();
    setEnabled(can);
    if (can)
        setText(QString::fromStdString(History().RedoCaption()) + "のやり直し(&R)");
    else
        setText("やり直し(&R)");
}

void TDSARedo::ExecuteTarget(QObject* Target) {
    // Matches UpdateTarget: in a field there is nothing to carry out.
    if (IsTextField(Target)) return;
    auto* site = qobject_cast<TDrawSite*>(Target);
    if (!site) throw EInvalidCast("Invalid class typecast");
    site->SelectAll(false);
    History().Redo();
}

// ------------------------------------------------------------------------------ print flag

TDSADontPrint::TDSADontPrint(QObject* Parent) : TStandardDSA(Parent) {
    SetActionType(atChange);
    SetTargetClassName("TLabelObject");
}

void TDSADontPrint::MakeList(TDrawSite* Site) {
    TStandardDSA::MakeList(Site);
    KeepOnly(TargetList(), [this](TDrawObject* o) {
        auto* l = dynamic_cast<TLabelObject*>(o);
        // Keeps labels whose flag differs from the value to be set, so a label that already has it
        // is not touched. The cast also drops objects of other classes.
        return l && l->DontPrint() != FPrintValue;
    });
}

void TDSADontPrint::EachObject(TDrawSite*, TDrawObject* Target) {
    // The unchecked cast relies on MakeList having removed whatever is not a TLabelObject.
    static_cast<TLabelObject*>(Target)->SetDontPrint(FPrintValue);
}

TDSADoPrint::TDSADoPrint(QObject* Parent) : TDSADontPrint(Parent) {
    FPrintValue = false;
}

// ------------------------------------------------------------------------- writing direction

TDSAVertText::TDSAVertText(QObject* Parent) : TStandardDSA(Parent) {
    SetActionType(atChange);
}

void TDSAVertText::MakeList(TDrawSite* Site) {
    TStandardDSA::MakeList(Site);
    KeepOnly(TargetList(), [this](TDrawObject* o) {
        auto* v = GetDOInterface<IDOVertical>(o);
        // Objects without a writing direction fall out here, as do those that already have the
        // wanted one.
        return v && v->GetVertical() != FVerticalValue;
    });
}

void TDSAVertText::EachObject(TDrawSite*, TDrawObject* Target) {
    if (auto* v = GetDOInterface<IDOVertical>(Target)) v->SetVertical(FVerticalValue);
}

TDSAHorzText::TDSAHorzText(QObject* Parent) : TDSAVertText(Parent) {
    FVerticalValue = false;
}

// -------------------------------------------------------------------------- properties, angle

TDSAEditProperty::TDSAEditProperty(QObject* Parent) : TStandardDSA(Parent) {
    SetActionType(atChange);
    SetTargetClassName("TLabelObject");
    // The properties are edited on one label at a time.
    SetMultiSelect(false);
}

void TDSAEditProperty::EachObject(TDrawSite*, TDrawObject* Target) {
    // There is no filter of its own here: the cast depends on the target class name set in the
    // constructor.
    static_cast<TLabelObject*>(Target)->EditProperties();
}

TDSAOffsetAngle::TDSAOffsetAngle(QObject* Parent) : TStandardDSA(Parent) {
    SetActionType(atChange);
}

void TDSAOffsetAngle::MakeList(TDrawSite* Site) {
    TStandardDSA::MakeList(Site);
    // Objects that offer no rotation interface are left out of the run.
    KeepOnly(TargetList(), [](TDrawObject* o) { return GetDOInterface<IDORotate>(o) != nullptr; });
}

void TDSAOffsetAngle::EachObject(TDrawSite*, TDrawObject* Target) {
    // The offset is added to the current angle without reducing the sum: an object at 270 turned
    // by 180 passes 450 to SetAngle.
    if (auto* r = GetDOInterface<IDORotate>(Target)) r->SetAngle(r->GetAngle() + FOffsetAngle);
}

// ------------------------------------------------------------------- the editor's configuration

const char* const StandardActionCategory = "オブジェクト";

namespace {

std::map<std::string, std::function<TDrawSiteActionBase*(QObject*)>>& Factories() {
    // Built on the first call, so a class can be registered from another static initialiser,
    // whichever runs first.
    static std::map<std::string, std::function<TDrawSiteActionBase*(QObject*)>> f = [] {
        std::map<std::string, std::function<TDrawSiteActionBase*(QObject*)>> m;
        // The null pointer serves just to name the type T and is not dereferenced. The stored
        // function creates a new T with the given parent on each call.
        auto add = [&m]<class T>(const char* name, T*) { m[name] = [](QObject* p) { return new T(p); }; };
        add("TDSABringToFront", static_cast<TDSABringToFront*>(nullptr));
        add("TDSASendToBack", static_cast<TDSASendToBack*>(nullptr));
        add("TDSACopy", static_cast<TDSACopy*>(nullptr));
        add("TDSACut", static_cast<TDSACut*>(nullptr));
        add("TDSAClear", static_cast<TDSAClear*>(nullptr));
        add("TDSAPaste", static_cast<TDSAPaste*>(nullptr));
        add("TDSASelectAll", static_cast<TDSASelectAll*>(nullptr));
        add("TDSALock", static_cast<TDSALock*>(nullptr));
        add("TDSAUnlock", static_cast<TDSAUnlock*>(nullptr));
        add("TDSAUndo", static_cast<TDSAUndo*>(nullptr));
        add("TDSARedo", static_cast<TDSARedo*>(nullptr));
        add("TDSADontPrint", static_cast<TDSADontPrint*>(nullptr));
        add("TDSADoPrint", static_cast<TDSADoPrint*>(nullptr));
        add("TDSAVertText", static_cast<TDSAVertText*>(nullptr));
        add("TDSAHorzText", static_cast<TDSAHorzText*>(nullptr));
        add("TDSAEditProperty", static_cast<TDSAEditProperty*>(nullptr));
        add("TDSAOffsetAngle", static_cast<TDSAOffsetAngle*>(nullptr));
        return m;
    }();
    return f;
}

// The rows both sets share: Paste, Undo and Redo name the class of the set, undo captions come
// from the set, and the rotations belong to the editor's set only.
std::vector<TStandardActionConfig> MakeSet(const char* Paste, const char* Undo, const char* Redo,
                                           bool Captions) {
    auto c = [Captions](const char* s) { return Captions ? s : ""; };
    // Columns: class, menu caption, shortcut, action type, caption for undo, hint and angle. An
    // empty shortcut leaves the action without a key.
    std::vector<TStandardActionConfig> set = {
        {"TDSACopy", "コピー(&C)", "Ctrl+C", atNone, "", "", 0},
        {"TDSACut", "切り取り(&T)", "Ctrl+X", atDelete, c("切り取り"), "", 0},
        {"TDSAClear", "クリア(&D)", "Del", atDelete, c("クリア"), "", 0},
        {Paste, "貼り付け(&P)", "Ctrl+V", atAdd, c("貼り付け"), "", 0},
        {"TDSABringToFront", "前面に移動(&W)", "Ctrl+F", atLayer, "最前面",
         "選択されているオブジェクトを最前面に移動します", 0},
        {"TDSASendToBack", "背面に移動(&K)", "Ctrl+B", atLayer, c("最背面"),
         "選択されているオブジェクトを最背面に移動します", 0},
        {"TDSASelectAll", "すべて選択(&A)", "Ctrl+A", atNone, "", "", 0},
        {"TDSALock", "固定する(&O)", "", atChange, c("オブジェクト固定"), "", 0},
        {"TDSAUnlock", "固定しない(&U)", "", atChange, c("オブジェクト固定解除"), "", 0},
        {Undo, "取り消し(&U)", "Ctrl+Z", atNone, "", "", 0},
        {Redo, "やり直し(&R)", "Ctrl+Shift+Z", atNone, "", "", 0},
        {"TDSADoPrint", "印刷禁止にしない(&I)", "", atChange, c("設定変更"), "", 0},
        {"TDSADontPrint", "印刷禁止にする(&N)", "", atChange, c("設定変更"), "", 0},
        {"TDSAEditProperty", "プロパティ(&O)", "", atChange, c("設定変更"), "", 0},
        {"TDSAVertText", "縦書き(&V)", "", atChange, c("設定変更"), "", 0},
        {"TDSAHorzText", "横書き(&H)", "", atChange, c("設定変更"), "", 0},
    };
    // These rows share one class and differ in the angle; a quarter turn to the left is entered as
    // 270.
    if (Captions) {
        set.push_back({"TDSAOffsetAngle", "右に90ﾟ(&I)", "", atChange, "設定変更", "", 90});
        set.push_back({"TDSAOffsetAngle", "180ﾟ(&O)", "", atChange, "設定変更", "", 180});
        set.push_back({"TDSAOffsetAngle", "左に90ﾟ(&E)", "", atChange, "設定変更", "", 270});
    }
    return set;
}

} // namespace

void RegisterStandardActionClass(const std::string& Class,
                                 std::function<TDrawSiteActionBase*(QObject* Parent)> Make) {
    // An existing entry of the same name is replaced, so a program can substitute its own class.
    // The calendar set names classes that the built-in map lacks, and they have to be registered
    // before its actions are created.
    Factories()[Class] = std::move(Make);
}

TDrawSiteActionBase* NewStandardAction(const std::string& Class, QObject* Parent) {
    auto it = Factories().find(Class);
    // An unknown name gives null rather than an exception; CreateStandardActions turns that into
    // an error.
    return it == Factories().end() ? nullptr : it->second(Parent);
}

const std::vector<TStandardActionConfig>& CalendarActionConfig() {
    // The table is built once and lives until the program ends, so callers may keep the reference.
    static const std::vector<TStandardActionConfig> set =
        MakeSet("TDSACalendarPaste", "TDSACalendarUndo", "TDSACalendarRedo", true);
    return set;
}

const std::vector<TStandardActionConfig>& PlainActionConfig() {
    static const std::vector<TStandardActionConfig> set = MakeSet("TDSAPaste", "TDSAUndo", "TDSARedo", false);
    return set;
}

std::vector<TDrawSiteActionBase*> CreateStandardActions(const std::vector<TStandardActionConfig>& Config,
                                                        QObject* Parent) {
    std::vector<TDrawSiteActionBase*> actions;
    for (const TStandardActionConfig& c : Config) {
        TDrawSiteActionBase* a = NewStandardAction(c.Class, Parent);
        // An unknown class stops the whole set. Actions created before it have already been given
        // to Parent.
        if (!a) throw EInvalidOperation(std::string("No action class ") + c.Class);
        a->setText(QString::fromUtf8(c.Caption));
        // The portable form reads the key names the same way whatever the language of the user
        // interface.
        a->setShortcut(QKeySequence(QString::fromLatin1(c.ShortCut), QKeySequence::PortableText));
        // The table has the last word: its type replaces the one set by the action's constructor.
        a->SetActionType(c.ActionType);
        a->SetActionString(c.ActionString);
        a->setToolTip(QString::fromUtf8(c.Hint));
        a->setStatusTip(QString::fromUtf8(c.Hint));
        a->setProperty("category", QString::fromUtf8(StandardActionCategory));
        std::string name = c.Class;
        if (auto* turn = dynamic_cast<TDSAOffsetAngle*>(a)) {
            turn->SetOffsetAngle(c.OffsetAngle);
            // The angle is added to keep object names apart, as the three rotations share a class:
            // TDSAOffsetAngle90, TDSAOffsetAngle180 and TDSAOffsetAngle270.
            name += std::to_string(c.OffsetAngle);
        }
        a->setObjectName(QString::fromStdString(name));
        actions.push_back(a);
    }
    return actions;
}

} // namespace pemtrix
