/*
 * Loads pictures on one worker thread and passes them back through two queues. Request adds an
 * entry with an empty picture, Execute takes it and fills it with no lock held, and FetchResult
 * copies the finished picture to the caller. The idle mark, changed under the request lock, tells
 * CancelAll when no load is running. Stop ends the loop for good.
 */
#include "imaging/UImageLoadThread.h"

#include "imaging/UImagePack.h"
#include "platform/graphics/DecodeControl.h"

#include <algorithm>

namespace pemtrix {

TImageLoadThread::TImageLoadThread() = default;

TImageLoadThread::~TImageLoadThread() {
    // Stop comes first so that the worker can no longer add results while the lists are drained. A
    // thread that never started is not started just to be ended.
    if (FThread.joinable()) Stop();
    while (DropFirst(FRequests, FRequestLock)) {
    }
    while (DropFirst(FResults, FResultLock)) {
    }
}

TImagePack* TImageLoadThread::Pack() {
    std::lock_guard<std::mutex> Lock(FRequestLock);
    return FPack;
}

void TImageLoadThread::SetPack(TImagePack* Pack) {
    std::lock_guard<std::mutex> Lock(FRequestLock);
    FPack = Pack;
}

void TImageLoadThread::StartLocked() {
    if (FStarted) return;
    FStarted = true;
    // Cleared before the thread runs, so a CancelAll right after a first request waits for the
    // worker instead of taking it for idle.
    FIdle = false;
    FThread = std::thread([this] { Execute(); });
}

void TImageLoadThread::Request(int Index) {
    {
        std::lock_guard<std::mutex> Lock(FRequestLock);
        // Only waiting entries are compared; an index being loaded has left the queue and can be
        // queued again.
        if (std::none_of(FRequests.begin(), FRequests.end(),
                         [&](const TEntry& E) { return E.Index == Index; }))
            FRequests.push_back({std::make_unique<TPicture>(), Index});
        if (!FTerminated) StartLocked();
    }
    FWake.notify_one();
}

int TImageLoadThread::FetchResult(TPicture* Picture) {
    TEntry Result;
    {
        std::lock_guard<std::mutex> Lock(FResultLock);
        if (!FResults.empty()) {
            Result = std::move(FResults.front());
            FResults.pop_front();
        }
    }
    if (Result.Picture) {
        // The copy is made after the result lock is released, so a large picture does not hold up
        // the worker's next result.
        Picture->Assign(Result.Picture.get());
        return Result.Index;
    }
    bool WakeIt = false;
    {
        std::lock_guard<std::mutex> Lock(FRequestLock);
        if (!FRequests.empty() && FIdle && !FTerminated) {
            StartLocked();
            WakeIt = true;
        }
    }
    if (WakeIt) FWake.notify_one();
    return -1;
}

void TImageLoadThread::CancelAll() {
    {
        std::unique_lock<std::mutex> Lock(FRequestLock);
        // The queue is emptied before the wait, or the worker would go on to the next request. The
        // wait releases the lock, which the worker needs to mark itself idle.
        FRequests.clear();
        FCancel = true;
        FIdleChanged.wait(Lock, [this] { return FIdle; });
        // Lowered before the lock is released, so loads requested later are not cut short.
        FCancel = false;
    }
    std::lock_guard<std::mutex> Lock(FResultLock);
    // Results go last, because the load in hand may still have delivered one before the worker
    // became idle.
    FResults.clear();
}

void TImageLoadThread::Stop() {
    {
        std::lock_guard<std::mutex> Lock(FRequestLock);
        FTerminated = true;
        FCancel = true; // the load in hand would be dropped anyway
        StartLocked();  // a thread never woken runs once and leaves at once
    }
    FWake.notify_one();
    // A thread cannot join itself, and after a first Stop there is nothing left to join.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

bool TImageLoadThread::DropFirst(std::deque<TEntry>& List, std::mutex& Lock) {
    std::lock_guard<std::mutex> Guard(Lock);
    if (List.empty()) return false;
    List.pop_front();
    return true;
}

bool TImageLoadThread::IsIdle() {
    std::lock_guard<std::mutex> Lock(FRequestLock);
    return FIdle;
}

int TImageLoadThread::PendingRequests() {
    std::lock_guard<std::mutex> Lock(FRequestLock);
    return int(FRequests.size());
}

int TImageLoadThread::PendingResults() {
    std::lock_guard<std::mutex> Lock(FResultLock);
    return int(FResults.size());
}

void TImageLoadThread::Execute() {
    TScopedDecodeCancel Cancel(&FCancel);
    std::unique_lock<std::mutex> Lock(FRequestLock);
    while (!FTerminated) {
        if (!FPack || FRequests.empty()) {
            FIdle = true;
            FIdleChanged.notify_all();
            FWake.wait(Lock, [this] { return FTerminated || (FPack && !FRequests.empty()); });
            // The lock is held from here until a request is taken, so CancelAll cannot see an idle
            // worker that is about to load.
            FIdle = false;
            continue;
        }
        // Taking from the back serves 3, 7, 5 as 5, 7, 3 when all are waiting.
        TEntry Job = std::move(FRequests.back());
        FRequests.pop_back();
        TImagePack* Pack = FPack;
        Lock.unlock();
        bool Loaded = true;
        try {
            // A cached pack is loaded around its cache, which belongs to the user-interface thread.
            if (auto* Cached = dynamic_cast<TCachedImagePack*>(Pack))
                Cached->LoadImage(Job.Picture.get(), Job.Index);
            else
                Pack->GetImage(Job.Picture.get(), Job.Index);
        } catch (...) {
            // An exception leaving a thread function would end the program. The failed index
            // yields no result and is not tried again by itself.
            Loaded = false;
        }
        if (Loaded) {
            std::lock_guard<std::mutex> Results(FResultLock);
            FResults.push_back(std::move(Job));
        }
        Job.Picture.reset();
        Lock.lock();
    }
    // Set on leaving too, so a CancelAll during or after Stop does not wait forever.
    FIdle = true;
    FIdleChanged.notify_all();
}

} // namespace pemtrix
