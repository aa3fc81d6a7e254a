/*
 * Reads the compiled-in preset text once into trimmed, non-empty lines and turns a single line
 * into colours on request. Lines are not checked when loaded; one that does not parse shows up
 * only as an empty result of ParsePresetLine.
 */
#include "ui/UGradientPresets.h"

#include "framework/controls/UColGrid.h"

#include <QFile>

// Resources of a static library are put in by hand, outside any namespace.
static void InitPresetResources() {
    Q_INIT_RESOURCE(presets);
}

namespace pemtrix {

const std::vector<std::string>& GradientPresetLines() {
    // Filled on the first call and kept; a failed open is kept too, as an empty list.
    static const std::vector<std::string> lines = [] {
        // Must run before the file is opened, since the ":/" path resolves only among registered
        // resources.
        InitPresetResources();
        std::vector<std::string> out;
        QFile f(":/presets/presets/GradientPresets.txt");
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty()) out.push_back(l.trimmed().toStdString());
        return out;
    }();
    return lines;
}

std::vector<TColor> ParsePresetLine(const std::string& Line) {
    std::vector<TColor> out;
    size_t start = 0;
    // With "<=", a trailing comma still yields a last, empty item for ColorOfEntry to judge.
    while (start <= Line.size()) {
        const size_t comma = Line.find(',', start);
        const std::string item =
            Line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto c = ColorOfEntry(item);
        if (!c) return {};
        out.push_back(*c);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (out.empty() || out.size() > 8) return {};
    return out;
}

} // namespace pemtrix
