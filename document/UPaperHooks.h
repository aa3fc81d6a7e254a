// What the document needs of papers: the default paper, the faces of a sheet's paper, and the
// extra and image-paper information a sheet keeps with it. The papers library owns the paper
// classes; it installs its own hooks with SetPaperHooks in its registration (before it registers
// its classes, since replacing the hooks withdraws the classes of the built-in ones).
//
// Until then the built-in hooks stand in: one A4 paper (2100 x 2970, group "定型") with one
// rectangular face over the whole sheet, streamed as "TFreePaperInfo", and the information
// classes "TExPaperInfo" and "TImagePaperInfo" with the properties those classes stream.
#pragma once
#include "document/UFaceInfo.h"
#include "platform/base/Types.h"
#include "platform/streaming/Persistent.h"

#include <memory>
#include <string>

namespace pemtrix {

class TDocStorage;

class TPaperHooks {
public:
    virtual ~TPaperHooks() = default;

    // A new default paper without owner.
    virtual std::unique_ptr<TComponent> CreateDefaultPaper() = 0;
    // Whether a component read from a sheet's "PaperInfo" is a paper.
    virtual bool IsPaper(const TComponent* Component) = 0;
    // The number of faces (labels) of the paper.
    virtual int GetFaceCount(TComponent* Paper) = 0;
    // Face Index of the paper as a face outline (landscape papers turned). EListError for a face
    // the paper does not have.
    virtual void GetFaceInfo(TComponent* Paper, int Index, TFaceInfo& Info) = 0;
    // The face's rectangle grown by its margin, in landscape coordinates on a landscape paper.
    virtual TRect FaceRectOf(TComponent* Paper, int Index) = 0;
    // A new paper without owner, portrait Width x Height (Width <= Height), turned when Landscape,
    // with one face over the whole paper, named PaperName in the group GroupName.
    virtual std::unique_ptr<TComponent> CreateOneFacePaper(int Width, int Height, bool Landscape,
                                                           const std::string& PaperName,
                                                           const std::string& GroupName) = 0;

    // Extra paper information (company, purpose, corner radius), read from "PaperExtraInfo".
    virtual std::unique_ptr<TComponent> CreateExPaperInfo() = 0;
    virtual bool IsExPaperInfo(const TComponent* Component) = 0;
    virtual bool ExPaperInfoIsEmpty(TComponent* Info) = 0;
    virtual void ClearExPaperInfo(TComponent* Info) = 0;

    // The predefined objects of an image paper, read from "PaperImageInfo" and the storage
    // "PaperImages".
    virtual std::unique_ptr<TComponent> CreateImagePaperInfo() = 0;
    virtual bool IsImagePaperInfo(const TComponent* Component) = 0;
    virtual bool ImagePaperInfoIsEmpty(TComponent* Info) = 0;
    virtual void ClearImagePaperInfo(TComponent* Info) = 0;
    virtual void LoadImagePaperLabels(TComponent* Info, TDocStorage* Storage) = 0;
    virtual void SaveImagePaperLabels(TComponent* Info, TDocStorage* Storage) = 0;
};

// The hooks in force (the built-in ones until others are installed).
TPaperHooks& PaperHooks();
// Installs Hooks; none puts the built-in ones back (while the papers library has not registered
// its classes of the same names). The built-in paper classes are registered for
// streaming while the built-in hooks are in force.
void SetPaperHooks(std::unique_ptr<TPaperHooks> Hooks);

// A new component of Source's class assigned from Source (a paper or information copy).
std::unique_ptr<TComponent> CopyComponent(TComponent* Source);

} // namespace pemtrix
