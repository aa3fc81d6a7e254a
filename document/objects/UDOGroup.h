// A group of drawing objects, selected, moved, resized, painted, copied and stored as one. The group
// owns its members (they are not on the site and have no parent); their order is the stacking
// order, the first painted first. Everything the group reports is derived from its members; in a
// component stream they are its child components.
#pragma once
#include "document/UDOList.h"
#include "document/ULORectBase.h"

namespace pemtrix {

class TDrawSite;

class TDOGroup : public TLabelObject, public IDOEncloseBounds, public IDOPosSize, public IDODraw {
    PEMTRIX_CLASS(TDOGroup, TLabelObject)
public:
    explicit TDOGroup(TComponent* AOwner);
    PEMTRIX_DO_INTERFACE(TLabelObject)

    int MemberCount() const;
    TDrawObject* Members(int i) const;
    // The members, bottom-most first.
    std::vector<TDrawObject*> Members() const;

    // Copies of the objects (a list gathered from a site, top-most first) become the members, the
    // bottom-most first; each keeps its layer group.
    void AddMembers(const TDOList& List);
    // Puts copies of the members on the group's site in their order (so in their stacking), each
    // selected and recorded as an addition; the caller records the group's deletion.
    void Ungroup();

    void Assign(TPersistent* Source) override;
    void Loaded() override;
    void Paint() override;
    bool HitTest(const TPoint& P) override;
    // The union of the members' enclosing bounds; (0, 0, 0, 0) without members.
    void GetLogBounds(TRect& R) override;
    virtual bool KeepAspect() override { return false; }
    // A group without members has nothing to show: readers drop it.
    bool IsEmptyObject() const override { return MemberCount() == 0; }

    // IDOEncloseBounds, IDOPosSize, IDODraw
    void MoveBy(int DX, int DY) override;
    void SetEncloseSize(int W, int H) override;
    int GetLeft() override;
    int GetTop() override;
    int GetWidth() override;
    int GetHeight() override;
    void SetLeft(int V) override;
    void SetTop(int V) override;
    void SetWidth(int V) override;
    void SetHeight(int V) override;
    void PaintTo(TCanvas* Canvas) override { TLabelObject::PaintTo(Canvas); }
    void DrawGhost(TCanvas* Canvas) override;

    // Streaming: the members are the children.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }
    TComponent* GetChildParent() override { return nullptr; }

protected:
    void* GetInterface(const TGUID& iid) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDOGroup>&) {}
    void FreeMembers();
    void Moved();
    TDOList MemberList() const;
};

// The layout editor's grouping of the selected objects (top-most first, at least two): a new group
// of copies on the site, recorded as an addition, the objects deleted (recorded), the group
// selected. Answers the group, or none for fewer than two objects.
TDOGroup* GroupObjects(TDrawSite* Site, const TDOList& Selected);

} // namespace pemtrix
