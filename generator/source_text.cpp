/*
 * Builds the source of a small Turbo Vision program in Pascal from a constant table of pieces,
 * filling in the program name, description, author and year. Cut and End pieces divide the table
 * into write statements, and an index computed at compile time gives the range of pieces of each
 * one. AppendWriteStatement renders one statement onto the end of a string; BuildSourceText runs
 * it over all the statements in order, so both ways give the same bytes. Nothing here is changed
 * at run time, so calls do not depend on one another. Static assertions stop the build when the
 * table and its counts disagree.
 */
#include "generator/source_text.h"

#include <array>
#include <cstdint>

namespace {

// Text carries its own characters, the four value kinds stand for a field of TSourceValues looked
// up when a statement is rendered, and the last two mark where a statement stops. A new kind needs
// a case in AppendWriteStatement and, if it closes a statement, also a place in the scan that
// fills kStatementStart and in the assertion on the statement count.
enum class TKind : std::uint8_t {
    Text,         // fixed text
    Name,         // ProgramName
    Description,  // ProgramDescription
    Author,       // AuthorsName
    Year,         // the year text
    Cut,          // ends a write statement without a line end
    End,          // ends a line (CR LF) and its write statement
};

// One cell of the template. Both constructors are implicit so that a row can mix string literals
// and kinds without naming the type. Text is a view, not a copy, and relies on the literals living
// as long as the program; it stays empty for pieces built from a kind, and only the Text case
// reads it.
struct TPiece {
    TKind Kind;
    std::string_view Text;
    constexpr TPiece(const char* text) : Kind(TKind::Text), Text(text) {}
    constexpr TPiece(TKind kind) : Kind(kind), Text() {}
};

// Short names for the rows below. They keep the type TKind and so select the kind constructor,
// while Q and Centre are character pointers and become ordinary Text pieces.
constexpr TKind Name = TKind::Name;
constexpr TKind Description = TKind::Description;
constexpr TKind Author = TKind::Author;
constexpr TKind Year = TKind::Year;
constexpr TKind Cut = TKind::Cut;
constexpr TKind End = TKind::End;
// As a piece of its own, the quote keeps the Pascal strings visible in the rows. Two in a row give
// an empty Pascal string: the row with ~A~bout comes out as NewItem('~A~bout','', kbNoKey, 100, 2,
// in the generated source.
constexpr const char* Q = "'";          // the quote character
// Has to stay apart from the text that follows, because a C++ hex escape takes every hex digit
// after it: in one literal, \x03Copyright would read the C as a further digit and yield byte 0x3C
// instead of byte 3 followed by the word.
constexpr const char* Centre = "\x03";  // byte 3, the mark that centres a static text

// The template, line by line (one row per line, the pieces joined in order).
// clang-format off
constexpr TPiece kTemplate[] = {
    "PROGRAM ", Cut, Name, ";", End,                                                  // 1
    "USES objects,APP,Menus,Drivers,Views,dialogs;", End,                             // 2
    " ", End,                                                                         // 3
    "const", End,                                                                     // 4
    "cmAbout    =  100;", End,                                                        // 5
    "cmGetText  =102;", End,                                                          // 6
    " ", End,                                                                         // 7
    "Var", End,                                                                       // 8
    "DataRec   :  record", End,                                                       // 9
    "GText     :  string[20];  {inputline}", End,                                     // 10
    "End;", End,                                                                      // 11
    " ", End,                                                                         // 12
    "Lines   :   Array[1..25]  of  string[80];", End,                                 // 13
    " ", End,                                                                         // 14
    "Type", End,                                                                      // 15
    "TDrawBuffer  =  Array[1..MaxViewWidth] of word;", End,                           // 16
    "P", Name, "Window=^", Name, "Window;", End,                                      // 17
    Name, "Window  =  object(TWindow)", End,                                          // 18
    "Procedure Draw; Virtual;", End,                                                  // 19
    "End;", End,                                                                      // 20
    " ", End,                                                                         // 21
    "P", Name, "App=^", Name, "App;", End,                                            // 22
    Name, "App=OBJECT(TAPPLICATION)", End,                                            // 23
    Name, "AppWindow : P", Name, "Window;", End,                                      // 24
    "Constructor init;", End,                                                         // 25
    "Procedure InitMenuBar; Virtual;", End,                                           // 26
    "Procedure AboutDialog;", End,                                                    // 27
    "Procedure GetText;", End,                                                        // 28
    "Procedure AWindow;", End,                                                        // 29
    "Procedure HandleEvent(var Event:TEvent);Virtual;", End,                          // 30
    "Procedure InitStatusLine; Virtual;", End,                                        // 31
    " END;", End,                                                                     // 32
    " ", End,                                                                         // 33
    "PROCEDURE ", Name, "App.InitMenuBar;", End,                                      // 34
    " VAR", End,                                                                      // 35
    "  R: TRect;", End,                                                               // 36
    " BEGIN", End,                                                                    // 37
    "  GetExtent(R);", End,                                                           // 38
    "  R.B.Y := R.A.Y + 1;", End,                                                     // 39
    "  MenuBar := New(PMenuBar, Init(R, NewMenu(", End,                               // 40
    "   NewSubMenu(", Q, "~F~ile", Q, ", 1, NewMenu(", End,                           // 41
    "    NewItem(", Q, "~A~bout", Q, ",", Q, Q, ", kbNoKey, 100, 2,", End,            // 42
    "    NewItem(", Q, "E~x~it", Q, ",", Q, Q, ", kbNoKey, cmQuit, 3,", End,          // 43
    "      NIL))),", End,                                                             // 44
    "    NewItem(", Q, "~G~etText", Q, ",", Q, Q, ", kbNoKey,cmGetText,4,", End,      // 45
    "      NIL)))));", End,                                                           // 46
    " END;", End,                                                                     // 47
    " ", End,                                                                         // 48
    "Procedure ", Name, "App.InitStatusLine;", End,                                   // 49
    "Var", End,                                                                       // 50
    " R:TRect;", End,                                                                 // 51
    "Begin", End,                                                                     // 52
    " GetExtent(R);", End,                                                            // 53
    " R.A.Y:=R.B.Y-1;", End,                                                          // 54
    " StatusLine:=NEW(PStatusLine,Init(r,", End,                                      // 55
    "   NewStatusDef(0,$ffff,", End,                                                  // 56
    "    NewStatusKey(", Q, "~Alt-X~", Q, ",kbAltX,cmQuit,nil),", End,                // 57
    "    nil)));", End,                                                               // 58
    "END;", End,                                                                      // 59
    " ", End,                                                                         // 60
    "Procedure ", Name, "App.AboutDialog;", End,                                      // 61
    "VAR", End,                                                                       // 62
    " Dialog  :  PDialog;", End,                                                      // 63
    " R       :  TRect;", End,                                                        // 64
    " Control :  Word;", End,                                                         // 65
    " ", End,                                                                         // 66
    "BEGIN", End,                                                                     // 67
    " R.Assign(20,5,60,20);", End,                                                    // 68
    " Dialog := New(PDialog,Init(R,", Q, "About ", Q, "));", End,                     // 69
    " WITH dialog^ DO", End,                                                          // 70
    " Begin", End,                                                                    // 71
    "  R.Assign(11,2,31,3);", End,                                                    // 72
    "  insert(new(PStaticText,init(R,", Q, Centre, Name, ".PAS", Q, ")));", End,      // 73
    "  R.Assign(3,4,37,5);", End,                                                     // 74
    "  Insert(New(PStatictext,Init(R,", Q, Centre, Description, Q, ")));", End,       // 75
    "  R.Assign(11,6,32,7);", End,                                                    // 76
    "  Insert(New(PStaticText,Init(R,", Q, Centre, "Version 1.0", Q, ")));", End,     // 77
    "  R.Assign(1,8,37,9);", End,                                                     // 78
    "  Insert(New(PStaticText,Init(R,", Q, Centre, "Copyright (c) ", Year, " by ", Q,
    ")));", End,                                                                      // 79
    "  R.Assign(9,10,31,11);", End,                                                   // 80
    "  Insert(New(PStaticText,Init(R,", Q, Centre, Author, Q, ")));", End,            // 81
    "  R.Assign(15,12,25,14);", End,                                                  // 82
    "  Insert(New(PButton,Init(R,", Q, "~O~K", Q, ",cmOK, bfDefault)));", End,        // 83
    " end;", End,                                                                     // 84
    "{DeskTop^.Insert(dialog);MODELESS}", End,                                        // 85
    " Control:=DeskTop^.ExecView(Dialog); {MODAL}", End,                              // 86
    "END;", End,                                                                      // 87
    " ", End,                                                                         // 88
    "Procedure ", Name, "App.AWindow;", End,                                          // 89
    "Var", End,                                                                       // 90
    "R  :  TRect;", End,                                                              // 91
    "Begin", End,                                                                     // 92
    " Desktop^.GetExtent(R);", End,                                                   // 93
    " R.Grow(1,1);", End,                                                             // 94
    " ", Name, "AppWindow:=New(P", Name, "Window,Init(R,", Q, Name, "Window", Q,
    ",0));", End,                                                                     // 95
    " GetExtent(R);", End,                                                            // 96
    "Desktop^.Insert(", Name, "AppWindow);", End,                                     // 97
    "End;", End,                                                                      // 98
    " ", End,                                                                         // 99
    "Procedure ", Name, "Window.Draw;", End,                                          // 100
    "Var", End,                                                                       // 101
    "Color  :  Byte;", End,                                                           // 102
    "Z      :  Integer;", End,                                                        // 103
    "B      :  TDrawBuffer;", End,                                                    // 104
    "Begin", End,                                                                     // 105
    " Color:=GetColor(2);", End,                                                      // 106
    " FillChar(Lines,SizeOf(Lines),", Q, " ", Q, ");", End,                           // 107
    " For Z:=1 to Size.Y do", End,                                                    // 108
    " Begin", End,                                                                    // 109
    "  If Z=1 then Lines[Z]:=DataRec.GText;", End,                                    // 110
    "  MoveChar(B,", Q, " ", Q, ",Color,Size.X);", End,                               // 111
    "  MoveStr(B,Copy(Lines[Z],1,Size.X),Color);", End,                               // 112
    "  Writeline(1,Z,Size.X,1,B);", End,                                              // 113
    " End", End,                                                                      // 114
    "End;", End,                                                                      // 115
    " ", End,                                                                         // 116
    "Constructor ", Name, "App.Init;", End,                                           // 117
    "Begin", End,                                                                     // 118
    " TApplication.Init;", End,                                                       // 119
    " DataRec.GText:=", Q, Q, ";", End,                                               // 120
    " Aboutdialog;", End,                                                             // 121
    " AWindow;", End,                                                                 // 122
    "End;", End,                                                                      // 123
    " ", End,                                                                         // 124
    "Procedure ", Name, "App.GetText;", End,                                          // 125
    "Var", End,                                                                       // 126
    "Dialog  : PDialog;", End,                                                        // 127
    "R       : TRect;", End,                                                          // 128
    "Control : Word;", End,                                                           // 129
    " ", End,                                                                         // 130
    "Begin", End,                                                                     // 131
    " R.Assign(18,5,57,15);", End,                                                    // 132
    " Dialog:=New(PDialog,Init(R,", Q, "GetText", Q, "));", End,                      // 133
    " With Dialog^ do", End,                                                          // 134
    " Begin", End,                                                                    // 135
    "  R.Assign(7,2,17,3);", End,                                                     // 136
    "  Insert(New(PStaticText,Init(R,", Q, "Enter Text", Q, ")));", End,              // 137
    "  R.Assign(7,3,29,4);", End,                                                     // 138
    "  Insert(New(PInputLine,Init(R,20)));", End,                                     // 139
    "  R.Assign(7,5,15,7);", End,                                                     // 140
    "  Insert(New(PButton,Init(R,", Q, "~O~K", Q, ",cmOK,bfDefault)));", End,         // 141
    "  R.Assign(24,5,34,7);", End,                                                    // 142
    "  Insert(New(PButton,Init(R,", Q, "Cancel", Q, ",cmCancel,bfNormal)));", End,    // 143
    "  Dialog^.SelectNext(False);", End,                                              // 144
    " End;", End,                                                                     // 145
    " Dialog^.SetData(DataRec);", End,                                                // 146
    " Control:=Desktop^.ExecView(dialog);", End,                                      // 147
    " If Control<>cmCancel then", End,                                                // 148
    " Begin", End,                                                                    // 149
    "  Dialog^.GetData(DataRec);", End,                                               // 150
    "  ", Name, "AppWindow^.DrawView;", End,                                          // 151
    " End;", End,                                                                     // 152
    "End;", End,                                                                      // 153
    " ", End,                                                                         // 154
    " Procedure ", Name, "App.HandleEvent(var Event:TEvent);", End,                   // 155
    " Begin", End,                                                                    // 156
    "  TApplication.handleEvent(event);", End,                                        // 157
    "  IF Event.What=evCommand then", End,                                            // 158
    "  Begin", End,                                                                   // 159
    "   CASE Event.Command OF", End,                                                  // 160
    "   cmAbout  : AboutDialog;", End,                                                // 161
    "   cmGetText: GetText;", End,                                                    // 162
    " ", End,                                                                         // 163
    "   else", End,                                                                   // 164
    "   exit;", End,                                                                  // 165
    "   End;", End,                                                                   // 166
    "   clearevent(event);", End,                                                     // 167
    "  End;", End,                                                                    // 168
    " End;", End,                                                                     // 169
    " ", End,                                                                         // 170
    " VAR", End,                                                                      // 171
    "  TRANSAPP: ", Name, "App;", End,                                                // 172
    " BEGIN", End,                                                                    // 173
    "  TRANSAPP.INIT;", End,                                                          // 174
    "  TRANSAPP.RUN;", End,                                                           // 175
    "  TRANSAPP.DONE;", End,                                                          // 176
    " END.", End,                                                                     // 177
};
// clang-format on

constexpr std::size_t kPieceCount = std::size(kTemplate);

// Counts the pieces of one kind with a plain scan of the table. Being constexpr, it can run inside
// the static assertions below, its only users, so the checks cost nothing when the program runs.
constexpr std::size_t CountOf(TKind kind) {
    std::size_t n = 0;
    for (const TPiece& piece : kTemplate) n += piece.Kind == kind ? 1 : 0;
    return n;
}
// Each row ends in exactly one End, so this ties the 177 rows to the constant, and adding or
// removing a row has to change both. A row spread over two source lines, such as 79 or 95, still
// counts once.
static_assert(CountOf(End) == kSourceLineCount);
// A statement is closed by either mark. The only Cut stands after PROGRAM in the first row, so the
// total is 177 + 1 = 178. The index below relies on this: it has room for exactly that many starts
// plus one, and with fewer marks its last entries would stay 0.
static_assert(CountOf(End) + CountOf(Cut) == kWriteStatementCount);
// These numbers reappear in the reserve in BuildSourceText, which counts the name 24 times and the
// other three values once. A row that gains or loses a value needs the change in both places.
static_assert(CountOf(Name) == 24 && CountOf(Description) == 1 && CountOf(Author) == 1 &&
              CountOf(Year) == 1);
// Pieces after the last mark would belong to no statement and would never be written. With End in
// last place, the final index entry equals kPieceCount and the last statement reaches the end of
// the table.
static_assert(kTemplate[kPieceCount - 1].Kind == End, "the text ends with a line end");

// Index of the first piece of each statement, and one past the last statement.
constexpr std::array<std::uint16_t, kWriteStatementCount + 1> kStatementStart = [] {
    // Zero-initialised, which already gives the right start for statement 0; the loop never writes
    // that entry, as its counter begins at 1.
    std::array<std::uint16_t, kWriteStatementCount + 1> start{};
    std::size_t statement = 1;
    for (std::size_t i = 0; i < kPieceCount; ++i) {
        if (kTemplate[i].Kind == Cut || kTemplate[i].Kind == End) {
            // The mark belongs to the statement it closes, so the next one starts a piece later.
            // The table opens with PROGRAM, Cut, Name, semicolon, End, so the Cut at index 1 sets
            // start[1] = 2 and the End at index 4 sets start[2] = 5. The cast narrows to 16 bits,
            // so piece indexes have to stay below 65536.
            start[statement++] = static_cast<std::uint16_t>(i + 1);
        }
    }
    return start;
}();

}  // namespace

