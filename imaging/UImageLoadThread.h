// The thumbnail loader: a worker thread that loads pictures from an image pack so that a browser
// stays responsive. Requests are served newest first, results fetched oldest first; the request
// and result lists have a lock each and are never locked together.
//
// The worker sleeps on a condition variable whose predicate (terminated, or a pack and a request)
// is tested under the request lock, so no wake-up is lost and nothing polls. Its idle and
// terminated marks live under the same lock; a thread not started yet counts as idle.
// CancelAll raises a flag that the picture decoders of the worker check between batches of rows,
// so a load being decoded ends early, as a failed one.
//
// The worker touches no widget or pixmap: packs load pictures into plain pictures on it. The
// owner changes the pack (or its file list) only after CancelAll.
#pragma once
#include "platform/formats/Graphic.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace pemtrix {

class TImagePack;

class TImageLoadThread {
public:
    // The thread starts at the first wake-up (Request, FetchResult, Stop).
    TImageLoadThread();
    // Stops a running thread, then drops the requests and results.
    ~TImageLoadThread();
    TImageLoadThread(const TImageLoadThread&) = delete;
    TImageLoadThread& operator=(const TImageLoadThread&) = delete;

    // The pack to load from (not owned); while it is none, no request is taken. Setting it wakes
    // nothing: the next wake-up starts the newest request.
    TImagePack* Pack();
    void SetPack(TImagePack* Pack);

    // Queues a load of image Index unless one is queued already (which keeps its place), then
    // wakes the worker.
    void Request(int Index);
    // The oldest finished load: Picture gets a copy and its index is answered. Without one, -1,
    // and an idle worker is woken when requests are pending.
    int FetchResult(TPicture* Picture);
    // Drops every pending request, waits until the worker is idle (a load being decoded is cut
    // short), then drops every result: no picture of an earlier request can be fetched after it.
    void CancelAll();
    // Marks the thread terminated, wakes it and waits until it has left its loop.
    void Stop();

    // For the owner's idle handling and for tests.
    bool IsIdle();
    int PendingRequests();
    int PendingResults();

private:
    struct TEntry {
        std::unique_ptr<TPicture> Picture;
        int Index;
    };
    void Execute();
    // Starts the thread when it has not run yet; the request lock is held.
    void StartLocked();
    // Frees the first entry of a list under its lock; false when the list was empty.
    bool DropFirst(std::deque<TEntry>& List, std::mutex& Lock);

    std::mutex FRequestLock; // FRequests, FPack and the marks below
    std::deque<TEntry> FRequests;
    TImagePack* FPack = nullptr;
    bool FStarted = false, FIdle = true, FTerminated = false;
    std::condition_variable FWake, FIdleChanged;

    std::mutex FResultLock;
    std::deque<TEntry> FResults;

    std::atomic<bool> FCancel{false};
    std::thread FThread;
};

} // namespace pemtrix
