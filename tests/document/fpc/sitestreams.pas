{ Reference side of the draw-site stream check: a draw site with an ellipse and a line as mirror
  classes that publish the same properties in the same order (the control's pixel bounds, never
  stored and declared again as the logical rectangle; Cursor and Hint; then the object's own),
  written and read by Free Pascal's own component streaming.

    sitestreams write <file>   writes the fixed site of two objects
    sitestreams dump <file>    reads a site and prints what it holds }
program sitestreams;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

type
  TCursor = type SmallInt;
  TColor = type LongInt;

const
  crDefault = 0;
  crHandPoint = -21;
  crSizeAll = -22;
  clWindow = TColor($80000005);

type
  TDrawObject = class(TComponent)
  private
    FPixelLeft, FPixelTop, FPixelWidth, FPixelHeight: Integer;
    FCursor: TCursor;
    FHint: string;
    FBorder, FMovable, FSelectable: Boolean;
    FPopupMenu: TComponent;
    FLayerGroup: Integer;
    FOnModify: TNotifyEvent;
    FAppendix: TStrings;
    procedure SetAppendix(V: TStrings);
    function AppendixStored: Boolean;
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Left: Integer read FPixelLeft write FPixelLeft stored False;
    property Top: Integer read FPixelTop write FPixelTop stored False;
    property Width: Integer read FPixelWidth write FPixelWidth stored False;
    property Height: Integer read FPixelHeight write FPixelHeight stored False;
    property Cursor: TCursor read FCursor write FCursor default crDefault;
    property Hint: string read FHint write FHint;
    property Border: Boolean read FBorder write FBorder;
    property PopupMenu: TComponent read FPopupMenu write FPopupMenu;
    property Movable: Boolean read FMovable write FMovable default True;
    property Selectable: Boolean read FSelectable write FSelectable default True;
    property LayerGroup: Integer read FLayerGroup write FLayerGroup;
    property OnModify: TNotifyEvent read FOnModify write FOnModify;
    property Appendix: TStrings read FAppendix write SetAppendix stored AppendixStored;
  end;

  TLabelObject = class(TDrawObject)
  private
    FDontPrint, FBlendShade: Boolean;
    FBlendRatio: Integer;
  public
    constructor Create(AOwner: TComponent); override;
  published
    property DontPrint: Boolean read FDontPrint write FDontPrint;
    property BlendRatio: Integer read FBlendRatio write FBlendRatio default 100;
    property BlendShade: Boolean read FBlendShade write FBlendShade default False;
  end;

  TLORectBase = class(TLabelObject)
  private
    FLeft, FTop, FWidth, FHeight: Integer;
  published
    property Left: Integer read FLeft write FLeft;
    property Top: Integer read FTop write FTop;
    property Width: Integer read FWidth write FWidth;
    property Height: Integer read FHeight write FHeight;
  end;

  TColorSpec = class(TPersistent)
  private
    FColor: TColor;
  published
    property Color: TColor read FColor write FColor default 0;
  end;

  TLORect = class(TLORectBase)
  private
    FFrameWidth, FAngle: Integer;
    FFrameColor, FFillColor: TColorSpec;
    FFillInside, FRoundRect: Boolean;
    procedure SetFrameColor(V: TColorSpec);
    procedure SetFillColor(V: TColorSpec);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property FrameWidth: Integer read FFrameWidth write FFrameWidth;
    property FrameColor: TColorSpec read FFrameColor write SetFrameColor;
    property FillColor: TColorSpec read FFillColor write SetFillColor;
    property FillInside: Boolean read FFillInside write FFillInside;
    property Angle: Integer read FAngle write FAngle;
    property RoundRect: Boolean read FRoundRect write FRoundRect;
  end;

  TLOCircle = class(TLORect);

  TLOLine = class(TLabelObject)
  private
    FStartX, FStartY, FEndX, FEndY, FLineWidth, FAngle: Integer;
    FLineColor: TColorSpec;
    procedure SetLineColor(V: TColorSpec);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property StartX: Integer read FStartX write FStartX;
    property StartY: Integer read FStartY write FStartY;
    property EndX: Integer read FEndX write FEndX;
    property EndY: Integer read FEndY write FEndY;
    property LineColor: TColorSpec read FLineColor write SetLineColor;
    property LineWidth: Integer read FLineWidth write FLineWidth;
    property Angle: Integer read FAngle write FAngle stored False;
  end;

  TScaler = class(TPersistent)
  private
    FScale, FUnitDPI: Integer;
  public
    constructor Create;
  published
    property Scale: Integer read FScale write FScale default 100;
    property UnitDPI: Integer read FUnitDPI write FUnitDPI;
  end;

  TDrawSite = class(TComponent)
  private
    FLogWidth, FLogHeight, FTabOrder: Integer;
    FScaler: TScaler;
    FMoveCursor: TCursor;
    FBorder, FDoubleBuffered, FEnabled, FShowHint, FParentShowHint, FTabStop, FVisible: Boolean;
    FColor: TColor;
    FPopupMenu: TComponent;
    FOnPaint, FOnPaintAfter, FOnScalerChanged, FOnClearGhost, FOnModifyChanged, FOnDrawToProgress,
      FOnClick, FOnDblClick, FOnEnter, FOnExit, FOnKeyDown, FOnKeyPress, FOnKeyUp, FOnMouseDown,
      FOnMouseMove, FOnMouseUp: TNotifyEvent;
    procedure SetScaler(V: TScaler);
  protected
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property LogWidth: Integer read FLogWidth write FLogWidth;
    property LogHeight: Integer read FLogHeight write FLogHeight;
    property Scaler: TScaler read FScaler write SetScaler;
    property MoveCursor: TCursor read FMoveCursor write FMoveCursor default crDefault;
    property Border: Boolean read FBorder write FBorder default True;
    property OnPaint: TNotifyEvent read FOnPaint write FOnPaint;
    property OnPaintAfter: TNotifyEvent read FOnPaintAfter write FOnPaintAfter;
    property OnScalerChanged: TNotifyEvent read FOnScalerChanged write FOnScalerChanged;
    property OnClearGhost: TNotifyEvent read FOnClearGhost write FOnClearGhost;
    property OnModifyChanged: TNotifyEvent read FOnModifyChanged write FOnModifyChanged;
    property OnDrawToProgress: TNotifyEvent read FOnDrawToProgress write FOnDrawToProgress;
    property Color: TColor read FColor write FColor default clWindow;
    property DoubleBuffered: Boolean read FDoubleBuffered write FDoubleBuffered default False;
    property Enabled: Boolean read FEnabled write FEnabled default True;
    property PopupMenu: TComponent read FPopupMenu write FPopupMenu;
    property ShowHint: Boolean read FShowHint write FShowHint default False;
    property ParentShowHint: Boolean read FParentShowHint write FParentShowHint default True;
    property TabOrder: Integer read FTabOrder write FTabOrder default -1;
    property TabStop: Boolean read FTabStop write FTabStop default False;
    property Visible: Boolean read FVisible write FVisible default True;
    property OnClick: TNotifyEvent read FOnClick write FOnClick;
    property OnDblClick: TNotifyEvent read FOnDblClick write FOnDblClick;
    property OnEnter: TNotifyEvent read FOnEnter write FOnEnter;
    property OnExit: TNotifyEvent read FOnExit write FOnExit;
    property OnKeyDown: TNotifyEvent read FOnKeyDown write FOnKeyDown;
    property OnKeyPress: TNotifyEvent read FOnKeyPress write FOnKeyPress;
    property OnKeyUp: TNotifyEvent read FOnKeyUp write FOnKeyUp;
    property OnMouseDown: TNotifyEvent read FOnMouseDown write FOnMouseDown;
    property OnMouseMove: TNotifyEvent read FOnMouseMove write FOnMouseMove;
    property OnMouseUp: TNotifyEvent read FOnMouseUp write FOnMouseUp;
  end;

const
  CursorNames: array[0..2] of TIdentMapEntry = (
    (Value: crDefault; Name: 'crDefault'),
    (Value: crHandPoint; Name: 'crHandPoint'),
    (Value: crSizeAll; Name: 'crSizeAll'));

function CursorToIdent(Int: LongInt; var Ident: string): Boolean;
begin
  Result := IntToIdent(Int, Ident, CursorNames);
end;

function IdentToCursor(const Ident: string; var Int: LongInt): Boolean;
begin
  Result := IdentToInt(Ident, Int, CursorNames);
end;

constructor TDrawObject.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FMovable := True;
  FSelectable := True;
  FAppendix := TStringList.Create;
end;

destructor TDrawObject.Destroy;
begin
  FAppendix.Free;
  inherited Destroy;
end;

procedure TDrawObject.SetAppendix(V: TStrings);
begin
  FAppendix.Assign(V);
end;

function TDrawObject.AppendixStored: Boolean;
begin
  Result := FAppendix.Count > 0;
end;

constructor TLabelObject.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FBlendRatio := 100;
end;

constructor TLORect.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FFrameWidth := 10;
  FFrameColor := TColorSpec.Create;
  FFillColor := TColorSpec.Create;
end;

destructor TLORect.Destroy;
begin
  FFrameColor.Free;
  FFillColor.Free;
  inherited Destroy;
end;

procedure TLORect.SetFrameColor(V: TColorSpec);
begin
  FFrameColor.Color := V.Color;
end;

procedure TLORect.SetFillColor(V: TColorSpec);
begin
  FFillColor.Color := V.Color;
end;

constructor TLOLine.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FLineWidth := 10;
  FLineColor := TColorSpec.Create;
end;

destructor TLOLine.Destroy;
begin
  FLineColor.Free;
  inherited Destroy;
end;

procedure TLOLine.SetLineColor(V: TColorSpec);
begin
  FLineColor.Color := V.Color;
end;

constructor TScaler.Create;
begin
  inherited Create;
  FScale := 100;
end;

constructor TDrawSite.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FScaler := TScaler.Create;
  FBorder := True;
  FColor := clWindow;
  FEnabled := True;
  FParentShowHint := True;
  FTabOrder := -1;
  FVisible := True;
end;

destructor TDrawSite.Destroy;
begin
  FScaler.Free;
  inherited Destroy;
end;

procedure TDrawSite.SetScaler(V: TScaler);
begin
  FScaler.Scale := V.Scale;
  FScaler.UnitDPI := V.UnitDPI;
end;

procedure TDrawSite.GetChildren(Proc: TGetChildProc; Root: TComponent);
var
  I: Integer;
begin
  for I := 0 to ComponentCount - 1 do
    if Components[I] is TDrawObject then
      Proc(Components[I]);
end;

function YesNo(B: Boolean): string;
begin
  Result := BoolToStr(B, 'True', 'False');
end;

procedure DumpObject(O: TLabelObject);
begin
  Write(O.ClassName, ' ', O.Name, ' tag ', O.Tag, ' cursor ', O.Cursor, ' hint "', O.Hint, '" border ',
    YesNo(O.Border), ' movable ', YesNo(O.Movable), ' selectable ', YesNo(O.Selectable), ' layer ', O.LayerGroup,
    ' appendix "', StringReplace(O.Appendix.Text, LineEnding, '|', [rfReplaceAll]), '" dontprint ',
    YesNo(O.DontPrint), ' blend ', O.BlendRatio, ' shade ', YesNo(O.BlendShade));
  if O is TLORect then
    with TLORect(O) do
      WriteLn(' rect ', Left, ',', Top, ',', Width, ',', Height, ' frame ', FrameWidth, ' ', FrameColor.Color,
        ' fill ', YesNo(FillInside), ' ', FillColor.Color, ' angle ', Angle, ' round ', YesNo(RoundRect))
  else
    with TLOLine(O) do
      WriteLn(' line ', StartX, ',', StartY, '-', EndX, ',', EndY, ' width ', LineWidth, ' color ', LineColor.Color);
end;

var
  Site: TDrawSite;
  Ring: TLOCircle;
  Rule: TLOLine;
  F: TFileStream;
  I: Integer;
begin
  RegisterClasses([TLOCircle, TLOLine]);
  RegisterIntegerConsts(TypeInfo(TCursor), @IdentToCursor, @CursorToIdent);
  Site := TDrawSite.Create(nil);
  try
    if (ParamCount = 2) and (ParamStr(1) = 'write') then
    begin
      Site.Name := 'Sheet';
      Site.LogWidth := 1000;
      Site.LogHeight := 800;
      Site.Scaler.Scale := 150;
      Site.Scaler.UnitDPI := 254;
      Site.MoveCursor := crSizeAll;
      Site.Border := False;
      Site.Color := $123456;
      Site.ShowHint := True;
      Site.ParentShowHint := False;
      Site.TabOrder := 2;
      Ring := TLOCircle.Create(Site);
      Ring.Name := 'Ring';
      Ring.Left := 5;
      Ring.Top := 6;
      Ring.Width := 15;
      Ring.Height := 24;
      Ring.Tag := 7;
      Ring.Cursor := crHandPoint;
      Ring.Hint := 'note';
      Ring.Border := True;
      Ring.Movable := False;
      Ring.LayerGroup := -50;
      Ring.Appendix.Add('first');
      Ring.Appendix.Add('second');
      Ring.DontPrint := True;
      Ring.BlendRatio := 40;
      Ring.BlendShade := True;
      Ring.FrameWidth := 25;
      Ring.FillInside := True;
      Ring.FillColor.Color := $123456;
      Ring.Angle := 30;
      Ring.RoundRect := True;
      Rule := TLOLine.Create(Site);
      Rule.Name := 'Rule';
      Rule.StartX := 40;
      Rule.StartY := 10;
      Rule.EndX := 60;
      Rule.EndY := 50;
      Rule.LineWidth := 15;
      Rule.LineColor.Color := $654321;
      F := TFileStream.Create(ParamStr(2), fmCreate);
      try
        F.WriteComponent(Site);
      finally
        F.Free;
      end;
    end
    else if (ParamCount = 2) and (ParamStr(1) = 'dump') then
    begin
      F := TFileStream.Create(ParamStr(2), fmOpenRead);
      try
        F.ReadComponent(Site);
      finally
        F.Free;
      end;
      WriteLn(Site.Name, ' ', Site.LogWidth, 'x', Site.LogHeight, ' scale ', Site.Scaler.Scale, ' unit ',
        Site.Scaler.UnitDPI, ' move ', Site.MoveCursor, ' border ', YesNo(Site.Border), ' color ', Site.Color,
        ' hints ', YesNo(Site.ShowHint), '/', YesNo(Site.ParentShowHint), ' tab ', Site.TabOrder);
      for I := 0 to Site.ComponentCount - 1 do
        DumpObject(Site.Components[I] as TLabelObject);
    end
    else
      Halt(2);
  finally
    Site.Free;
  end;
end.
