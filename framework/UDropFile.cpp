/*
 * Collects local files dropped on a widget into a list and then calls OnDrop. An event filter
 * installed on the target window passes drag and drop events to DispatchMessage, which accepts or
 * ignores them and refills the list on a drop.
 */
#include "framework/UDropFile.h"

#include "framework/Pathutil.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace pemtrix {

namespace {

// One local file among the URLs is enough; the others are passed over when the list is filled.
bool HasLocalFiles(const QMimeData* Data) {
    if (!Data || !Data->hasUrls()) return false;
    for (const QUrl& u : Data->urls())
        if (u.isLocalFile()) return true;
    return false;
}

} // namespace

class TDropFile::TFilter : public QObject {
public:
    explicit TFilter(TDropFile* Owner) : FOwner(Owner) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            TMessage m{Watched, Event};
            FOwner->DispatchMessage(m);
            // True ends the event here; an ignored one goes on to the widget's own handling.
            return Event->isAccepted();
        }
        default:
            return false;
        }
    }

private:
    TDropFile* FOwner;
};

void TDropFile::DeclareProperties(TPropertyBuilder<TDropFile>& p) {
    p.Bool("OneFileOnly", &TDropFile::OneFileOnly, &TDropFile::SetOneFileOnly).Default(false);
    p.Event("OnDrop", &TDropFile::OnDrop);
    p.Bool("ExpandFolder", &TDropFile::ExpandFolder, &TDropFile::SetExpandFolder).Default(false);
}

TDropFile::TDropFile(TComponent* AOwner)
    : TGetMessageHook(AOwner), FFilter(std::make_unique<TFilter>(this)),
      FFiles(std::make_unique<TStringList>()) {}

TDropFile::~TDropFile() {
    // Takes the filter off and turns drops off on the window while FFilter still exists.
    SetTargetWindow(nullptr);
}

void TDropFile::SetTargetWindow(QObject* Window) {
    if (FWindow) {
        FWindow->removeEventFilter(FFilter.get());
        FWindow->setAcceptDrops(false);
    }
    // Null or an object that is not a widget gives null here, which leaves the component detached.
    FWindow = qobject_cast<QWidget*>(Window);
    TGetMessageHook::SetTargetWindow(FWindow.data());
    if (FWindow) {
        FWindow->setAcceptDrops(true);
        FWindow->installEventFilter(FFilter.get());
    }
}

void TDropFile::DispatchMessage(TMessage& Message) {
    QEvent* e = Message.Event;
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* d = static_cast<QDragMoveEvent*>(e);
        if (HasLocalFiles(d->mimeData()))
            d->acceptProposedAction();
        else
            d->ignore();
        return;
    }
    if (e->type() != QEvent::Drop) return;
    auto* drop = static_cast<QDropEvent*>(e);
    const QMimeData* data = drop->mimeData();
    if (!HasLocalFiles(data)) {
        drop->ignore();
        return;
    }
    drop->acceptProposedAction();
    const QList<QUrl> urls = data->urls();
    // Cleared only on an accepted drop, so dragging over the window keeps the previous list.
    FFiles->Clear();
    // Counts dropped URLs, not list entries: a folder expanded into ten files counts as one.
    FDroppedCount = static_cast<int>(urls.size());
    for (const QUrl& u : urls) {
        if (u.isLocalFile()) {
            const std::string path = u.toLocalFile().toStdString();
            if (FExpandFolder && QFileInfo(u.toLocalFile()).isDir())
                ListFilesRecursive(FFiles.get(), path);
            else
                FFiles->Add(path);
        }
        // The limit is on dropped items, so a single expanded folder still brings all its listed
        // files.
        if (FOneFileOnly) break;
    }
    if (OnDrop) OnDrop(this);
}

} // namespace pemtrix
