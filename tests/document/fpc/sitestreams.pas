{ Reference side of the draw-site stream check: a draw site with its drawing objects as mirror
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

  TSampleBox = class(TLORectBase);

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

function Box(Site: TDrawSite; const AName: string; L, T, W, H: Integer): TSampleBox;
begin
  Result := TSampleBox.Create(Site);
  Result.Name := AName;
  Result.Left := L;
  Result.Top := T;
  Result.Width := W;
  Result.Height := H;
end;

function YesNo(B: Boolean): string;
begin
  Result := BoolToStr(B, 'True', 'False');
end;

var
  Site: TDrawSite;
  A: TSampleBox;
  O: TLORectBase;
  F: TFileStream;
  I: Integer;
begin
  RegisterClasses([TSampleBox]);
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
      A := Box(Site, 'BoxA', 5, 6, 15, 24);
      A.Tag := 7;
      A.Cursor := crHandPoint;
      A.Hint := 'note';
      A.Border := True;
      A.Movable := False;
      A.LayerGroup := -50;
      A.Appendix.Add('first');
      A.Appendix.Add('second');
      A.DontPrint := True;
      A.BlendRatio := 40;
      A.BlendShade := True;
      Box(Site, 'BoxB', 40, 10, 20, 40);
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
      begin
        O := Site.Components[I] as TLORectBase;
        WriteLn(O.ClassName, ' ', O.Name, ' ', O.Left, ',', O.Top, ',', O.Width, ',', O.Height, ' tag ', O.Tag,
          ' cursor ', O.Cursor, ' hint "', O.Hint, '" border ', YesNo(O.Border), ' movable ', YesNo(O.Movable),
          ' selectable ', YesNo(O.Selectable), ' layer ', O.LayerGroup, ' appendix "',
          StringReplace(O.Appendix.Text, LineEnding, '|', [rfReplaceAll]), '" dontprint ', YesNo(O.DontPrint),
          ' blend ', O.BlendRatio, ' shade ', YesNo(O.BlendShade));
      end;
    end
    else
      Halt(2);
  finally
    Site.Free;
  end;
end.
