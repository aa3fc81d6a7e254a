// The picture store of a document: the storage "Pictures" of the working copy, one sub-storage
// per picture named by its decimal number (the picture's StorageID) holding "Original" (and
// optionally "Small", read in its place), and "NextID", the next number. Drawing objects keep only
// the identities of these pictures in their component streams.
//
// The pictures of an object are its stored published object properties of class TPictureEx,
// found recursively through every other stored object property (fills, image data).
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace pemtrix {

class TObject;
class TDocStorage;
class TStrings;
class TPictureEx;

// The numbers a document handed out to pictures since it was opened, and not shared since by a
// copy of a sheet: a changed picture keeps such a number and is written again under it, while a
// changed picture of any other number gets a new one, so that every other reference keeps the
// picture it had.
using TPictureNumbers = std::set<std::string>;

// Writes the object's new and changed pictures into Store; reads "NextID" first and writes it back
// at the end. Session may be null (every changed picture is then
// written under its own number, as when it was numbered in this session).
void StorePictures(TObject* Object, TDocStorage* Store, TPictureNumbers* Session = nullptr);
// Fills every picture of the object that has a StorageID from Store. A picture whose storage is
// missing stays as it is.
void LoadPictures(TObject* Object, TDocStorage* Store);
// Marks every picture that has a StorageID as keeping its identity although it holds no data.
void MarkStoredPictures(TObject* Object);
// Appends the StorageID of every picture that has one.
void CollectStorageIDs(TObject* Object, TStrings* IDs);
// The next picture number; 0 when "NextID" is missing or short.
uint32_t ReadNextID(TDocStorage* Store);
void WriteNextID(TDocStorage* Store, uint32_t Number);
// Calls Fn for every picture of Object, in the order the store visits them.
void ForEachStoredPicture(TObject* Object, const std::function<void(TPictureEx*)>& Fn);
// A StorageID that can name a picture: 1 to 10 decimal digits. Anything else read from a file is
// taken as no identity.
bool IsPictureNumber(const std::string& ID);

} // namespace pemtrix
