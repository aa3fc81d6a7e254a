// Reading and writing the component resources and compressed containers that documents and the
// product database keep in their streams. Every stream read here comes from a file: the class a
// resource names is checked before anything is read into an object, and a container is inflated
// only as far as its compressed bytes can hold.
#pragma once
#include "platform/streaming/Classes.h"

#include <memory>
#include <string>

namespace pemtrix {

class TDocStorage;

// The class name of the root of the component resource at the stream's position; the position is
// left where it was.
std::string PeekResourceClass(TStream* Stream);
// Reads the component resource into Instance, which must be of the class the resource names
// (EInvalidCast "Invalid class typecast" otherwise, before anything is read).
void ReadResourceInto(TStream* Stream, TComponent* Instance);
// Reads the component resource into a new component of its registered class.
std::unique_ptr<TComponent> ReadResourceNew(TStream* Stream);
// Creates the stream at Path below Node anew and writes Instance as the component resource Name.
void WriteResourceStream(TDocStorage* Node, const std::string& Path, const std::string& Name,
                         TComponent* Instance);

// Makes the stream at Path below Node hold exactly Size bytes of Data. The bytes go into a new
// element first, which then takes the old one's place: a write that fails (a full disk) leaves
// the old stream as it was.
void ReplaceStream(TDocStorage* Node, const std::string& Path, const void* Data, int64_t Size);

// The stream's bytes from its position into memory: a compressed container is inflated (a size
// that its compressed bytes cannot hold is refused with EReadError), anything else copied as it is.
// The result is at position 0.
void ReadMaybeCompressed(TStream* Stream, TMemoryStream* Into);

} // namespace pemtrix
