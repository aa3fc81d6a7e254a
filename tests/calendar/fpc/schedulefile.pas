{ Reference side of the schedule-file check: a schedule and its items as mirror classes that publish
  the same properties in the same order, written and read as a component resource named
  TCALSCHEDULE by Free Pascal's own component streaming. Texts are CP932 bytes, as the files hold
  them.

    schedulefile write <file>   writes the fixed schedule of two items
    schedulefile dump <file>    reads a schedule file and prints what it holds (texts in hex) }
program schedulefile;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

type
  TCalScheduleItem = class(TComponent)
  private
    FDescription: string;
    FYear, FMonth, FDay: Integer;
    FAsHoliday: Boolean;
    FHowToDisplay, FIcon: Integer;
  published
    property Description: string read FDescription write FDescription;
    property Year: Integer read FYear write FYear;
    property Month: Integer read FMonth write FMonth;
    property Day: Integer read FDay write FDay;
    property AsHoliday: Boolean read FAsHoliday write FAsHoliday;
    property HowToDisplay: Integer read FHowToDisplay write FHowToDisplay;
    property Icon: Integer read FIcon write FIcon;
  end;

  TCalSchedule = class(TComponent)
  private
    FMemo: string;
  protected
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  published
    property Memo: string read FMemo write FMemo;
  end;

procedure TCalSchedule.GetChildren(Proc: TGetChildProc; Root: TComponent);
var
  I: Integer;
begin
  for I := 0 to ComponentCount - 1 do
    Proc(Components[I]);
end;

function Hex(const S: string): string;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(S) do
    Result := Result + IntToHex(Ord(S[I]), 2);
end;

function YesNo(B: Boolean): string;
begin
  Result := BoolToStr(B, 'True', 'False');
end;

procedure AddItem(S: TCalSchedule; const Text: string; Y, M, D: Integer; Holiday: Boolean; Mark, Stamp: Integer);
var
  Item: TCalScheduleItem;
begin
  Item := TCalScheduleItem.Create(S);
  Item.Description := Text;
  Item.Year := Y;
  Item.Month := M;
  Item.Day := D;
  Item.AsHoliday := Holiday;
  Item.HowToDisplay := Mark;
  Item.Icon := Stamp;
end;

var
  Schedule: TCalSchedule;
  F: TFileStream;
  I: Integer;
begin
  RegisterClasses([TCalSchedule, TCalScheduleItem]);
  Schedule := TCalSchedule.Create(nil);
  try
    if (ParamCount = 2) and (ParamStr(1) = 'write') then
    begin
      { 家族の予定 and 歯医者 in CP932 }
      Schedule.Memo := #$89#$C6#$91#$B0#$82#$CC#$97#$5C#$92#$E8;
      AddItem(Schedule, #$8E#$95#$88#$E3#$8E#$D2, 2003, 5, 10, True, 3, 1203);
      AddItem(Schedule, '', 2151, 12, 31, False, -1, -1);
      F := TFileStream.Create(ParamStr(2), fmCreate);
      try
        F.WriteComponentRes('TCALSCHEDULE', Schedule);
      finally
        F.Free;
      end;
    end
    else if (ParamCount = 2) and (ParamStr(1) = 'dump') then
    begin
      F := TFileStream.Create(ParamStr(2), fmOpenRead);
      try
        F.ReadComponentRes(Schedule);
      finally
        F.Free;
      end;
      WriteLn('memo ', Hex(Schedule.Memo), ' items ', Schedule.ComponentCount);
      for I := 0 to Schedule.ComponentCount - 1 do
        with Schedule.Components[I] as TCalScheduleItem do
          WriteLn(ClassName, ' ', Hex(Description), ' ', Year, '-', Month, '-', Day, ' holiday ', YesNo(AsHoliday),
            ' mark ', HowToDisplay, ' stamp ', Icon);
    end
    else
    begin
      WriteLn('usage: schedulefile write|dump <file>');
      Halt(2);
    end;
  finally
    Schedule.Free;
  end;
end.
