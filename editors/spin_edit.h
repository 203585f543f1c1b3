// The numeric entry field of the editor dialogs: takes over an edit of a dialog template, drops
// the characters its classes do not accept and steps the number by one when the MicroScroll
// arrows associated with it are clicked. The dialogs read and validate the numbers themselves.
#pragma once

#include <cstdint>

#include "platform/gui/dialog.h"

// Accepted character classes. Control characters (below 0x20) belong to every class.
inline constexpr std::uint16_t SES_DIGITS = 0x0001;   // '0'..'9'
inline constexpr std::uint16_t SES_LETTERS = 0x0002;  // ASCII letters
inline constexpr std::uint16_t SES_OTHERS = 0x0004;   // everything else from 0x20 up

// The notification code a spin edit sends its dialog when it refuses input.
inline constexpr int SEN_REJECTED = 0x8000;

class CSpinEdit {
  public:
    CSpinEdit() = default;
    virtual ~CSpinEdit() = default;
    CSpinEdit(const CSpinEdit&) = delete;
    CSpinEdit& operator=(const CSpinEdit&) = delete;

    // Takes over the edit `id` of the dialog; false (and unattached) when there is none.
    bool BindToDialogItem(std::uint16_t id, platform::Dialog& dialog, std::uint16_t classes);

    // Tells the dialog (SEN_REJECTED) and beeps unless the dialog answers -1.
    virtual void OnRejectedInput();

    // The class of a character: every class for control characters.
    static std::uint16_t ClassOf(char32_t ch);

    bool IsBound() const { return m_dialog != nullptr; }
    int Id() const { return m_id; }
    std::uint16_t Classes() const { return m_classes; }

  private:
    bool OnChar(char32_t ch);
    void OnScroll(bool vertical, int code);

    platform::Dialog* m_dialog = nullptr;
    int m_id = 0;
    std::uint16_t m_classes = 0;
};
