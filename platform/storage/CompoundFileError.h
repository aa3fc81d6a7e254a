// The structured-storage error: an exception that carries a storage result code.
#pragma once
#include "platform/base/SysUtils.h"

#include <cstdint>
#include <string>

namespace pemtrix {

// Storage result codes (32-bit, failure bit set).
enum : int32_t {
    STG_E_INVALIDFUNCTION = int32_t(0x80030001),
    STG_E_FILENOTFOUND = int32_t(0x80030002),
    STG_E_PATHNOTFOUND = int32_t(0x80030003),
    STG_E_TOOMANYOPENFILES = int32_t(0x80030004),
    STG_E_ACCESSDENIED = int32_t(0x80030005),
    STG_E_INVALIDHANDLE = int32_t(0x80030006),
    STG_E_INSUFFICIENTMEMORY = int32_t(0x80030008),
    STG_E_INVALIDPOINTER = int32_t(0x80030009),
    STG_E_WRITEFAULT = int32_t(0x8003001D),
    STG_E_READFAULT = int32_t(0x8003001E),
    STG_E_SHAREVIOLATION = int32_t(0x80030020),
    STG_E_LOCKVIOLATION = int32_t(0x80030021),
    STG_E_FILEALREADYEXISTS = int32_t(0x80030050),
    STG_E_INVALIDPARAMETER = int32_t(0x80030057),
    STG_E_MEDIUMFULL = int32_t(0x80030070),
    STG_E_INVALIDHEADER = int32_t(0x800300FB),
    STG_E_INVALIDNAME = int32_t(0x800300FC),
    STG_E_UNKNOWN = int32_t(0x800300FD),
    STG_E_INVALIDFLAG = int32_t(0x800300FF),
    STG_E_REVERTED = int32_t(0x80030102),
    STG_E_DOCFILECORRUPT = int32_t(0x80030109),
};

class EOleError : public Exception {
public:
    using Exception::Exception;
};

// A failed system or storage call: the message and the result code.
class EOleSysError : public EOleError {
public:
    EOleSysError(int32_t Code, const std::string& Message) : EOleError(Message), ErrorCode_(Code) {}
    int32_t ErrorCode() const { return ErrorCode_; }

private:
    int32_t ErrorCode_;
};

} // namespace pemtrix
