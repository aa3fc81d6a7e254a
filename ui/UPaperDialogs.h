// What the paper dialogs share: how a modal page or editor is run and how a file is chosen (both
// replaceable, so that the dialogs can be driven without a user), the cells of the pictures of
// "Images.res", and small builders of labelled fields.
#pragma once
#include <QPixmap>

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QLineEdit;
class QWidget;

namespace pemtrix {

class TExSpinEdit;
class TStrings;

struct TPaperDialogHooks {
    // Runs a dialog modally and gives its result (QDialog::exec by default).
    static std::function<int(QDialog*)>& RunModal();
    // A file to open (Save false, existing files only) or to save, with a filter "desc|mask|...";
    // empty when the user chose none. QFileDialog by default.
    static std::function<std::string(QWidget* Parent, const std::string& Title, const std::string& Filter,
                                     const std::string& DefaultExt, bool Save)>&
    ChooseFile();
    // Both back to their defaults.
    static void Reset();
};

// The lines of a string list.
std::vector<std::string> StringLines(const TStrings& Strings);

int RunPaperDialog(QDialog* Dialog);
// Shows the dialog application-modal and waits until it is done. Unlike QDialog::exec, hiding the
// dialog meanwhile does not end the wait, so a dialog may step aside for the pages it opens.
int ExecUntilDone(QDialog* Dialog);

// Cell Index (row by row) of the picture Name of "Images.res" cut into Columns x Rows cells (Rows
// 0: square cells, as many rows as the height holds); a null pixmap when the picture or the cell
// is not there.
QPixmap ResourcePictureCell(const char* Name, int Columns, int Rows, int Index);

// A number field: values in 0.1 mm shown in millimetres (Ratio 10, step 1 mm) or plain counts
// (Ratio 1), limited to Min..Max.
TExSpinEdit* PaperNumberField(QWidget* Parent, const char* Name, int Min, int Max, int Ratio = 10);
// The field's parts for files that also see the draw site (whose header cannot meet the field's):
// its value, whether its text is a value within its limits, showing a value, and its change.
int FieldValue(TExSpinEdit* Field);
bool FieldValid(TExSpinEdit* Field);
void SetFieldValue(TExSpinEdit* Field, int Value);
void OnFieldChange(TExSpinEdit* Field, std::function<void()> Changed);
QLineEdit* FieldEdit(TExSpinEdit* Field);

} // namespace pemtrix
