/*
 * Finds data files whose names are written with backslashes and in any letter case on a file
 * system that distinguishes case. A folder counts as a data root only when it holds the key file;
 * TryDataRoot tests that, looks for the name there and then turns to neighbouring disk folders.
 * DriveScan applies the same test across mounted media and answers the folder, not the file. An
 * empty string means "not found" at every step.
 */
#include "framework/UDataLocator.h"

#include "framework/Pathutil.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace pemtrix {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// The entry of a folder whose name equals the element without regard to case (an exact match
// first); empty when none.
QString MatchEntry(const QDir& dir, const QString& element) {
    if (QFileInfo::exists(dir.filePath(element))) return element;
    // Hidden entries take part, and sorting by name makes the choice repeatable when two names
    // differ only in case.
    const auto names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names)
        if (n.compare(element, Qt::CaseInsensitive) == 0) return n;
    return {};
}

// Resolves the elements of a relative path below a folder, element by element; empty when one is
// missing. "." elements are skipped and ".." is refused, so the result stays below the folder.
QString ResolveBelow(const QString& folder, const QStringList& elements) {
    // Each step uses the spelling found on disk: Data\Stamps below /opt/x gives /opt/x/data/STAMPS
    // if the folders are called that. An empty list answers the folder itself.
    QString path = folder;
    for (const QString& e : elements) {
        if (e.isEmpty() || e == ".") continue;
        if (e == "..") return {};
        QString found = MatchEntry(QDir(path), e);
        if (found.isEmpty()) return {};
        path = QDir(path).filePath(found);
    }
    return path;
}

QStringList Elements(const std::string& relative) {
    QStringList out;
    for (const std::string& e : PathElements(relative, "\\/")) out.append(Q(e));
    return out;
}

bool HasWildcard(const QString& s) {
    return s.contains('*') || s.contains('?');
}

bool HoldsFile(const std::string& folder, const std::string& keyFile) {
    // Without a key file nothing can be recognised, so no folder passes as a data root.
    if (keyFile.empty()) return false;
    QString found = ResolveBelow(Q(DataPathToNative(folder)), Elements(keyFile));
    return !found.isEmpty() && QFileInfo(found).isFile();
}

std::string TryDiskFolders(const std::string& folder, const std::string& fileName,
                           const std::string& keyFile) {
    // Trailing slashes have to go, because QFileInfo gives an empty fileName for a path that ends
    // in one.
    QString path = Q(DataPathToNative(folder));
    while (path.endsWith('/') && path.size() > 1) path.chop(1);
    const QFileInfo info(path);
    if (!info.fileName().startsWith("disk", Qt::CaseInsensitive)) return {};
    const QDir parent = info.dir();
    // Gaps in the numbering are passed over, and each sibling needs the key file itself. If Disk1
    // lacks the file and Disk2 has it, the path in Disk2 is answered.
    for (int n = 1; n <= 9; ++n) {
        const QString sibling = MatchEntry(parent, QString("disk%1").arg(n));
        if (sibling.isEmpty()) continue;
        const std::string siblingPath = S(parent.filePath(sibling));
        if (!HoldsFile(siblingPath, keyFile)) continue;
        std::string found = TryFolder(siblingPath, fileName);
        if (!found.empty()) return found;
    }
    return {};
}

} // namespace

std::string DataPathToNative(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string WithTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string TryFolder(const std::string& folder, const std::string& fileName) {
    if (folder.empty()) return {};
    const QString root = Q(DataPathToNative(folder));
    if (!QFileInfo(root).isDir()) return {};
    QStringList elements = Elements(fileName);
    // A name without elements asks for the folder itself.
    if (elements.isEmpty()) return S(root);
    const QString last = elements.takeLast();
    // Only the last element may be a pattern; wildcards in earlier ones are compared as plain
    // characters. A plain name may resolve to a folder as well as a file.
    if (!HasWildcard(last)) {
        elements.append(last);
        return S(ResolveBelow(root, elements));
    }
    const QString dirPath = ResolveBelow(root, elements);
    if (dirPath.isEmpty()) return {};
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(last),
                                     QRegularExpression::CaseInsensitiveOption);
    // As on Windows, a pattern ending in ".*" also matches names without an extension ("*.*"
    // matches every name).
    const bool anyExtension = last.endsWith(".*");
    // The pattern without its ".*", tried only on names that have no dot: "Read*.*" leaves
    // "Read*", which matches "readme".
    const QRegularExpression stem(
        QRegularExpression::wildcardToRegularExpression(last.chopped(anyExtension ? 2 : 0)),
        QRegularExpression::CaseInsensitiveOption);
    QDir dir(dirPath);
    // Only files are listed, sorted, so the first match by name is the answer.
    const auto names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names)
        if (pattern.match(n).hasMatch() || (anyExtension && !n.contains('.') && stem.match(n).hasMatch()))
            return S(dir.filePath(n));
    return {};
}

std::string TryDataRoot(const std::string& folder, const std::string& fileName, const std::string& keyFile) {
    if (folder.empty() || !HoldsFile(folder, keyFile)) return {};
    std::string found = TryFolder(folder, fileName);
    if (found.empty()) found = TryDiskFolders(folder, fileName, keyFile);
    return found;
}

std::string DriveScan(const std::vector<std::string>& mediaRoots, const std::string& installSource,
                      const std::string& applicationFolder, const std::string& fileName,
                      const std::string& keyFile) {
    // Tries one subfolder on all media in the order given; an empty one means the top of each
    // medium.
    auto scanFrom = [&](const std::string& sub) -> std::string {
        for (const auto& root : mediaRoots) {
            const std::string folder = sub.empty() ? root : WithTrailingSlash(root) + sub;
            if (!TryDataRoot(folder, fileName, keyFile).empty()) return folder;
        }
        return {};
    };
    // The top of each medium comes first, then the install source's path, and last the application
    // folder's path repeated below each medium.
    std::string found = scanFrom("");
    if (found.empty()) {
        std::string source = DataPathToNative(installSource);
        if (!source.empty()) {
            // The install source less the medium it was on.
            std::string rest;
            // The added slash keeps root /media/u/CD from matching a source on /media/u/CD2.
            // Source /media/u/CD/Setup leaves "Setup", which is then sought on every medium.
            for (const auto& root : mediaRoots)
                if (source.rfind(WithTrailingSlash(root), 0) == 0)
                    rest = source.substr(WithTrailingSlash(root).size());
            // With no root in front, only the leading slashes are dropped: /mnt/x/Setup becomes
            // mnt/x/Setup. A source of nothing but slashes leaves nothing to scan.
            if (rest.empty())
                rest = source.substr(source.find_first_not_of('/') == std::string::npos
                                         ? source.size()
                                         : source.find_first_not_of('/'));
            if (!rest.empty()) found = scanFrom(WithTrailingSlash(rest));
        }
    }
    if (found.empty() && !applicationFolder.empty())
        found = scanFrom(WithTrailingSlash(DataPathToNative(applicationFolder)));
    return found;
}

// Lists the folders where Linux desktops usually mount a user's removable media, those below
// /media first, then by name. Without USER the list is empty.
std::vector<std::string> UserMediaRoots() {
    std::vector<std::string> roots;
    const QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) return roots;
    for (const QString& base : {QString("/media/") + user, QString("/run/media/") + user}) {
        QDir dir(base);
        if (!dir.exists()) continue;
        for (const QString& n : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            roots.push_back(S(dir.filePath(n)));
    }
    return roots;
}

} // namespace pemtrix
