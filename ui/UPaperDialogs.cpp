/*
 * Gives the paper dialogs their common services. Modal runs and file choices go through two
 * replaceable hooks held in function statics, so a replacement stays in force for the whole
 * program until Reset. The picture cells come from a cache of whole images, and the field
 * functions wrap TExSpinEdit for callers that know it only by its forward declaration.
 */
#include "ui/UPaperDialogs.h"

#include "framework/controls/Exspined.h"
#include "imaging/UPictureEX.h"
#include "platform/formats/Graphic.h"
#include "platform/streaming/Classes.h"
#include "ui/UMainRules.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QPointer>

#include <exception>
#include <map>

namespace pemtrix {

namespace {

int DefaultRunModal(QDialog* D) {
    return D->exec();
}

std::string DefaultChooseFile(QWidget* Parent, const std::string& Title, const std::string& Filter,
                              const std::string& DefaultExt, bool Save) {
    QFileDialog D(Parent, QString::fromStdString(Title), QString(),
                  TMainRules::DialogFilters(Filter).join(";;"));
    D.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    D.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The suffix is added to a typed name that has none: "photo" with "bmp" becomes "photo.bmp".
    D.setDefaultSuffix(QString::fromStdString(DefaultExt));
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return std::string();
    return D.selectedFiles().front().toStdString();
}

} // namespace

std::function<int(QDialog*)>& TPaperDialogHooks::RunModal() {
    // The hook is returned by reference so that callers can assign to it; being a function static,
    // it is ready at its first use, even during start-up.
    static std::function<int(QDialog*)> Hook = DefaultRunModal;
    return Hook;
}

std::function<std::string(QWidget*, const std::string&, const std::string&, const std::string&, bool)>&
TPaperDialogHooks::ChooseFile() {
    static std::function<std::string(QWidget*, const std::string&, const std::string&, const std::string&,
                                     bool)>
        Hook = DefaultChooseFile;
    return Hook;
}

void TPaperDialogHooks::Reset() {
    RunModal() = DefaultRunModal;
    ChooseFile() = DefaultChooseFile;
}

std::vector<std::string> StringLines(const TStrings& Strings) {
    std::vector<std::string> Out;
    for (int i = 0; i < Strings.Count(); ++i) Out.push_back(Strings.Strings(i));
    return Out;
}

int RunPaperDialog(QDialog* Dialog) {
    // The hook is looked up at each call, so a replacement takes effect at once for dialogs opened
    // later.
    return TPaperDialogHooks::RunModal()(Dialog);
}

int ExecUntilDone(QDialog* Dialog) {
    // The dialog may be deleted while the loop runs. The guard then turns null and the call
    // returns Rejected instead of reading a dead object.
    QPointer<QDialog> Guard(Dialog);
    // Clears the result of an earlier run of the same dialog.
    Dialog->setResult(0);
    // Modality must be set before show, as Qt ignores a change on a visible window.
    Dialog->setWindowModality(Qt::ApplicationModal);
    Dialog->show();
    QEventLoop Loop;
    // The loop waits for finished, which hide does not emit; destroyed is the second way out, for
    // a dialog that goes without finishing.
    QObject::connect(Dialog, &QDialog::finished, &Loop, &QEventLoop::quit);
    QObject::connect(Dialog, &QObject::destroyed, &Loop, &QEventLoop::quit);
    Loop.exec(QEventLoop::DialogExec);
    return Guard ? Guard->result() : int(QDialog::Rejected);
}

QPixmap ResourcePictureCell(const char* Name, int Columns, int Rows, int Index) {
    // Each picture is read once per run; a missing one stays a null image.
    static std::map<std::string, QImage> Cache;
    // The key is the name alone, so the same picture can be cut into different grids without being
    // loaded again.
    auto It = Cache.find(Name);
    if (It == Cache.end()) {
        QImage Image;
        TPictureEx Picture;
        TResourceImageLoader Loader(&Picture);
        Loader.SetResFile("Images.res");
        Loader.SetResType("RT_BITMAP");
        Loader.SetResName(Name);
        try {
            Loader.Load();
            if (Picture.Graphic()) Image = Picture.Graphic()->ToImage();
        } catch (const std::exception&) {
            Image = QImage();
        }
        It = Cache.emplace(Name, Image).first;
    }
    const QImage& Image = It->second;
    if (Image.isNull() || Columns < 1 || Rows < 0) return {};
    const int W = Image.width() / Columns;
    // Square cells: an image of 64 x 48 with 4 columns has cells 16 wide and so 3 rows. W is 0
    // when there are more columns than pixels, hence the test before the division.
    if (Rows == 0 && W > 0) Rows = Image.height() / W;
    if (W <= 0 || Rows < 1 || Index < 0 || Index >= Columns * Rows) return {};
    const int H = Image.height() / Rows;
    if (H <= 0) return {};
    // Index runs along the rows: in that grid, index 6 is column 2 of row 1, cut at (32, 16).
    return QPixmap::fromImage(Image.copy((Index % Columns) * W, (Index / Columns) * H, W, H));
}

TExSpinEdit* PaperNumberField(QWidget* Parent, const char* Name, int Min, int Max, int Ratio) {
    auto* E = new TExSpinEdit(nullptr);
    E->setParent(Parent);
    E->SetName(Name);
    E->setObjectName(Name);
    E->SetValueRatio(Ratio);
    E->SetMinValue(Min);
    E->SetMaxValue(Max);
    // One step equals one shown unit: with Ratio 10 a value of 2100 shows as 210 and steps to
    // 2110.
    E->SetIncrement(Ratio);
    return E;
}

int FieldValue(TExSpinEdit* Field) {
    return Field->Value();
}

bool FieldValid(TExSpinEdit* Field) {
    return !Field->IsInvalidValue();
}

void SetFieldValue(TExSpinEdit* Field, int Value) {
    Field->SetValue(Value);
}

void OnFieldChange(TExSpinEdit* Field, std::function<void()> Changed) {
    // An empty function clears the handler; wrapping it would throw at the first change.
    if (Changed)
        Field->OnChange = [Changed](TObject*) { Changed(); };
    else
        Field->OnChange = nullptr;
}

QLineEdit* FieldEdit(TExSpinEdit* Field) {
    // The conversion to the base class needs the full declaration of TExSpinEdit, which callers of
    // this function need not include.
    return Field;
}

} // namespace pemtrix
