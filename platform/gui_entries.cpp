// Entry widgets: push buttons, toggles and radio boxes, text and value
// entries, icons, and the multi-line text fields of the report pages.

#include "platform/gui_kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "platform/gui_widgets.h"
#include "platform/icon_art.h"
#include "platform/qt_app.h"

namespace varnok {
namespace gui {
namespace {

// Creates the entry widgets of a page and reads or changes their settings through integer handles.
// A create function makes the Qt widget, has placed() build its record and hands that to add();
// signals are connected last, since their handlers hold the handle and look the record up again
// when they run. A handler queues an action only if the record's code is not 0. In a value entry
// the record holds the number and the edit box merely shows it, so typed text goes through
// user_type_text, either when editing finishes or when the program asks first. Qt's modified flag
// marks typed text not yet taken in.
void connect_click(QAbstractButton* b, int h) {
  QObject::connect(b, &QAbstractButton::clicked, b, [h] {
    Widget* rec = find(h);
    if (rec && rec->code != 0) queue_action({.code = rec->code, .widget = h});
  });
}

// Null for labels and line entries, which share the text_entry kind; the font and selection
// functions therefore do nothing on them.
QTextEdit* text_field(int widget) {
  Widget* rec = find_kind(widget, {Kind::text_entry});
  return rec ? qobject_cast<QTextEdit*>(rec->w.data()) : nullptr;
}

// Room for text in a line entry: its contents less the inner margins Qt
// keeps on either side.
int entry_room(const QLineEdit& e) {
  // The style option is filled by hand because QLineEdit's own initStyleOption is protected.
  QStyleOptionFrame opt;
  opt.initFrom(&e);
  opt.rect = e.rect();
  opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
  const QMargins m = e.textMargins();
  return e.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &e).width() - m.left() -
         m.right() - 2 * 2;
}

// Shows an entry's value in its format, or, where its box is too narrow for
// that, with fewer decimals (general format: fewer digits), so that the
// number is never cut. The entry keeps the value itself exactly.
void show_value(QLineEdit& edit, const Widget& entry) {
  const double v = entry.value;
  QString t = format_value(v, entry.chars, entry.decimals);
  const int room = entry_room(edit);
  const QFontMetrics metrics = edit.fontMetrics();
  // An entry without a size yet keeps its format.
  auto fits = [&](const QString& s) { return room <= 0 || metrics.horizontalAdvance(s) <= room; };
  // With 4 decimals 3.14159 shows as "3.1416", then "3.142", "3.14", "3.1" and "3" until one fits.
  // Each step formats the value itself, not the shorter text before it, so rounding does not add
  // up.
  if (entry.decimals > 0)
    for (int d = entry.decimals - 1; !fits(t) && d >= 0; --d) t = QString::number(v, 'f', d);
  // Reached with a text still too wide, or when the entry has no fixed decimals: 1234567 goes from
  // "1234567" to "1.23457e+06" and at the least to "1.23e+06".
  for (int digits = 15; !fits(t) && digits >= 3; --digits) t = QString::number(v, 'g', digits);
  QSignalBlocker block(&edit);
  edit.setText(t);
  edit.setCursorPosition(0);  // a number still too wide shows its start
}

}  // namespace

// Takes a text as if the user had typed it, but queues no action itself. The finished handler of a
// value entry and GMENQVALUESETTING both come through here.
void user_type_text(Widget& entry, std::string_view text) {
  if (entry.kind == Kind::value_entry) {
    auto* edit = qobject_cast<QLineEdit*>(entry.w.data());
    double v = entry.value;
    const QString typed = qs(text);
    // A text that is no number, or a number outside the entry's limits,
    // stays as typed beside the last value until corrected; a blank shows
    // the last value again. A value is never cut to the limits unseen.
    const bool number = parse_double(typed, v);
    // With limits 0 to 10, "10" is accepted, "12" and "abc" are bad, and blanks are not bad but
    // bring back the last value.
    entry.bad = number ? v < entry.lower || v > entry.upper : !typed.trimmed().isEmpty();
    if (entry.bad) {
      if (edit) {
        QSignalBlocker block(edit);
        // The refused text stays visible and entry.value stays as it was, so GMENQBADENTRY can
        // report the one while GMENQVALUESETTING returns the other.
        edit->setText(typed);
      }
      return;
    }
    // An accepted number is shown again in the entry's format, so the text may differ from what
    // was typed.
    if (number) entry.value = v;
    if (edit) show_value(*edit, entry);
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(entry.w.data())) {
    QSignalBlocker block(edit);
    edit->setText(qs(text));
  } else if (auto* field = qobject_cast<QTextEdit*>(entry.w.data())) {
    QSignalBlocker block(field);
    field->setPlainText(qs(text));
  }
}

// A radio button is only switched on, and its exclusive group switches the others off; a check box
// flips. No action is queued.
void user_click_toggle(Widget& toggle) {
  if (auto* b = qobject_cast<QAbstractButton*>(toggle.w.data())) {
    QSignalBlocker block(b);
    if (qobject_cast<QRadioButton*>(b))
      b->setChecked(true);
    else
      b->setChecked(!b->isChecked());
  }
}

}  // namespace gui

