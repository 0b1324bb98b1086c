/*
 * Edits one row of text in Data, with a caret, a selection and a scroll offset that are all
 * indexes into it. HandleEvent turns keys and mouse drags into changes of these. HandleKey may
 * leave the caret out of range or out of view, so AdjustView must follow it to clamp, scroll,
 * place the cursor and redraw. GetData and SetData exchange the text with a record of fixed size.
 */
#include "framework/input_line.h"

#include <algorithm>
#include <cstring>

// The capacity is held to 0..255 because the record keeps the length in a single byte.
TInputLine::TInputLine(const TRect& bounds, int maxLen)
    : TView(bounds), MaxLen(std::clamp(maxLen, 0, 255)) {
    Options |= ofSelectable | ofFirstClick;
    State |= sfCursorVis;
    AdjustView();
}

void TInputLine::Draw(TDrawContext& dc) {
    const std::uint8_t normal = GetColor(TColorRole::InputNormal);
    dc.Fill(GetExtent(), ' ', normal);
    const int visible = Visible();
    // The start is capped at the length because substr throws when it lies past the end.
    const std::string_view shown = std::string_view(Data).substr(
        static_cast<std::size_t>(std::min(FirstPos, Length())), static_cast<std::size_t>(visible));
    dc.Text(1, 0, shown, normal);
    if (GetState(sfFocused) && HasSelection()) {
        // Clips the selection to the visible part. With 10 characters visible from FirstPos 5, the
        // selection [3, 9) gives left 0 and right 4, so columns 1 to 4 are recoloured.
        const int left = std::max(SelStart, FirstPos) - FirstPos;
        const int right = std::min(SelEnd, FirstPos + visible) - FirstPos;
        if (left < right) {
            dc.Recolor(TRect(1 + left, 0, 1 + right, 1), GetColor(TColorRole::InputSelected));
        }
    }
    const std::uint8_t arrows = GetColor(TColorRole::InputArrows);
    if (FirstPos > 0) dc.Put(0, 0, kScrollLeftMark, arrows);
    if (Length() - FirstPos > visible) dc.Put(Size.x - 1, 0, kScrollRightMark, arrows);
}

void TInputLine::AdjustView() {
    CurPos = std::clamp(CurPos, 0, Length());
    // At least 1, or in a field too narrow for text the second branch would put FirstPos one past
    // the caret.
    const int visible = std::max(Visible(), 1);
    if (CurPos < FirstPos) {
        FirstPos = CurPos;
    } else if (CurPos - FirstPos >= visible) {
        // Scrolls just far enough to put the caret in the last visible column: with 10 visible and
        // FirstPos 0, a caret at 10 makes FirstPos 1.
        FirstPos = CurPos - visible + 1;
    }
    // Show as much text as fits: no empty space to the right while text hides on the left.
    FirstPos = std::clamp(FirstPos, 0, std::max(0, Length() + 1 - visible));
    if (CurPos < FirstPos) FirstPos = CurPos;
    SetCursor(CurPos - FirstPos + 1, 0);
    DrawView();
}

void TInputLine::SelectAll(bool enable) {
    CurPos = 0;
    FirstPos = 0;
    SelStart = 0;
    SelEnd = enable ? Length() : 0;
    AdjustView();
}

void TInputLine::SetState(std::uint16_t state, bool enable) {
    TView::SetState(state, enable);
    // Losing the focus drops the selection and scrolls back to the start of the text.
    if (state & sfFocused) SelectAll(enable);
}

// Leaves the caret where the selected text began and does not redraw; that is left to the caller.
void TInputLine::DeleteSelection() {
    if (!HasSelection()) return;
    Data.erase(static_cast<std::size_t>(SelStart), static_cast<std::size_t>(SelEnd - SelStart));
    CurPos = SelStart;
    SelEnd = SelStart;
}

int TInputLine::MousePos(const TEvent& event) const {
    const int x = MakeLocal(event.Mouse.Where).x;
    // Column 1 shows the character at FirstPos. With 10 visible and FirstPos 4, column 1 gives 4,
    // column 0 gives 3 and column 11 gives 14; the last two lie just out of view, which makes
    // AdjustView scroll.
    int pos = FirstPos + x - 1;
    if (x < 1) pos = FirstPos - 1;
    if (x >= Size.x - 1) pos = FirstPos + Visible();
    return std::clamp(pos, 0, Length());
}

