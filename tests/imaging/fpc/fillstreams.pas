{ Reference side of the fill stream check: a holder component with a gradient colour list
  (RepeatCount and the binary "Colors") and a Coons distortion (the binary "Data"), written and
  read by Free Pascal's own component streaming.

    fillstreams write <file> <guid>   writes the fixed content, with the distortion's ID <guid>
    fillstreams dump <file>           reads a holder and prints what it holds }
program fillstreams;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

type
  TGradColors = class(TPersistent)
  private
    FColors: array of LongInt;
    FRepeatCount: Integer;
    procedure ReadColors(S: TStream);
    procedure WriteColors(S: TStream);
    function IsDefault: Boolean;
  protected
    procedure DefineProperties(Filer: TFiler); override;
  public
    constructor Create;
  published
    property RepeatCount: Integer read FRepeatCount write FRepeatCount default 1;
  end;

  TCoonsPt = record
    X, Y: Extended;
  end;

  TCoons = class(TPersistent)
  private
    procedure ReadData(S: TStream);
    procedure WriteData(S: TStream);
  protected
    procedure DefineProperties(Filer: TFiler); override;
  public
    ID: TGUID;
    Pts: array[0..3] of array of TCoonsPt;
    Flags: array[0..3] of array of Byte;
  end;

  THolder = class(TComponent)
  private
    FColors: TGradColors;
    FCoons: TCoons;
    procedure SetColors(V: TGradColors);
    procedure SetCoons(V: TCoons);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property GradColors: TGradColors read FColors write SetColors;
    property Distortion: TCoons read FCoons write SetCoons;
  end;

constructor TGradColors.Create;
begin
  inherited Create;
  FRepeatCount := 1;
  SetLength(FColors, 2);
  FColors[0] := $FFFFFF;
  FColors[1] := 0;
end;

function TGradColors.IsDefault: Boolean;
begin
  Result := (Length(FColors) = 2) and (FColors[0] = $FFFFFF) and (FColors[1] = 0);
end;

procedure TGradColors.ReadColors(S: TStream);
var
  N, I: LongInt;
begin
  S.ReadBuffer(N, 4);
  SetLength(FColors, N);
  for I := 0 to N - 1 do
    S.ReadBuffer(FColors[I], 4);
end;

procedure TGradColors.WriteColors(S: TStream);
var
  N, I: LongInt;
begin
  N := Length(FColors);
  S.WriteBuffer(N, 4);
  for I := 0 to N - 1 do
    S.WriteBuffer(FColors[I], 4);
end;

procedure TGradColors.DefineProperties(Filer: TFiler);
begin
  inherited DefineProperties(Filer);
  Filer.DefineBinaryProperty('Colors', @ReadColors, @WriteColors, not IsDefault);
end;

procedure TCoons.ReadData(S: TStream);
var
  C, I: Integer;
  N: array[0..3] of LongInt;
begin
  S.ReadBuffer(ID, 16);
  for C := 0 to 3 do
    S.ReadBuffer(N[C], 4);
  for C := 0 to 3 do
  begin
    SetLength(Pts[C], N[C]);
    SetLength(Flags[C], N[C]);
  end;
  for C := 0 to 3 do
    for I := 0 to N[C] - 1 do
    begin
      S.ReadBuffer(Pts[C][I].X, 10);
      S.ReadBuffer(Pts[C][I].Y, 10);
    end;
  for C := 0 to 3 do
    for I := 0 to N[C] - 1 do
      S.ReadBuffer(Flags[C][I], 1);
end;

procedure TCoons.WriteData(S: TStream);
var
  C, I: Integer;
  N: LongInt;
begin
  S.WriteBuffer(ID, 16);
  for C := 0 to 3 do
  begin
    N := Length(Pts[C]);
    S.WriteBuffer(N, 4);
  end;
  for C := 0 to 3 do
    for I := 0 to High(Pts[C]) do
    begin
      S.WriteBuffer(Pts[C][I].X, 10);
      S.WriteBuffer(Pts[C][I].Y, 10);
    end;
  for C := 0 to 3 do
    for I := 0 to High(Flags[C]) do
      S.WriteBuffer(Flags[C][I], 1);
