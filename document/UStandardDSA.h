// The fixed object commands of the layout editor: bring to front, send to back, copy, cut, clear,
// paste, select all, lock and unlock, undo and redo, print or not print, vertical and horizontal
// writing, properties and turning by a fixed angle. Copy, cut, clear, paste and undo also work on
// a focused line edit or combo box, so that the same menu entries and shortcuts serve text fields.
#pragma once
#include "document/UDrawSiteAction.h"

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace pemtrix {

class TStandardDSA : public TDrawSiteActionBase {
    Q_OBJECT
public:
    using TDrawSiteActionBase::TDrawSiteActionBase;
};

class TDSABringToFront : public TStandardDSA {
    Q_OBJECT
public:
    explicit TDSABringToFront(QObject* Parent = nullptr);
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;
};

class TDSASendToBack : public TStandardDSA {
    Q_OBJECT
public:
    explicit TDSASendToBack(QObject* Parent = nullptr);
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;
};

// The commands that also serve text fields, with the private clipboard format of objects: the
// MIME type named after ClipboardFormat with its macros expanded.
class TStandardEditDSA : public TStandardDSA {
    Q_OBJECT
public:
    explicit TStandardEditDSA(QObject* Parent = nullptr);
    const std::string& ClipboardFormat() const { return FClipboardFormat; }
    // Takes the new name at once; objects put on the clipboard under the old one are no longer
    // found.
    void SetClipboardFormat(const std::string& Value);
    // The name objects travel under.
    const std::string& ClipboardFormatName() const { return FFormatName; }

    bool HandlesTarget(QObject* Target) override;
    void UpdateTarget(QObject* Target) override;
    void ExecuteTarget(QObject* Target) override;

protected:
    // The text-field side: whether it can run, and the run.
    virtual bool CanEdit(QLineEdit* Edit);
    virtual void Edit(QLineEdit* Edit) {}

private:
    std::string FClipboardFormat;
    std::string FFormatName;
};

class TDSACopy : public TStandardEditDSA {
    Q_OBJECT
public:
    using TStandardEditDSA::TStandardEditDSA;
    void ExecuteFirst(TDrawSite* Site) override;

protected:
    void Edit(QLineEdit* Edit) override;
};

class TDSACut : public TStandardEditDSA {
    Q_OBJECT
public:
    explicit TDSACut(QObject* Parent = nullptr);
    void ExecuteFirst(TDrawSite* Site) override;
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;

protected:
    void Edit(QLineEdit* Edit) override;
};

class TDSAClear : public TStandardEditDSA {
    Q_OBJECT
public:
    explicit TDSAClear(QObject* Parent = nullptr);
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;

protected:
    void Edit(QLineEdit* Edit) override;
};

// Objects from the clipboard, kept inside the page and placed bottom-most first, each with an add
// record; without objects a picture, else a text, becomes a new object through the designers.
class TDSAPaste : public TStandardEditDSA {
    Q_OBJECT
public:
    explicit TDSAPaste(QObject* Parent = nullptr);
    ~TDSAPaste() override;
    // Enabled for a site when the clipboard holds objects, a picture or text; builds no list.
    void UpdateTarget(QObject* Target) override;
    void ExecuteTarget(QObject* Target) override;
    void MakeList(TDrawSite* Site) override;
    void ExecuteFirst(TDrawSite* Site) override;
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;

protected:
    bool CanEdit(QLineEdit* Edit) override;
    void Edit(QLineEdit* Edit) override;

private:
    // Frees the objects read from the clipboard that did not reach a site.
    void FreeUnplaced();
};

class TDSASelectAll : public TStandardDSA {
    Q_OBJECT
public:
    explicit TDSASelectAll(QObject* Parent = nullptr);
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;
};

// An object is locked when it cannot be moved; objects already in the wanted state are no targets.
class TDSALock : public TStandardDSA {
    Q_OBJECT
public:
    explicit TDSALock(QObject* Parent = nullptr);
    void MakeList(TDrawSite* Site) override;
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;

protected:
    bool FLockValue = true;
};

class TDSAUnlock : public TDSALock {
    Q_OBJECT
public:
    explicit TDSAUnlock(QObject* Parent = nullptr);
};

// Undo and redo of the undo history on a draw site, of the field's own on a text field; the
// caption names what would be undone or redone.
class TDSAUndo : public TStandardDSA {
    Q_OBJECT
public:
    using TStandardDSA::TStandardDSA;
    bool HandlesTarget(QObject* Target) override;
    void UpdateTarget(QObject* Target) override;
    void ExecuteTarget(QObject* Target) override;
};

class TDSARedo : public TStandardDSA {
    Q_OBJECT
public:
    using TStandardDSA::TStandardDSA;
    bool HandlesTarget(QObject* Target) override;
    void UpdateTarget(QObject* Target) override;
    void ExecuteTarget(QObject* Target) override;
};

class TDSADontPrint : public TStandardDSA {
    Q_OBJECT
public:
    explicit TDSADontPrint(QObject* Parent = nullptr);
    void MakeList(TDrawSite* Site) override;
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;

protected:
    bool FPrintValue = true;
};

class TDSADoPrint : public TDSADontPrint {
    Q_OBJECT
public:
    explicit TDSADoPrint(QObject* Parent = nullptr);
};

class TDSAVertText : public TStandardDSA {
    Q_OBJECT
public:
    explicit TDSAVertText(QObject* Parent = nullptr);
    void MakeList(TDrawSite* Site) override;
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;

protected:
    bool FVerticalValue = true;
};

class TDSAHorzText : public TDSAVertText {
    Q_OBJECT
public:
    explicit TDSAHorzText(QObject* Parent = nullptr);
};

class TDSAEditProperty : public TStandardDSA {
    Q_OBJECT
public:
    explicit TDSAEditProperty(QObject* Parent = nullptr);
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;
};

class TDSAOffsetAngle : public TStandardDSA {
    Q_OBJECT
public:
    explicit TDSAOffsetAngle(QObject* Parent = nullptr);
    int OffsetAngle() const { return FOffsetAngle; }
    void SetOffsetAngle(int v) { FOffsetAngle = v; }
    void MakeList(TDrawSite* Site) override;
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;

private:
    int FOffsetAngle = 0;
};

// ---- the editor's configuration ------------------------------------------------------------

// The category every standard action belongs to.
extern const char* const StandardActionCategory;

// One action of a set: its class, caption, shortcut (Qt's portable text), undo type and caption,
// hint and the other settings that differ from the class's.
struct TStandardActionConfig {
    const char* Class;
    const char* Caption;
    const char* ShortCut;
    TDSAUndoType ActionType;
    const char* ActionString;
    const char* Hint;
    int OffsetAngle;
};

// The layout editor's set (the calendar variants of paste, undo and redo) and the plain set
// (plain paste, undo and redo, no undo captions but bring-to-front's, no rotations).
const std::vector<TStandardActionConfig>& CalendarActionConfig();
const std::vector<TStandardActionConfig>& PlainActionConfig();
// The actions of a set, made with Parent as their parent, in the set's order. Each is named after
// its class (rotations after their angle: "TDSAOffsetAngle90").
std::vector<TDrawSiteActionBase*> CreateStandardActions(const std::vector<TStandardActionConfig>& Config,
                                                        QObject* Parent);

// Makes the action of a class name (the classes above and any registered with
// RegisterStandardActionClass); none for another name.
TDrawSiteActionBase* NewStandardAction(const std::string& Class, QObject* Parent);
void RegisterStandardActionClass(const std::string& Class,
                                 std::function<TDrawSiteActionBase*(QObject* Parent)> Make);

} // namespace pemtrix
