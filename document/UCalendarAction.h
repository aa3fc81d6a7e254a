// The calendar variants of undo, redo and paste: after undo and redo the backgrounds of the site
// cover the printable area again (they come back with their stored size), and pasted calendar
// blocks and headings leave their connection group.
#pragma once
#include "document/UStandardDSA.h"

namespace pemtrix {

class TDSACalendarUndo : public TDSAUndo {
    Q_OBJECT
public:
    using TDSAUndo::TDSAUndo;
    void ExecuteTarget(QObject* Target) override;
};

class TDSACalendarRedo : public TDSARedo {
    Q_OBJECT
public:
    using TDSARedo::TDSARedo;
    void ExecuteTarget(QObject* Target) override;
};

class TDSACalendarPaste : public TDSAPaste {
    Q_OBJECT
public:
    using TDSAPaste::TDSAPaste;
    void MakeList(TDrawSite* Site) override;
};

// Makes the three classes known to NewStandardAction.
void RegisterCalendarActions();

} // namespace pemtrix