using namespace gui;

int GMCREATEPUSHBUTTON(int parent, int x, int y, int width, int height, std::string_view text,
                       std::string_view tooltip, int code) {
  auto* b = new QPushButton(title_text(text), container_of(parent));
  if (!tooltip.empty()) b->setToolTip(qs(tooltip));
  auto rec = placed(Kind::push_button, parent, b, x, y, width, height);
  // With code 0 clicks queue nothing; connect_click tests the code at the time of the click.
  rec->code = code;
  int h = add(std::move(rec));
  connect_click(b, h);
  return h;
}

// The parent decides the look: inside a radio box the toggle is a radio button in that box's
// group, anywhere else a check box.
int GMCREATETOGGLEBUTTON(int parent, int x, int y, int width, int height, std::string_view text,
                         int code, int on) {
  Widget* p = find(parent);
  QAbstractButton* b;
  if (p && p->kind == Kind::radio_box) {
    b = new QRadioButton(title_text(text), container_of(parent));
    p->group->addButton(b);
  } else {
    b = new QCheckBox(title_text(text), container_of(parent));
  }
  // Done after joining the group, so that a radio button created switched on turns off the one
  // that was on before.
  b->setChecked(on != 0);
  auto rec = placed(Kind::toggle, parent, b, x, y, width, height);
  rec->code = code;
  int h = add(std::move(rec));
  connect_click(b, h);
  return h;
}

int GMCREATERADIOBOX(int parent, int x, int y, int width, int height, std::string_view title) {
  auto* box = new QGroupBox(title_text(title), container_of(parent));
  auto rec = placed(Kind::radio_box, parent, box, x, y, width, height);
  // The group is a child of the box, so Qt deletes it together with the box. Toggles find it
  // through the parent's record.
  rec->group = new QButtonGroup(box);
  rec->group->setExclusive(true);
  return add(std::move(rec));
}

// The mode picks the widget: a read-only field of many lines, a line the user can edit, or a label
// for other modes. Only the line entry limits its length to max_chars and queues an action.
int GMCREATETEXTENTRY(int parent, int x, int y, int width, int height, std::string_view text,
                      int max_chars, int mode, int code) {
  QWidget* w;
  if (mode == GTEXT_MULTILINE) {
    auto* field = new QTextEdit(container_of(parent));
    field->setAcceptRichText(false);
    // The reports are laid out line by line; wrapping would break their tables.
    field->setLineWrapMode(QTextEdit::NoWrap);
    // Output pages: the user selects and copies, never alters what is saved
    // or printed from them.
    field->setReadOnly(true);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    field->setPlainText(with_breaks(text));
    w = field;
  } else if (mode == GTEXT_EDIT) {
    auto* edit = new QLineEdit(qs(text), container_of(parent));
    if (max_chars > 0) edit->setMaxLength(max_chars);
    w = edit;
  } else {
    w = new QLabel(qs(text), container_of(parent));
  }
  auto rec = placed(Kind::text_entry, parent, w, x, y, width, height);
  rec->text_mode = mode;
  rec->code = code;
  rec->chars = max_chars;
  int h = add(std::move(rec));
  if (auto* edit = qobject_cast<QLineEdit*>(w))
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [h, edit] {
      Widget* rec = find(h);
      // editingFinished comes on Return and again when the focus leaves; the modified flag lets
      // one change act once and an untouched entry not at all.
      if (!rec || !edit->isModified()) return;
      edit->setModified(false);
      if (rec->code != 0) queue_action({.code = rec->code, .widget = h});
    });
  return h;
}

