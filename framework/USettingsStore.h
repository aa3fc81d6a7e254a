// The settings store: registry keys as INI files in the user's config folder. A key path such as
// "Software\Maker\Program\1.0\Settings" names the file Software/Maker/Program/1.0/Settings.ini
// below the config folder; the key's own values are the file's section "", and a sub-key is a
// section (group) of the same file. Lists kept under a sub-key (a history "…\Settings\Name") are
// therefore opened on the parent key, with the last element as their section.
#pragma once
#include "platform/base/Object.h"

#include <memory>
#include <string>
#include <vector>

class QSettings;

namespace pemtrix {

// An INI-style settings object on one registry key: an INI file in the user's config folder.
// Section "" holds the key's own values; a section name is a sub-key, kept as a group. A damaged
// or unreadable file reads as empty; opening it for writing moves it aside to "<file>.damaged"
// and starts a new one.
class TRegistryIniFile : public TObject {
public:
    TRegistryIniFile(const std::string& fileName, bool forWrite);
    ~TRegistryIniFile() override;

    const std::string& FileName() const { return FFileName; }
    bool Readable() const; // the file parsed (or does not exist yet)

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& ident, int def) const;
    bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);

    bool ValueExists(const std::string& section, const std::string& ident) const;
    bool SectionExists(const std::string& section) const;
    void DeleteKey(const std::string& section, const std::string& ident);
    void EraseSection(const std::string& section);
    // Value names of a section, and the sub-sections of a section, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    std::vector<std::string> ReadSubSections(const std::string& section) const;
    // Writes pending changes to disk now (also done on destruction).
    void UpdateFile();

private:
    std::string FFileName;
    bool FForWrite;
    bool FSound = true;
    std::unique_ptr<QSettings> FSettings;
};

// The settings file of a registry key path ("\"-separated; "." and ".." elements dropped), or
// empty when the path names no key or there is no config folder.
std::string RegistryKeyFile(const std::string& keyPath);

// The store of a registry key: none when the path names no key, or when reading and the key does
// not exist yet; created (with its folders, readable only by the user) when writing.
std::unique_ptr<TRegistryIniFile> OpenRegistryKey(const std::string& keyPath, bool forWrite);

} // namespace pemtrix
