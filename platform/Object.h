// The root of the class hierarchy that the persistent objects, lists and streams share.
#pragma once
#include <functional>
#include <string>

namespace pemtrix {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Event with a sender, as the class library's notify events.
using TNotifyEvent = std::function<void(TObject* Sender)>;

} // namespace pemtrix
