// The calendar editor: the dialog around the calendar page, and the designer of month calendar
// blocks. One confirmed edit is one change record; the block keeps its place and size.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"

namespace pemtrix {

class TLOCalendar;
class TfrmCalendarEditSimple;

class TfrmCalendarEditor : public TPropertyForm {
public:
    explicit TfrmCalendarEditor(QWidget* Parent = nullptr);
    ~TfrmCalendarEditor() override;
    void SetCalendar(TLOCalendar* Calendar);
    void GetCalendar(TLOCalendar* Calendar);
    TfrmCalendarEditSimple* Page() const { return FPage; }
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;

private:
    TfrmCalendarEditSimple* FPage;
};

class TDOCalendarEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
