// TView: a rectangle of the screen that draws itself and answers events; the base of every view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/color_scheme.h"
#include "framework/draw_context.h"
#include "framework/event.h"
#include "framework/geometry.h"

class TGroup;

// State flags.
inline constexpr std::uint16_t sfVisible = 0x0001;
inline constexpr std::uint16_t sfCursorVis = 0x0002;
inline constexpr std::uint16_t sfCursorIns = 0x0004;
inline constexpr std::uint16_t sfShadow = 0x0008;
inline constexpr std::uint16_t sfActive = 0x0010;
inline constexpr std::uint16_t sfSelected = 0x0020;
inline constexpr std::uint16_t sfFocused = 0x0040;
inline constexpr std::uint16_t sfDragging = 0x0080;
inline constexpr std::uint16_t sfDisabled = 0x0100;
inline constexpr std::uint16_t sfModal = 0x0200;

// Option flags.
inline constexpr std::uint16_t ofSelectable = 0x0001;
inline constexpr std::uint16_t ofFirstClick = 0x0004;
inline constexpr std::uint16_t ofPreProcess = 0x0010;
inline constexpr std::uint16_t ofPostProcess = 0x0020;

// Drag modes.
inline constexpr std::uint8_t dmDragMove = 0x01;
inline constexpr std::uint8_t dmLimitLoX = 0x10;
inline constexpr std::uint8_t dmLimitLoY = 0x20;
inline constexpr std::uint8_t dmLimitHiX = 0x40;
inline constexpr std::uint8_t dmLimitHiY = 0x80;
inline constexpr std::uint8_t dmLimitAll = 0xF0;

// The width and height of the shadow that a view with sfShadow casts.
inline constexpr TPoint kShadowSize{2, 1};

class TView {
  public:
    explicit TView(const TRect& bounds);
    virtual ~TView();
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;

    TGroup* Owner = nullptr;
    TPoint Origin;  // relative to the owner
    TPoint Size;
    // The caret, relative to the view; in a view without one (a button, a menu), where the
    // hidden cursor rests while the view has the focus: on the item it has selected.
    TPoint Cursor;
    std::uint16_t State = sfVisible;
    std::uint16_t Options = 0;
    std::uint16_t EventMask = evMouseDown | evKeyDown | evCommand;
    std::uint8_t DragMode = dmLimitLoY;
    std::uint16_t HelpCtx = 0;

    // Geometry.
    TRect GetBounds() const { return TRect(Origin, Origin + Size); }
    TRect GetExtent() const { return TRect(0, 0, Size.x, Size.y); }
    virtual void ChangeBounds(const TRect& bounds);
    void MoveTo(int x, int y);
    TPoint MakeGlobal(TPoint p) const;
    TPoint MakeLocal(TPoint p) const;
    bool MouseInView(TPoint where) const;

    // Drawing: the program paints, back to front, what has changed since the last frame, and
    // each view's Draw paints through a context clipped to that part of the screen.
    virtual void Draw(TDrawContext& dc);
    // Asks for the view to be shown anew, with its shadow; the next frame paints that part of
    // the screen. A view calls it whenever it changes what it shows.
    void DrawView();
    // The part of its owner that the view covers, its shadow included (owner's coordinates).
    TRect ShownBounds() const;
    std::uint8_t GetColor(TColorRole role) const;

    // Events.
    virtual void HandleEvent(TEvent& event);
    void ClearEvent(TEvent& event);
    virtual void GetEvent(TEvent& event);
    virtual void PutEvent(const TEvent& event);
    // Whether the view, when focused, takes the typed character `ch` (code page 437) as text.
    virtual bool TakesText(std::uint8_t ch) const;
    // Follows a press: waits for the next mouse event that `mask` names and returns true, or
    // returns false once the press is over. It is over at the release (left in `event`), and
    // also when its release was lost: at a new press, at a move with no button held, or at
    // any other event (a key after the program was suspended and resumed, a command). Such an
    // event is put back to be handled as usual and `event` holds evNothing.
    bool MouseEvent(TEvent& event, std::uint16_t mask);

    // State.
    virtual void SetState(std::uint16_t state, bool enable);
    bool GetState(std::uint16_t state) const { return (State & state) == state; }
    void Select();
    void SetCursor(int x, int y) { Cursor = {x, y}; }
    void ShowCursor() { SetState(sfCursorVis, true); }
    void HideCursor() { SetState(sfCursorVis, false); }

    // Modal runs and validation.
    virtual std::uint16_t Execute();
    virtual void EndModal(std::uint16_t command);
    virtual bool Valid(std::uint16_t command);
    // The innermost view that runs modally (the application when nothing else does).
    TView* TopView();

    // Data transfer: a view that holds data copies DataSize() bytes to and from a record.
    virtual std::size_t DataSize();
    virtual void GetData(void* rec);
    virtual void SetData(const void* rec);

    // Moves the view, following the mouse while a button is held (dragging by a border).
    void DragView(TEvent& event, std::uint8_t mode, const TRect& limits);
};

// Sends a command or broadcast to `receiver` at once; returns the view that handled it, if any.
TView* Message(TView* receiver, std::uint16_t what, std::uint16_t command, void* infoPtr);