bool TInputLine::HandleKey(TKeyCode code) {
    const bool hadSelection = HasSelection();
    switch (code) {
        case kbLeft:
            // May reach -1 here, as Right may pass the end; AdjustView brings the caret back into
            // range.
            --CurPos;
            break;
        case kbRight:
            ++CurPos;
            break;
        case kbHome:
            CurPos = 0;
            break;
        case kbEnd:
            CurPos = Length();
            break;
        case kbBack:
            if (hadSelection) {
                DeleteSelection();
            } else if (CurPos > 0) {
                Data.erase(static_cast<std::size_t>(--CurPos), 1);
            }
            break;
        case kbDel:
            if (hadSelection) {
                DeleteSelection();
            } else if (CurPos < Length()) {
                Data.erase(static_cast<std::size_t>(CurPos), 1);
            }
            break;
        case kbIns:
            // Only the mode changes; a selection stays to be replaced.
            SetState(sfCursorIns, !GetState(sfCursorIns));
            return true;
        case kbCtrlY:
            Data.clear();
            CurPos = 0;
            break;
        default: {
            // A typed character: a code page 437 byte of 32 or more; Alt keys have none.
            const auto ch = static_cast<unsigned char>(code & 0xFF);
            // Enter, Esc and Tab have low bytes under 32 too. Returning before the selection is
            // touched leaves both the text and the event as they were.
            if (ch < ' ') return false;
            if (hadSelection) {
                DeleteSelection();
            } else if (GetState(sfCursorIns) && CurPos < Length()) {
                // Overwriting keeps the length, so the capacity needs no check. At the end of the
                // text, or after a selection was replaced, the character is inserted even in this
                // mode.
                Data[static_cast<std::size_t>(CurPos++)] = static_cast<char>(ch);
                break;
            }
            // A full field drops the character, yet the key still counts as handled.
            if (Length() < MaxLen) {
                Data.insert(Data.begin() + CurPos, static_cast<char>(ch));
                ++CurPos;
            }
            break;
        }
    }
    // Keys that reach this point drop the selection, even those that only move the caret.
    SelStart = SelEnd = 0;
    return true;
}

bool TInputLine::TakesText(std::uint8_t ch) const {
    return ch >= ' ';
}

void TInputLine::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evMouseDown) {
        const int anchor = MousePos(event);
        CurPos = anchor;
        SelStart = SelEnd = anchor;
        AdjustView();
        while (MouseEvent(event, evMouseMove | evMouseAuto)) {
            CurPos = MousePos(event);
            // The anchor stays put while the caret moves, so the ends are sorted each time: anchor
            // 6 and caret 2 select [2, 6).
            SelStart = std::min(anchor, CurPos);
            SelEnd = std::max(anchor, CurPos);
            AdjustView();
        }
        ClearEvent(event);
    } else if (event.What == evKeyDown && GetState(sfFocused)) {
        if (HandleKey(event.KeyDown.KeyCode)) {
            AdjustView();
            ClearEvent(event);
        }
    }
}

std::size_t TInputLine::DataSize() {
    return static_cast<std::size_t>(MaxLen) + 1;
}

void TInputLine::GetData(void* rec) {
    auto* out = static_cast<unsigned char*>(rec);
    const auto n = static_cast<std::size_t>(std::min(Length(), MaxLen));
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, Data.data(), n);
    // Clears the unused tail, so the record holds no leftovers: "abc" with a capacity of 5 is
    // stored as 3, 'a', 'b', 'c', 0, 0.
    std::memset(out + 1 + n, 0, static_cast<std::size_t>(MaxLen) - n);
}

void TInputLine::SetData(const void* rec) {
    const auto* in = static_cast<const unsigned char*>(rec);
    // A length byte above the capacity is cut to it, which keeps the read within DataSize() bytes.
    const int n = std::min<int>(in[0], MaxLen);
    Data.assign(in + 1, in + 1 + n);
    SelectAll(true);
}
