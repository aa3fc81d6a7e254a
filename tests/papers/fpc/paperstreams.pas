{ Reference side of the paper stream check: the paper classes with the same published properties
  (order, defaults, stored conditions, enumeration and set types), written and read by Free
  Pascal's own component streaming.

    paperstreams write <file> matrix|free   writes the fixed paper of that kind
    paperstreams dump <file>                reads a paper and prints what it holds
    paperstreams t2b <text> <binary>        text form of a component to the binary form }
program paperstreams;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils, TypInfo;

type
  TFaceShape = (fsRect, fsDoughnut, fsEllipse, fsRoundRect, fsRectCD, fsBarrelCD);
  TFaceShapes = set of TFaceShape;

  TPurposeInfo = class(TCollectionItem)
  private
    FID, FDisplayName: string;
    FShapeMask: TFaceShapes;
  protected
    function GetDisplayName: string; override;
    procedure SetDisplayName(const Value: string); override;
  published
    property ID: string read FID write FID;
    property DisplayName;
    property ShapeMask: TFaceShapes read FShapeMask write FShapeMask;
  end;

  TPaperInfo = class(TComponent)
  private
    FWidth, FHeight: Integer;
    FPaperName, FGroupName: string;
    FReadOnly, FLandscape: Boolean;
    FPurposeList: TCollection;
    function GetWidth: Integer;
    procedure SetWidth(V: Integer);
    function GetHeight: Integer;
    procedure SetHeight(V: Integer);
    procedure SetPurposeList(V: TCollection);
    function IsPurposeListStored: Boolean;
  public
    StorePurposeList: Boolean;
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Landscape: Boolean read FLandscape write FLandscape;
    property Width: Integer read GetWidth write SetWidth;
    property Height: Integer read GetHeight write SetHeight;
    property PaperName: string read FPaperName write FPaperName;
    property GroupName: string read FGroupName write FGroupName;
    property ReadOnly: Boolean read FReadOnly write FReadOnly;
    property PurposeList: TCollection read FPurposeList write SetPurposeList stored IsPurposeListStored;
  end;

  TMatrixPaperInfo = class(TPaperInfo)
  private
    FTopOffset, FLeftOffset, FBottomMargin, FRightMargin, FFaceWidth, FFaceHeight: Integer;
    FFaceCountX, FFaceCountY, FFaceMargin, FCutCenter, FRoundSize: Integer;
    FFaceShape: TFaceShape;
    FFacePurpose: string;
  public
    constructor Create(AOwner: TComponent); override;
  published
    property TopOffset: Integer read FTopOffset write FTopOffset;
    property LeftOffset: Integer read FLeftOffset write FLeftOffset;
    property BottomMargin: Integer read FBottomMargin write FBottomMargin;
    property RightMargin: Integer read FRightMargin write FRightMargin;
    property FaceWidth: Integer read FFaceWidth write FFaceWidth;
    property FaceHeight: Integer read FFaceHeight write FFaceHeight;
    property FaceCountX: Integer read FFaceCountX write FFaceCountX;
    property FaceCountY: Integer read FFaceCountY write FFaceCountY;
    property FaceShape: TFaceShape read FFaceShape write FFaceShape;
    property FacePurpose: string read FFacePurpose write FFacePurpose;
    property FaceMargin: Integer read FFaceMargin write FFaceMargin;
    property CutCenter: Integer read FCutCenter write FCutCenter default 410;
    property RoundSize: Integer read FRoundSize write FRoundSize default 100;
  end;

  TFaceItem = class(TCollectionItem)
  private
    FLeft, FTop, FRight, FBottom, FFaceMargin, FCutCenter, FRoundSize: Integer;
    FFaceShape: TFaceShape;
    FFacePurpose: string;
    procedure SetLeft(V: Integer);
    procedure SetTop(V: Integer);
    function GetWidth: Integer;
    procedure SetWidth(V: Integer);
    function GetHeight: Integer;
    procedure SetHeight(V: Integer);
  public
    constructor Create(ACollection: TCollection); override;
  published
    property Left: Integer read FLeft write SetLeft;
    property Top: Integer read FTop write SetTop;
    property Width: Integer read GetWidth write SetWidth;
    property Height: Integer read GetHeight write SetHeight;
    property FaceMargin: Integer read FFaceMargin write FFaceMargin;
    property FaceShape: TFaceShape read FFaceShape write FFaceShape;
    property FacePurpose: string read FFacePurpose write FFacePurpose;
    property CutCenter: Integer read FCutCenter write FCutCenter default 410;
    property RoundSize: Integer read FRoundSize write FRoundSize default 100;
  end;

  TFreePaperInfo = class(TPaperInfo)
  private
    FFaces: TCollection;
    procedure SetFaces(V: TCollection);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Faces: TCollection read FFaces write SetFaces;
  end;

