// Path routines: storage paths ("\"-separated element lists) and a few file-system helpers.
#pragma once
#include "platform/base/SysUtils.h"

#include <string>
#include <string_view>
#include <vector>

namespace pemtrix {

class TStrings;

PEMTRIX_EXCEPTION(EPathUtil, Exception)

// The path exists and is a directory.
bool DirExists(const std::string& Path);
// Appends the full paths of all files in Folder and its sub-folders, skipping entries whose names
// begin with "."; nothing when the folder does not exist. Linked folders are not entered.
void ListFilesRecursive(TStrings* List, const std::string& Folder);
// The last character of Text is the single-byte character C (a multi-byte character never is).
bool EndsWithChar(const std::string& Text, char C);
// A new, unique, empty file in the temporary folder, named from Prefix; its full name.
std::string MakeTempFileName(const std::string& Prefix);
// Appends "\" unless Path is empty or already ends with "\".
std::string AddTrailingBackslash(const std::string& Path);
// Removes one final "\".
std::string RemoveTrailingBackslash(const std::string& Path);
// AddTrailingBackslash(A) + B.
std::string JoinPath(const std::string& A, const std::string& B);
// Cuts the text up to the first "\" off Path and returns it; without "\" the whole path is
// returned and Path becomes empty.
std::string SplitFirstElement(std::string& Path);
// The non-empty elements of Path between any of the separator characters: storage paths use "\",
// data paths on the file system may mix "\" and "/".
std::vector<std::string> PathElements(const std::string& Path, std::string_view Separators = "\\");
// Name resolved against Base: "." is dropped, ".." removes the element before it (EPathUtil
// "too many \"..\"" when there is none), a name that begins with "\" starts again from the root.
std::string NormalizePath(const std::string& Name, const std::string& Base);

} // namespace pemtrix