int GMCREATEVALUEENTRY(int parent, int x, int y, int width, int height, double value,
                       int chars, int decimals, double lower, double upper, int code) {
  auto* edit = new QLineEdit(container_of(parent));
  auto rec = placed(Kind::value_entry, parent, edit, x, y, width, height);
  rec->value = value;
  rec->chars = chars;
  rec->decimals = decimals;
  rec->lower = lower;
  // Keeps the range from being reversed: lower 5 and upper 0 become 5 to 5, which accepts 5 alone.
  rec->upper = std::max(lower, upper);
  rec->code = code;
  // Must come before add(), which takes the record over and leaves rec empty.
  show_value(*edit, *rec);
  int h = add(std::move(rec));
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [h, edit] {
    Widget* rec = find(h);
    if (!rec || !edit->isModified()) return;
    edit->setModified(false);
    // The flag is cleared first, so the same text is not taken in twice. A blank is not bad and
    // thus queues the code too, though the value has not changed.
    user_type_text(*rec, ss(edit->text()));
    // A bad text changed no value: only an entry that refuses it at once acts.
    if (rec->code != 0 && (!rec->bad || rec->acts_on_bad))
      queue_action({.code = rec->code, .widget = h});
  });
  return h;
}

int GMCREATEICON(int parent, int x, int y, int width, int height, std::string_view icon,
                 std::string_view tooltip, int code) {
  auto* b = new QToolButton(container_of(parent));
  // The name stays readable as the icon's title; one without a picture shows as text.
  b->setObjectName(qs(icon));
  const QIcon picture = icon_picture(icon);
  if (picture.isNull())
    b->setText(qs(icon));
  else
    b->setIcon(picture);
  if (!tooltip.empty()) b->setToolTip(qs(tooltip));
  auto rec = placed(Kind::icon, parent, b, x, y, width, height);
  rec->code = code;
  int h = add(std::move(rec));
  connect_click(b, h);
  return h;
}

// The limits bind typed text only: a value set by the program is stored as given, and any earlier
// bad text is forgotten.
void GMSETVALUESETTING(int entry, double value) {
  Widget* rec = find_kind(entry, {Kind::value_entry});
  if (!rec) return;
  rec->value = value;
  rec->bad = false;
  if (auto* edit = qobject_cast<QLineEdit*>(rec->w.data())) {
    show_value(*edit, *rec);
    // Drops text the user had begun to type, or a later enquiry would take it in over the value
    // just set.
    edit->setModified(false);
  }
}

void GMENQVALUESETTING(int entry, double& value) {
  Widget* rec = find_kind(entry, {Kind::value_entry});
  // An unknown handle, or one of another kind, gives 0.
  value = 0;
  if (!rec) return;
  // Text typed but not yet confirmed counts too.
  if (auto* edit = qobject_cast<QLineEdit*>(rec->w.data()); edit && edit->isModified()) {
    // The enquiry uses the edit up: when editingFinished comes afterwards, it finds the flag off
    // and queues no action.
    edit->setModified(false);
    user_type_text(*rec, ss(edit->text()));
  }
  // Beside a bad text this is the last good value; GMENQBADENTRY tells the two cases apart.
  value = rec->value;
}

bool GMENQBADENTRY(int entry, std::string& text) {
  text.clear();
  Widget* rec = find_kind(entry, {Kind::value_entry});
  if (!rec) return false;
  double value = 0;
  GMENQVALUESETTING(entry, value);  // text typed but not yet confirmed counts too
  auto* edit = qobject_cast<QLineEdit*>(rec->w.data());
  // Tested after the enquiry above, which may just have set or cleared the flag.
  if (!rec->bad || !edit) return false;
  text = ss(edit->text());
  return true;
}

