{ Turns the text form of components into the component resources that documents keep in their
  streams, and back, with Free Pascal's Classes unit (the outside check of our reader and writer).
    docstreams t2r <text> <resource>   ObjectTextToResource
    docstreams r2t <resource> <text>   ObjectResourceToText }
program docstreams;
{$mode objfpc}{$H+}
uses Classes, SysUtils;

var
  Src, Dst: TFileStream;
begin
  if ParamCount <> 3 then
  begin
    WriteLn(StdErr, 'usage: docstreams t2r|r2t <in> <out>');
    Halt(2);
  end;
  Src := TFileStream.Create(ParamStr(2), fmOpenRead);
  try
    Dst := TFileStream.Create(ParamStr(3), fmCreate);
    try
      if ParamStr(1) = 't2r' then ObjectTextToResource(Src, Dst)
      else ObjectResourceToText(Src, Dst);
    finally
      Dst.Free;
    end;
  finally
    Src.Free;
  end;
end.
