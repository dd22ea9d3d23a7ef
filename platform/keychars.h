#pragma once
// The characters keys are reported as: an editor's keyTyped and the pick
// list's key handler give Enter as CR, Esc as ESC and Backspace as BS.

namespace keychar {
constexpr char16_t Enter = u'\r';
constexpr char16_t Escape = u'\x1b';
constexpr char16_t Space = u' ';
constexpr char16_t Backspace = u'\b';
} // namespace keychar