// Off, a bad text waits until the program asks for it; on, the entry queues its code as soon as
// the text is refused.
void set_entry_acts_on_bad(int entry, bool on) {
  if (Widget* rec = find_kind(entry, {Kind::value_entry})) rec->acts_on_bad = on;
}

// An empty result means the entry is in order. A bad text in which number_fault finds nothing
// wrong is a number, so it must lie outside the limits.
std::string entry_fault(int entry) {
  std::string typed;
  if (!GMENQBADENTRY(entry, typed)) return {};
  std::string fault = number_fault(typed);
  if (fault.empty()) {
    // Not tested for null: GMENQBADENTRY returned true, so the entry exists.
    const Widget* rec = find_kind(entry, {Kind::value_entry});
    fault = "\"" + ss(qs(typed).trimmed()) + "\" is outside the range " +
            message_number(rec->lower) + " to " + message_number(rec->upper);
  }
  return fault;
}

// True means the entry was refused and the caller should not go on. Button code 0 gives OK alone,
// so within a repeated_boxes_once the same message appears once, yet the result stays true.
bool refuse_bad_entry(int entry, std::string_view where) {
  const std::string fault = entry_fault(entry);
  if (fault.empty()) return false;
  GMDISPLAYMESSAGEBOX("Input error", input_fault_message(where, fault), BOX_ICON_ERROR, 0);
  GMSETACTIVEWIDGET(entry);
  return true;
}

void GMENQVALUESETTING(int entry, int& value) {
  double v = 0;
  GMENQVALUESETTING(entry, v);
  // 2e9 lies below the largest int, 2147483647, so the conversion cannot overflow; larger values
  // and NaN give 0. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  value = std::fabs(v) < 2e9 ? int(std::lround(v)) : 0;
}

