// Collects the warnings and critical messages Qt's message handler receives while it lives.
#pragma once
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace pemtrix::test {

class TWarningCapture {
public:
    TWarningCapture() {
        Messages().clear();
        Previous = qInstallMessageHandler(&TWarningCapture::Handle);
    }
    ~TWarningCapture() { qInstallMessageHandler(Previous); }
    TWarningCapture(const TWarningCapture&) = delete;
    TWarningCapture& operator=(const TWarningCapture&) = delete;

    static std::vector<std::string>& Messages() {
        static std::vector<std::string> list;
        return list;
    }
    // The messages, one a line, for a failure report.
    static std::string Text() {
        std::string out;
        for (const auto& m : Messages()) out += m + "\n";
        return out;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg || type == QtCriticalMsg) Messages().push_back(text.toStdString());
    }
    QtMessageHandler Previous = nullptr;
};

} // namespace pemtrix::test
