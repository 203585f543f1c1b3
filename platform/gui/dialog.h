// Modal dialogs built from constant templates: positions and sizes in dialog units of the
// template's font, controls reached by id with the old semantics, notifications to handlers the
// program overrides.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/gui/framebuffer.h"
#include "platform/gui/types.h"
#include "platform/gui/window.h"

class QButtonGroup;
class QWidget;

namespace platform {

struct DialogItem;

enum class ControlKind {
    edit,
    checkBox,   // automatic check box
    autoRadio,  // automatic radio button; a run of them is one group (kWsGroup starts anew)
    pushButton,
    defPushButton,  // what Enter presses
    staticLeft,
    staticCenter,
    dropDownList,  // drop-down list, entries in the order added
    hScrollBar,
    ownerDrawButton,  // drawn by OnDrawItem
    custom,           // a registered control class, named by className
};

// Style bits, with the old values.
inline constexpr unsigned kWsTabStop = 0x00010000;
inline constexpr unsigned kWsGroup = 0x00020000;
inline constexpr unsigned kWsBorder = 0x00800000;
inline constexpr unsigned kWsDisabled = 0x08000000;
inline constexpr unsigned kEsUpperCase = 0x0008;
inline constexpr unsigned kEsAutoHScroll = 0x0080;

// Id of controls the program never names.
inline constexpr int kIdStatic = -1;

// Constructors (not bare aggregates) so that tables may leave out the trailing fields.
struct ControlDef {
    int id = kIdStatic;
    ControlKind kind = ControlKind::staticLeft;
    std::string_view text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    unsigned style = 0;
    std::string_view className;  // for ControlKind::custom

    constexpr ControlDef(int id_, ControlKind kind_, std::string_view text_, int x_, int y_,
                         int cx_, int cy_, unsigned style_ = 0, std::string_view className_ = {})
        : id(id_),
          kind(kind_),
          text(text_),
          x(x_),
          y(y_),
          cx(cx_),
          cy(cy_),
          style(style_),
          className(className_) {}
};

struct DialogTemplate {
    std::string_view caption;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; the size is the client area's
    int pointSize = 8;
    std::string_view face = "MS Sans Serif";
    std::span<const ControlDef> controls;

    constexpr DialogTemplate(std::string_view caption_, int x_, int y_, int cx_, int cy_,
                             int pointSize_, std::string_view face_,
                             std::span<const ControlDef> controls_)
        : caption(caption_),
          x(x_),
          y(y_),
          cx(cx_),
          cy(cy_),
          pointSize(pointSize_),
          face(face_),
          controls(controls_) {}
};

// Notification codes carried with OnCommand.
inline constexpr int kBnClicked = 0;
inline constexpr int kEnChange = 0x0300;
inline constexpr int kCbnSelChange = 1;  // a drop-down list's selection changed

// Owner-draw actions and states.
inline constexpr unsigned kOdaDrawEntire = 0x0001;
inline constexpr unsigned kOdaSelect = 0x0002;
inline constexpr unsigned kOdaFocus = 0x0004;
inline constexpr unsigned kOdsSelected = 0x0001;
inline constexpr unsigned kOdsDisabled = 0x0004;
inline constexpr unsigned kOdsFocus = 0x0010;

struct DrawItem {
    int id = 0;
    unsigned action = 0;
    unsigned state = 0;
    Framebuffer& fb;  // the item's own pixels
    Rect rect;        // the whole item
};

// Subclassing an edit: its characters and the scroll messages sent to it go here first.
struct EditHooks {
    // Return false to drop the character before the edit sees it.
    std::function<bool(char32_t ch)> onChar;
    // WM_VSCROLL (vertical) or WM_HSCROLL sent to the edit, with the scroll code.
    std::function<void(bool vertical, int code)> onScroll;
};

// The integer reading of item text: leading blanks, then a sign ('-' or '+', only when signed),
// then digits, then nothing but blanks; within 16 bits (-32768..32767 signed, 0..65535
// unsigned). No value when the text is no such number.
std::optional<int> ParseItemInt(std::string_view text, bool isSigned);

// Pixels of dialog units for a font's average character width and height: x * cx / 4 and
// y * cy / 8, rounded.
struct DialogBaseUnits {
    int cx = 0;
    int cy = 0;
};
Rect MapDialogRect(const Rect& units, DialogBaseUnits base);
DialogBaseUnits BaseUnitsOf(int pointSize, std::string_view face);

class Dialog : public Window {
  public:
    // The owner may be null: the dialog is modal over the whole program either way.
    Dialog(const DialogTemplate& tmpl, Window* owner);
    ~Dialog() override;

    // Creates the dialog and runs it: the value given to EndDialog (OK 1, Cancel 2), or -1 when
    // it cannot be created (a control class that is not registered).
    int DoModal();
    void EndDialog(int result);
    bool IsRunning() const;

    // Handlers. Enter sends the default button's id (OK when there is none), Esc sends Cancel;
    // command 1 calls OnOK, command 2 OnCancel, every other one OnCommand.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual long OnCommand(int id, int code);
    virtual void OnHScroll(int id, int code, int pos);
    virtual void OnDrawItem(DrawItem& item);

    // Sends a command to this dialog as a control would; returns the handler's answer.
    long SendCommand(int id, int code);

    bool HasItem(int id) const;
    std::string GetItemText(int id) const;
    // Edits notify a change also when the program writes their text.
    void SetItemText(int id, std::string_view text);
    std::optional<int> GetItemInt(int id, bool isSigned) const;
    void SetItemInt(int id, int value, bool isSigned);

    bool IsChecked(int id) const;
    void CheckButton(int id, bool checked);
    // Checks `check` and clears the other buttons first..last.
    void CheckRadioButton(int first, int last, int check);

    // Returns the entry's index.
    int AddListString(int id, std::string_view text);
    bool SetListSelection(int id, int index);
    int GetListSelection(int id) const;  // -1 without a selection
    int ListCount(int id) const;

    void SetScrollRange(int id, int min, int max);
    void SetScrollPos(int id, int pos);
    int GetScrollPos(int id) const;

    void SetFocus(int id);
    int FocusId() const;  // 0 when no control has the focus
    void SelectAll(int id);
    std::string SelectedText(int id) const;
    void EnableItem(int id, bool enabled);
    bool ItemEnabled(int id) const;

    // Messages to a custom control; 0 when the item is none.
    long SendItemMessage(int id, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
    WindowHandle ItemHandle(int id) const;
    // False when there is no edit with that id.
    bool SubclassEdit(int id, EditHooks hooks);

    // Redraws the owner-drawn items (all of their area).
    void Invalidate(bool erase);

    DialogBaseUnits BaseUnits() const;
    // Where an item lies in the dialog's client area, in pixels.
    Rect ItemRect(int id) const;
    Rect ClientRect() const;

    const DialogTemplate& Template() const { return m_template; }
    QWidget* ItemWidget(int id) const;

    struct Impl;
    Impl& Internals() { return *m_impl; }

  private:
    // DoModal in its three steps: the widgets of the template (false when a control cannot be
    // made), the modal loop (the result), and taking everything down again.
    bool BuildControls();
    QWidget* CreateControl(DialogItem& item, Rect& r, QButtonGroup*& group);
    int RunLoop();
    void TearDown();

    const DialogTemplate& m_template;
    Window* m_owner;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