function TPurposeInfo.GetDisplayName: string;
begin
  Result := FDisplayName;
end;

procedure TPurposeInfo.SetDisplayName(const Value: string);
begin
  FDisplayName := Value;
end;

constructor TPaperInfo.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FPurposeList := TCollection.Create(TPurposeInfo);
end;

destructor TPaperInfo.Destroy;
begin
  FPurposeList.Free;
  inherited Destroy;
end;

function TPaperInfo.GetWidth: Integer;
begin
  if FLandscape then Result := FHeight else Result := FWidth;
end;

procedure TPaperInfo.SetWidth(V: Integer);
begin
  if FLandscape then FHeight := V else FWidth := V;
end;

function TPaperInfo.GetHeight: Integer;
begin
  if FLandscape then Result := FWidth else Result := FHeight;
end;

procedure TPaperInfo.SetHeight(V: Integer);
begin
  if FLandscape then FWidth := V else FHeight := V;
end;

procedure TPaperInfo.SetPurposeList(V: TCollection);
begin
  FPurposeList.Assign(V);
end;

function TPaperInfo.IsPurposeListStored: Boolean;
begin
  Result := StorePurposeList;
end;

constructor TMatrixPaperInfo.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FCutCenter := 410;
  FRoundSize := 100;
end;

constructor TFaceItem.Create(ACollection: TCollection);
begin
  inherited Create(ACollection);
  FCutCenter := 410;
  FRoundSize := 100;
end;

procedure TFaceItem.SetLeft(V: Integer);
begin
  Inc(FRight, V - FLeft);
  FLeft := V;
end;

procedure TFaceItem.SetTop(V: Integer);
begin
  Inc(FBottom, V - FTop);
  FTop := V;
end;

function TFaceItem.GetWidth: Integer;
begin
  Result := FRight - FLeft;
end;

procedure TFaceItem.SetWidth(V: Integer);
begin
  FRight := FLeft + V;
end;

function TFaceItem.GetHeight: Integer;
begin
  Result := FBottom - FTop;
end;

procedure TFaceItem.SetHeight(V: Integer);
begin
  FBottom := FTop + V;
end;

constructor TFreePaperInfo.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FFaces := TCollection.Create(TFaceItem);
end;

destructor TFreePaperInfo.Destroy;
begin
  FFaces.Free;
  inherited Destroy;
end;

procedure TFreePaperInfo.SetFaces(V: TCollection);
begin
  FFaces.Assign(V);
end;

procedure AddPurpose(P: TPaperInfo; const ID, Name: string; Mask: TFaceShapes);
var
  Item: TPurposeInfo;
begin
  Item := P.PurposeList.Add as TPurposeInfo;
  Item.ID := ID;
  Item.DisplayName := Name;
  Item.ShapeMask := Mask;
end;

procedure AddFace(P: TFreePaperInfo; L, T, W, H, Margin: Integer; Shape: TFaceShape; const Purpose: string;
  Cut, Round: Integer);
var
  F: TFaceItem;
begin
  F := P.Faces.Add as TFaceItem;
  F.Left := L;
  F.Top := T;
  F.Width := W;
  F.Height := H;
  F.FaceMargin := Margin;
  F.FaceShape := Shape;
  F.FacePurpose := Purpose;
  F.CutCenter := Cut;
  F.RoundSize := Round;
end;

procedure WritePaper(const FileName, Kind: string);
var
  P: TPaperInfo;
  M: TMatrixPaperInfo;
  F: TFreePaperInfo;
  S: TFileStream;