end;

procedure TCoons.DefineProperties(Filer: TFiler);
begin
  inherited DefineProperties(Filer);
  Filer.DefineBinaryProperty('Data', @ReadData, @WriteData, True);
end;

constructor THolder.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FColors := TGradColors.Create;
  FCoons := TCoons.Create;
end;

destructor THolder.Destroy;
begin
  FColors.Free;
  FCoons.Free;
  inherited Destroy;
end;

procedure THolder.SetColors(V: TGradColors);
begin
end;

procedure THolder.SetCoons(V: TCoons);
begin
end;

procedure SetCurve(D: TCoons; C: Integer; const XY: array of Extended; const F: array of Byte);
var
  I: Integer;
begin
  SetLength(D.Pts[C], Length(F));
  SetLength(D.Flags[C], Length(F));
  for I := 0 to High(F) do
  begin
    D.Pts[C][I].X := XY[2 * I];
    D.Pts[C][I].Y := XY[2 * I + 1];
    D.Flags[C][I] := F[I];
  end;
end;

function Num(X: Extended): string;
begin
  Result := FloatToStrF(X, ffGeneral, 18, 0, DefaultFormatSettings);
end;

var
  H: THolder;
  F: TFileStream;
  C, I: Integer;
  Line: string;
begin
  if SizeOf(Extended) <> 10 then
    Halt(3);
  DefaultFormatSettings.DecimalSeparator := '.';
  H := THolder.Create(nil);
  try
    if (ParamCount = 3) and (ParamStr(1) = 'write') then
    begin
      H.GradColors.RepeatCount := 3;
      SetLength(H.GradColors.FColors, 6);
      H.GradColors.FColors[0] := $123456;
      H.GradColors.FColors[1] := $FF;
      H.GradColors.FColors[2] := $1FFFFFFF;
      H.GradColors.FColors[3] := LongInt($FF00000F);
      H.GradColors.FColors[4] := 0;
      H.GradColors.FColors[5] := $FFFFFF;
      H.Distortion.ID := StringToGUID(ParamStr(3));
      SetCurve(H.Distortion, 0, [0, 0, 0.5, -0.1875, 1, 0], [0, 1, 0]);
      SetCurve(H.Distortion, 1, [1, 0, 1.5, 1], [0, 0]);
      SetCurve(H.Distortion, 2, [0, 1, 0.3330078125, 1.0009765625, 1.5, 1], [0, 1, 0]);
      SetCurve(H.Distortion, 3, [0, 0, 0, 1], [0, 0]);
      F := TFileStream.Create(ParamStr(2), fmCreate);
      try
        F.WriteComponent(H);
      finally
        F.Free;
      end;
    end
    else if (ParamCount = 2) and (ParamStr(1) = 'dump') then
    begin
      F := TFileStream.Create(ParamStr(2), fmOpenRead);
      try
        F.ReadComponent(H);
      finally
        F.Free;
      end;
      WriteLn('RepeatCount=', H.GradColors.RepeatCount);
      Line := '';
      for I := 0 to High(H.GradColors.FColors) do
        Line := Line + IntToStr(H.GradColors.FColors[I]) + ' ';
      WriteLn('Colors=', Line);
      WriteLn('ID=', GUIDToString(H.Distortion.ID));
      for C := 0 to 3 do
      begin
        Line := '';
        for I := 0 to High(H.Distortion.Pts[C]) do
          Line := Line + Num(H.Distortion.Pts[C][I].X) + ',' + Num(H.Distortion.Pts[C][I].Y) + ':' +
            IntToStr(H.Distortion.Flags[C][I]) + ' ';
        WriteLn('Curve', C, '=', Line);
      end;
    end
    else
      Halt(2);
  finally
    H.Free;
  end;
end.