// Changes the text shown, whatever the kind of widget. On a value entry the stored number stays;
// GMSETVALUESETTING changes both.
void GMSETTEXTSETTING(int widget, std::string_view text) {
  Widget* rec = find(widget);
  if (!rec || !rec->w) return;
  QWidget* w = rec->w;
  if (auto* field = qobject_cast<QTextEdit*>(w)) {
    QSignalBlocker block(field);
    field->setPlainText(with_breaks(text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    QSignalBlocker block(edit);
    edit->setText(qs(text));
    // Text from the program must not pass for typing, or leaving the entry would queue its code.
    edit->setModified(false);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(qs(text));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(title_text(text));
  }
}

void GMENQTEXTSETTING(int widget, std::string& text) {
  text.clear();
  Widget* rec = find(widget);
  if (!rec || !rec->w) return;
  // Gives the text as shown. An icon with a picture has none, as its name is kept in the object
  // name.
  QWidget* w = rec->w;
  if (auto* field = qobject_cast<QTextEdit*>(w)) text = ss(field->toPlainText());
  else if (auto* edit = qobject_cast<QLineEdit*>(w)) text = ss(edit->text());
  else if (auto* label = qobject_cast<QLabel*>(w)) text = ss(label->text());
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = ss(b->text());
}

void GMSETTOGGLESWITCH(int toggle, int on) {
  Widget* rec = find_kind(toggle, {Kind::toggle});
  auto* b = rec ? qobject_cast<QAbstractButton*>(rec->w.data()) : nullptr;
  if (!b) return;
  QSignalBlocker block(b);
  if (on == 0 && qobject_cast<QRadioButton*>(b)) {
    // An exclusive group refuses to switch its last button off.
    QButtonGroup* g = b->group();
    if (g) g->setExclusive(false);
    b->setChecked(false);
    // Back on at once, or several buttons of the group could be on together.
    if (g) g->setExclusive(true);
  } else {
    b->setChecked(on != 0);
  }
}

void GMENQTOGGLESWITCH(int toggle, int& on) {
  Widget* rec = find_kind(toggle, {Kind::toggle});
  auto* b = rec ? qobject_cast<QAbstractButton*>(rec->w.data()) : nullptr;
  on = b && b->isChecked() ? 1 : 0;
}

void GMENQTEXTLENGTH(std::string_view text, int& width) {
  qt_app();
  QString t = qs(text).trimmed();
  // Blanks alone measure 0, but blanks around a word count: the untrimmed text is measured, in the
  // application's font.
  width = t.isEmpty() ? 0 : QFontMetrics(QApplication::font()).horizontalAdvance(qs(text));
}

void GMSETFONTATTRIBS(int widget, const FontAttribs& attribs) {
  QTextEdit* field = text_field(widget);
  if (!field) return;
  QTextCursor cursor = field->textCursor();
  // textCursor() returns a copy, so selecting the whole document here leaves the user's own cursor
  // where it was.
  if (!cursor.hasSelection()) cursor.select(QTextCursor::Document);
  QTextCharFormat format;
  if (!attribs.name.empty()) {
    QString family = qs(attribs.name);
    // The Windows fonts fall back to the system's own.
    if (family == "Courier New") family = "Monospace";
    if (family == "MS Sans Serif") family = "Sans Serif";
    format.setFontFamilies({family});
    if (family == "Monospace") format.setFontFixedPitch(true);
  }
  // An empty name and a size of 0 leave the font's own, while bold, italic and underline are set
  // on each call, so 0 switches them off.
  if (attribs.size > 0) format.setFontPointSize(attribs.size);
  format.setFontWeight(attribs.bold != 0 ? QFont::Bold : QFont::Normal);
  format.setFontItalic(attribs.italic != 0);
  format.setFontUnderline(attribs.underline != 0);
  cursor.mergeCharFormat(format);
  QTextBlockFormat block;
  // An inch has 1440 twips and here 96 pixels, hence 15 to a pixel: 300 twips make a margin of 20.
  block.setLeftMargin(attribs.paragraph / 15.0);  // twips to pixels at 96 dpi
  cursor.mergeBlockFormat(block);
}

void GMENQFONTATTRIBS(int widget, FontAttribs& attribs) {
  attribs = FontAttribs{};
  QTextEdit* field = text_field(widget);
  if (!field) return;
  QTextCharFormat format = field->textCursor().charFormat();
  QStringList families = format.fontFamilies().toStringList();
  // Text without a family or size of its own takes the field's. A name replaced by
  // GMSETFONTATTRIBS is not turned back: "Courier New" reads as "Monospace".
  attribs.name = ss(families.isEmpty() ? field->font().family() : families.first());
  attribs.size = int(std::lround(format.fontPointSize() > 0 ? format.fontPointSize()
                                                             : field->font().pointSizeF()));
  attribs.bold = format.fontWeight() >= QFont::Bold ? 1 : 0;
  attribs.italic = format.fontItalic() ? 1 : 0;
  attribs.underline = format.fontUnderline() ? 1 : 0;
  attribs.paragraph = int(std::lround(field->textCursor().blockFormat().leftMargin() * 15.0));
}

void GMSETSELECTEDTEXTRANGE(int widget, int first, int last) {
  QTextEdit* field = text_field(widget);
  if (!field) return;
  QTextCursor cursor(field->document());
  // The count includes the closing paragraph mark: "abc" counts 4, so the last position is 3.
  int end = int(field->document()->characterCount()) - 1;
  cursor.setPosition(std::clamp(first, 0, end));
  // Positions lie between characters, so last is not included: 0 and 3 select "abc", equal values
  // only place the cursor.
  cursor.setPosition(std::clamp(last, 0, end), QTextCursor::KeepAnchor);
  field->setTextCursor(cursor);
  field->ensureCursorVisible();
  // At the first character: the text from its very top, margin included.
  if (cursor.position() == 0) {
    field->verticalScrollBar()->setValue(field->verticalScrollBar()->minimum());
    field->horizontalScrollBar()->setValue(field->horizontalScrollBar()->minimum());
  }
}

void GMSAVETEXTTOFILE(int widget, std::string_view path, int& status) {
  status = -1;
  // Checked before the file is opened, so an unknown handle does not empty an existing file.
  if (!find(widget)) return;
  std::string text;
  GMENQTEXTSETTING(widget, text);
  std::ofstream out{std::string(path), std::ios::binary};
  if (!out) return;
  out << text;
  // Ends the last line if the text does not; an empty text gives an empty file.
  if (!text.empty() && text.back() != '\n') out << '\n';
  status = out ? 0 : -1;
}

}  // namespace varnok