begin
  if Kind = 'matrix' then
  begin
    M := TMatrixPaperInfo.Create(nil);
    M.Landscape := True;
    M.Width := 2970;
    M.Height := 2100;
    M.PaperName := 'Label10';
    M.GroupName := 'Labels';
    M.ReadOnly := True;
    M.TopOffset := 120;
    M.LeftOffset := 45;
    M.BottomMargin := 0;
    M.RightMargin := 30;
    M.FaceWidth := 980;
    M.FaceHeight := 550;
    M.FaceCountX := 2;
    M.FaceCountY := 5;
    M.FaceShape := fsRoundRect;
    M.FacePurpose := 'CDCover';
    M.FaceMargin := 15;
    M.RoundSize := 80;
    M.StorePurposeList := True;
    AddPurpose(M, 'CD', 'CD', [fsDoughnut, fsEllipse]);
    AddPurpose(M, 'Card', 'Name card', []);
    P := M;
  end
  else
  begin
    F := TFreePaperInfo.Create(nil);
    F.Width := 2100;
    F.Height := 2970;
    F.PaperName := 'Free';
    F.ReadOnly := False;
    AddFace(F, 100, 100, 1200, 1200, 0, fsDoughnut, 'CD', 410, 100);
    AddFace(F, 100, 1500, 900, 500, 20, fsRoundRect, '', 50, 300);
    P := F;
  end;
  S := TFileStream.Create(FileName, fmCreate);
  try
    S.WriteComponent(P);
  finally
    S.Free;
    P.Free;
  end;
end;

procedure DumpPaper(const FileName: string);
var
  S: TFileStream;
  P: TPaperInfo;
  I: Integer;
  Item: TPurposeInfo;
  Face: TFaceItem;
begin
  RegisterClasses([TMatrixPaperInfo, TFreePaperInfo]);
  S := TFileStream.Create(FileName, fmOpenRead);
  try
    P := S.ReadComponent(nil) as TPaperInfo;
  finally
    S.Free;
  end;
  WriteLn(P.ClassName, ' ', P.PaperName, ' ', P.GroupName, ' ', BoolToStr(P.Landscape, True), ' ',
    P.Width, 'x', P.Height, ' ', BoolToStr(P.ReadOnly, True));
  for I := 0 to P.PurposeList.Count - 1 do
  begin
    Item := P.PurposeList.Items[I] as TPurposeInfo;
    WriteLn('purpose ', Item.ID, '|', Item.DisplayName, '|',
      SetToString(PTypeInfo(TypeInfo(TFaceShapes)), LongInt(Item.ShapeMask), True));
  end;
  if P is TMatrixPaperInfo then
    with TMatrixPaperInfo(P) do
      WriteLn('grid ', LeftOffset, ' ', TopOffset, ' ', FaceWidth, ' ', FaceHeight, ' ', RightMargin, ' ',
        BottomMargin, ' ', FaceCountX, ' ', FaceCountY, ' ', GetEnumName(TypeInfo(TFaceShape), Ord(FaceShape)),
        ' ', FacePurpose, ' ', FaceMargin, ' ', CutCenter, ' ', RoundSize);
  if P is TFreePaperInfo then
    for I := 0 to TFreePaperInfo(P).Faces.Count - 1 do
    begin
      Face := TFreePaperInfo(P).Faces.Items[I] as TFaceItem;
      WriteLn('face ', Face.Left, ' ', Face.Top, ' ', Face.Width, ' ', Face.Height, ' ', Face.FaceMargin, ' ',
        GetEnumName(TypeInfo(TFaceShape), Ord(Face.FaceShape)), ' ', Face.FacePurpose, ' ', Face.CutCenter,
        ' ', Face.RoundSize);
    end;
  P.Free;
end;

procedure TextToBinary(const TextName, BinaryName: string);
var
  Src, Dst: TFileStream;
begin
  Src := TFileStream.Create(TextName, fmOpenRead);
  try
    Dst := TFileStream.Create(BinaryName, fmCreate);
    try
      ObjectTextToBinary(Src, Dst);
    finally
      Dst.Free;
    end;
  finally
    Src.Free;
  end;
end;

begin
  if (ParamCount = 3) and (ParamStr(1) = 'write') then
    WritePaper(ParamStr(2), ParamStr(3))
  else if (ParamCount = 2) and (ParamStr(1) = 'dump') then
    DumpPaper(ParamStr(2))
  else if (ParamCount = 3) and (ParamStr(1) = 't2b') then
    TextToBinary(ParamStr(2), ParamStr(3))
  else
  begin
    WriteLn('usage: paperstreams write <file> matrix|free | dump <file> | t2b <text> <binary>');
    Halt(2);
  end;
end.
