// Room for text in the kit's line entries and drop-down lists, measured from
// the style as Qt draws them, for the tests that check a text shows whole.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace varnok::testing {

// A line entry's contents less the inner margins Qt keeps.
inline int entry_room(const QLineEdit& e) {
  QStyleOptionFrame opt;
  opt.initFrom(&e);
  opt.rect = e.rect();
  opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
  const QMargins m = e.textMargins();
  return e.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &e).width() - m.left() -
         m.right() - 2 * 2;
}

// A closed drop-down list's edit field.
inline int list_room(const QComboBox& c) {
  QStyleOptionComboBox opt;
  opt.initFrom(&c);
  opt.rect = c.rect();
  opt.editable = false;
  opt.frame = c.hasFrame();
  opt.subControls = QStyle::SC_All;
  return c.style()
      ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &c)
      .width();
}

}  // namespace varnok::testing
