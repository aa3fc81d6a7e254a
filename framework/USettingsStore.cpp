/*
 * Keeps settings in INI files through QSettings, one file for each registry key path.
 * RegistryKeyFile turns the path into a file name and OpenRegistryKey builds the store on it,
 * whose constructor repairs or sets aside the file before QSettings opens it. Every read and write
 * first asks Readable: if the file is unusable, reads answer defaults or nothing and writes are
 * dropped without an error. Writes stay pending in QSettings until a sync, which UpdateFile forces
 * and the destructor requests.
 */
#include "framework/USettingsStore.h"

#include "framework/Pathutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cstdint>
#include <sys/stat.h>

namespace pemtrix {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// Surrounding blanks are accepted; empty text, "0x10" or "true" fail.
bool ParseDecimal(const std::string& text, long long& out) {
    bool ok = false;
    out = Q(text).trimmed().toLongLong(&ok, 10);
    return ok;
}

// Creates each missing folder of a path readable only by the user.
bool MakePrivateFolder(const QString& path) {
    if (QFileInfo(path).isDir()) return true;
    QString parent = QFileInfo(path).path();
    // Parents are made first, and the recursion ends at an existing folder or at a path that is
    // its own parent.
    if (parent != path && !MakePrivateFolder(parent)) return false;
    // The second test accepts a folder that another process made in the meantime.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || QFileInfo(path).isDir();
}

// A section name is a sub-key path; its "\" become the group separator.
QString GroupOf(const std::string& section) {
    QString group = Q(section);
    group.replace('\\', '/');
    return group;
}

// An editor may save the file with a UTF-8 byte-order mark, which the settings library does not
// skip: the file is written again without it (in its place, keeping its permissions).
void DropByteOrderMark(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    f.close();
    if (!bytes.startsWith("\xEF\xBB\xBF")) return;
    bytes.remove(0, 3);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // QSaveFile replaces the original only on commit, so a short write leaves the old file as it
    // was.
    if (out.write(bytes) == bytes.size()) out.commit();
}

// True when the file is missing or reads as well-formed INI text: UTF-8, and every line blank, a
// comment, a "[section]" or a "name=value" with a name. Checked on every open, because the
// settings library reports a damaged file only to the first reader in a process.
bool IniFileIsSound(const QString& path) {
    QFile f(path);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to replacement characters, so encoding it again gives different bytes.
    if (text.toUtf8() != bytes || bytes.contains('\0')) return false;
    for (QString line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // "[]" is refused; the shortest section line is one like "[a]".
            if (!line.endsWith(']') || line.size() < 3) return false;
            continue;
        }
        const int eq = line.indexOf('=');
        // Refuses a line without "=" as well as one like "=5" or " =5", which has no name.
        if (eq <= 0 || line.left(eq).trimmed().isEmpty()) return false;
    }
    return true;
}

} // namespace

// ---- TRegistryIniFile ------------------------------------------------------------------------------

TRegistryIniFile::TRegistryIniFile(const std::string& fileName, bool forWrite)
    : FFileName(fileName), FForWrite(forWrite) {
    if (forWrite) MakePrivateFolder(QFileInfo(Q(fileName)).path());
    // Has to run before the check below, which expects plain INI text from the first byte. It
    // applies to stores opened for reading too.
    DropByteOrderMark(Q(fileName));
    FSound = IniFileIsSound(Q(fileName));
    if (forWrite && !FSound) {
        // A damaged file is kept aside, not written over, and writing starts afresh.
        const QString aside = Q(fileName) + ".damaged";
        // QFile::rename does not overwrite, so an older damaged copy is deleted first and only the
        // latest is kept.
        QFile::remove(aside);
        // If the move fails, FSound stays false, and the store neither reads nor writes that file.
        FSound = QFile::rename(Q(fileName), aside);
    }
    FSettings = std::make_unique<QSettings>(Q(fileName), QSettings::IniFormat);
}

TRegistryIniFile::~TRegistryIniFile() {
    UpdateFile();
}

bool TRegistryIniFile::Readable() const {
    // FSound is settled in the constructor, but the QSettings status can change later, for example
    // when a sync fails.
    return FSound && FSettings->status() == QSettings::NoError;
}

void TRegistryIniFile::UpdateFile() {
    if (!FForWrite || !Readable()) return;
    FSettings->sync();
    // Set after the sync, since that is what may have created the file.
    if (QFileInfo::exists(Q(FFileName)))
        QFile::setPermissions(Q(FFileName), QFile::ReadOwner | QFile::WriteOwner);
}

