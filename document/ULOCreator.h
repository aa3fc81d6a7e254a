// The designer that makes new layout objects: it creates an object of a named kind (a registered
// class, or a pseudo-kind such as a picture or text from the clipboard), prepares it for its kind
// and places it on a draw site: through its property dialog, by letting the user drag out its
// rectangle, or at once with an undoable addition. It also registers, at start-up, the object
// classes that documents are read with.
#pragma once
#include "document/UDODesigner.h"
#include "platform/streaming/Persistent.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace pemtrix {

class TDrawSite;
class TLabelObject;

class TLOCreator : public TDODesigner {
public:
    // Asks the whole designer list for the object, prepares it and places it; False when no
    // designer made one (the site is left alone) or it was not placed.
    bool InsertObject(TDrawSite* Site, const std::string& ClassName) override;
    // A new object without owner: of a registered layout-object class of that name, or of the
    // class a pseudo-kind stands for; none otherwise.
    TLabelObject* NewObject(const std::string& ClassName) override;
};

// The most characters a text pasted from the clipboard takes; the rest is left out.
constexpr int MaxPastedTextChars = 65536;

// How a kind is placed: through its property dialog first (Edit), and by dragging out its
// rectangle (Place) rather than at once.
struct TCreatorPlacement {
    bool Edit = false;
    bool Place = false;
    bool operator==(const TCreatorPlacement&) const = default;
};
TCreatorPlacement CreatorPlacement(const std::string& Kind);

// Places a new object on Site, which becomes its owner: with Edit its property dialog runs first
// (cancelled: the object is freed, False; no dialog registered for it: it keeps its defaults); with Place the
// user drags out its rectangle; otherwise it is fitted into the page when selectable, recorded as an addition
// "追加" and made the only selected object. The one-shot move modes end. An exception frees the object and
// passes on.
bool InsertDrawObject(TDrawSite* Site, TLabelObject* Obj, bool Edit, bool Place);

// The object classes documents are read with, in their registration order.
const std::vector<std::string>& CreatorClassNames();
// Registers the given classes (each must be one of that list) in the list's order; each library
// registers its own, lowest first.
void RegisterCreatorClasses(std::initializer_list<TClass> Classes);
// Puts the one creator into the designer list (once); designers registered later are asked first.
void RegisterCreator();

// What higher libraries add: sizing a year or month heading to its content (the calendar
// objects' library), and the preparation of every new object placed on a site (the layout editor
// while its window is active: style, menu, face).
struct TCreatorHooks {
    std::function<void(TLabelObject* YearMonth)> FitYearMonthToContent;
    std::function<void(TDrawSite* Site, TLabelObject* Obj)> PrepareNewObject;
};
TCreatorHooks& CreatorHooks();

} // namespace pemtrix