// Plain decimal digits, with no padding and no cut to two places: 1996 gives 1996, 96 gives 96 and
// 0 gives 0.
std::string YearText(unsigned year) {
    return std::to_string(year);
}

// Renders the pieces of one statement, numbered from 0, onto the end of out without clearing it,
// so text already there is kept. With the ProgramName DEMO, statement 0 adds PROGRAM and a space
// with no line end, and statement 1 adds DEMO; and CR LF, which together make the first line.
void AppendWriteStatement(std::string& out, std::size_t statement, const TSourceValues& values) {
    // A number past the last statement adds nothing and is not reported. The test also keeps the
    // lookup of statement + 1 below inside the index, whose one extra entry serves the last
    // statement.
    if (statement >= kWriteStatementCount) return;
    // Half-open range: the start of the next statement is the end of this one, and the closing
    // mark is included. Statement 1 covers pieces 2, 3 and 4.
    for (std::size_t i = kStatementStart[statement]; i < kStatementStart[statement + 1]; ++i) {
        const TPiece& piece = kTemplate[i];
        switch (piece.Kind) {
            case TKind::Text:
                out.append(piece.Text);
                break;
            // Values are copied byte for byte, so the same spelling of the name appears in the
            // PROGRAM line, in type names such as PDEMOWindow and inside Pascal strings. An empty
            // value leaves its place empty.
            case TKind::Name:
                out.append(values.ProgramName);
                break;
            case TKind::Description:
                out.append(values.ProgramDescription);
                break;
            case TKind::Author:
                out.append(values.AuthorsName);
                break;
            case TKind::Year:
                out.append(values.Year);
                break;
            // Emits nothing: the mark has done its work in the index, where it split the line, and
            // the next statement continues on that same line.
            case TKind::Cut:
                break;
            case TKind::End:
                // Both bytes are written explicitly, so the line ends are the same on every host.
                // Newline translation on the way to a file would expand the LF again.
                out.append("\r\n");
                break;
        }
    }
}