std::string TRegistryIniFile::ReadString(const std::string& section, const std::string& ident,
                                         const std::string& def) const {
    if (!Readable()) return def;
    // The group is state of the shared QSettings object: each beginGroup needs its endGroup before
    // returning, or later calls would look inside this section.
    FSettings->beginGroup(GroupOf(section));
    QVariant v = FSettings->value(Q(ident));
    FSettings->endGroup();
    // Only a missing value gives the default; a value stored as empty text comes back empty.
    if (!v.isValid()) return def;
    return S(v.toString());
}

int TRegistryIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
    long long n = 0;
    if (!ValueExists(section, ident) || !ParseDecimal(ReadString(section, ident, ""), n)) return def;
    // A number outside the int range, such as 2147483648, gives the default instead of being cut
    // off.
    if (n < INT32_MIN || n > INT32_MAX) return def;
    return static_cast<int>(n);
}

bool TRegistryIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
    long long n = 0;
    if (!ValueExists(section, ident) || !ParseDecimal(ReadString(section, ident, ""), n)) return def;
    if (n < INT32_MIN || n > INT32_MAX) return def;
    // Any nonzero number is true, "-1" included; words such as "true" are not numbers and give the
    // default.
    return n != 0;
}

void TRegistryIniFile::WriteString(const std::string& section, const std::string& ident,
                                   const std::string& value) {
    if (!FForWrite || !Readable()) return;
    FSettings->beginGroup(GroupOf(section));
    FSettings->setValue(Q(ident), Q(value));
    FSettings->endGroup();
}

void TRegistryIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
    WriteString(section, ident, std::to_string(value));
}

void TRegistryIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    // Stored as a number because ReadBool parses nothing else.
    WriteString(section, ident, value ? "1" : "0");
}

bool TRegistryIniFile::ValueExists(const std::string& section, const std::string& ident) const {
    if (!Readable()) return false;
    FSettings->beginGroup(GroupOf(section));
    // childKeys lists only the values directly in the section, not those of its sub-sections.
    bool has = FSettings->childKeys().contains(Q(ident));
    FSettings->endGroup();
    return has;
}

bool TRegistryIniFile::SectionExists(const std::string& section) const {
    if (!Readable()) return false;
    // The key's own section counts as existing in any readable store, even before its file is
    // written.
    if (section.empty()) return true;
    FSettings->beginGroup(GroupOf(section));
    // allKeys also descends into sub-sections, so a section holding nothing but those still
    // exists.
    bool has = !FSettings->allKeys().isEmpty();
    FSettings->endGroup();
    return has;
}

void TRegistryIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    if (!FForWrite || !Readable()) return;
    FSettings->beginGroup(GroupOf(section));
    FSettings->remove(Q(ident));
    FSettings->endGroup();
}

void TRegistryIniFile::EraseSection(const std::string& section) {
    if (!FForWrite || !Readable()) return;
    if (section.empty()) {
        // Erasing section "" empties the whole file, sub-sections included.
        FSettings->clear();
        return;
    }
    FSettings->remove(GroupOf(section));
}

std::vector<std::string> TRegistryIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> names;
    if (!Readable()) return names;
    FSettings->beginGroup(GroupOf(section));
    for (const QString& k : FSettings->childKeys()) names.push_back(S(k));
    FSettings->endGroup();
    return names;
}

std::vector<std::string> TRegistryIniFile::ReadSubSections(const std::string& section) const {
    std::vector<std::string> names;
    if (!Readable()) return names;
    FSettings->beginGroup(GroupOf(section));
    for (const QString& k : FSettings->childGroups()) names.push_back(S(k));
    FSettings->endGroup();
    return names;
}

// ---- keys ----------------------------------------------------------------------------------------

std::string RegistryKeyFile(const std::string& keyPath) {
    // The elements "." and ".." are dropped, not resolved: "A\B\..\C" names A/B/C.ini, not
    // A/C.ini.
    QStringList kept;
    for (const std::string& e : PathElements(keyPath, "\\/"))
        if (e != "." && e != "..") kept.append(Q(e));
    if (kept.isEmpty()) return {};
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) return {};
    // The extension is appended to the last element, so a key ending in "1.0" becomes "1.0.ini".
    return S(QDir(config).filePath(kept.join('/') + ".ini"));
}

std::unique_ptr<TRegistryIniFile> OpenRegistryKey(const std::string& keyPath, bool forWrite) {
    const std::string file = RegistryKeyFile(keyPath);
    if (file.empty()) return nullptr;
    // Callers must expect null here; a damaged file, in contrast, still gives a store, whose reads
    // answer defaults.
    if (!forWrite && !QFileInfo::exists(Q(file))) return nullptr;
    return std::make_unique<TRegistryIniFile>(file, forWrite);
}

} // namespace pemtrix
