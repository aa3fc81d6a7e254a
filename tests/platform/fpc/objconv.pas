{ Converts component streams with Free Pascal's Classes unit, as the outside check of our reader
  and writer.
    objconv t2b <text> <binary>    text form to binary (ObjectTextToBinary)
    objconv b2t <binary> <text>    binary to text form (ObjectBinaryToText)
    objconv gen <binary>           writes a TFloats component through TWriter
    objconv dump <binary> <text>   reads a TFloats component through TReader and prints it }
program objconv;
{$mode objfpc}{$H+}
uses Classes, SysUtils;

type
  TFloats = class(TComponent)
  private
    FSgl: Single;
    FCur: Currency;
    FWhen: TDateTime;
    FExt: Extended;
  published
    property Sgl: Single read FSgl write FSgl;
    property Cur: Currency read FCur write FCur;
    property When: TDateTime read FWhen write FWhen;
    property Ext: Extended read FExt write FExt;
  end;

procedure Convert(const Mode, InName, OutName: string);
var
  Src, Dst: TFileStream;
begin
  Src := TFileStream.Create(InName, fmOpenRead);
  try
    Dst := TFileStream.Create(OutName, fmCreate);
    try
      if Mode = 't2b' then ObjectTextToBinary(Src, Dst)
      else if Mode = 't2r' then ObjectTextToResource(Src, Dst)
      else ObjectBinaryToText(Src, Dst);
    finally
      Dst.Free;
    end;
  finally
    Src.Free;
  end;
end;

procedure Gen(const OutName: string);
var
  F: TFloats;
  Dst: TFileStream;
begin
  F := TFloats.Create(nil);
  Dst := TFileStream.Create(OutName, fmCreate);
  try
    F.Name := 'Floats1';
    F.Sgl := -2.75;
    F.Cur := 1234.5678;
    F.When := 45000.25;
    F.Ext := 1 / 3;
    Dst.WriteComponent(F);
  finally
    Dst.Free;
    F.Free;
  end;
end;

procedure Dump(const InName, OutName: string);
var
  F: TFloats;
  Src: TFileStream;
  T: TextFile;
begin
  Src := TFileStream.Create(InName, fmOpenRead);
  try
    F := TFloats(Src.ReadComponent(nil));
  finally
    Src.Free;
  end;
  AssignFile(T, OutName);
  Rewrite(T);
  WriteLn(T, 'Name=', F.Name);
  WriteLn(T, 'Sgl=', FloatToStr(F.Sgl));
  WriteLn(T, 'Cur=', CurrToStr(F.Cur));
  WriteLn(T, 'When=', FloatToStr(F.When));
  WriteLn(T, 'Ext=', FloatToStr(F.Ext));
  CloseFile(T);
  F.Free;
end;

begin
  RegisterClass(TFloats);
  DefaultFormatSettings.DecimalSeparator := '.';
  try
    if ((ParamStr(1) = 't2b') or (ParamStr(1) = 't2r') or (ParamStr(1) = 'b2t')) and (ParamCount = 3) then
      Convert(ParamStr(1), ParamStr(2), ParamStr(3))
    else if (ParamStr(1) = 'gen') and (ParamCount = 2) then
      Gen(ParamStr(2))
    else if (ParamStr(1) = 'dump') and (ParamCount = 3) then
      Dump(ParamStr(2), ParamStr(3))
    else
    begin
      WriteLn(StdErr, 'usage: objconv t2b|b2t <in> <out> | gen <out> | dump <in> <out>');
      Halt(2);
    end;
  except
    on E: Exception do
    begin
      WriteLn(StdErr, E.ClassName, ': ', E.Message);
      Halt(1);
    end;
  end;
end.