// Runs through the statements in ascending order, which is the order of the text; nothing is put
// between them, since each End brings its own line end. The result equals that of calling
// AppendWriteStatement for 0 to 177 on an empty string.
std::string BuildSourceText(const TSourceValues& values) {
    std::string text;
    // Asks for the room in one step so that the appends need not move the text as it grows. A name
    // of 4 bytes, a description of 10, an author of 5 and a year of 4 give 3665 + 96 + 10 + 5 + 4
    // = 3780. The figure affects only the allocation: if it were too small, the string would still
    // grow and hold the same text.
    text.reserve(3665 + 24 * values.ProgramName.size() + values.ProgramDescription.size() +
                 values.AuthorsName.size() + values.Year.size());
    for (std::size_t s = 0; s < kWriteStatementCount; ++s) AppendWriteStatement(text, s, values);
    return text;
}

// Takes the three text fields from the record, turns the year into digits and leaves the work to
// the overload above, so the two cannot differ in the text they build.
std::string BuildSourceText(const TProgramInfoRec& rec, unsigned year) {
    // Held in a named string that lives until the function returns, so the values record may refer
    // to its characters throughout the build.
    const std::string yearText = YearText(year);
    return BuildSourceText(TSourceValues{rec.ProgramName.View(), rec.ProgramDescription.View(),
                                         rec.AuthorsName.View(), yearText});
}
