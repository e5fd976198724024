// The copy key in a grid of the master window copies the cells selected, as
// a person selects them with the mouse.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>

#include <string>

#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/system_services.h"
#include "stores/main_widgets.h"
#include "tests/ui/sample_project.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

class GridCopy : public testing::UiTest {};

TEST_F(GridCopy, TheCopyKeyCopiesTheCellsSelected) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(1));
  auto* table = qobject_cast<QTableWidget*>(gui::find(main_widgets.tabs.crit_grid)->w.data());
  ASSERT_NE(table, nullptr);
  auto cell = [&](int r, int c) { return table->visualItemRect(table->item(r, c)).center(); };
  auto text = [&](int r, int c) { return table->item(r, c)->text().toStdString(); };
  auto copied_after_key = [&] {
    copy_text_to_clipboard("before");
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    return clipboard_text();
  };

  // A block of two rows and three columns, clicked and shift-clicked.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell(1, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(2, 2));
  ASSERT_EQ(table->selectedItems().size(), 6);
  EXPECT_EQ(copied_after_key(), text(1, 0) + "\t" + text(1, 1) + "\t" + text(1, 2) + "\n" +
                                    text(2, 0) + "\t" + text(2, 1) + "\t" + text(2, 2));

  // Two cells apart, the second ctrl-clicked: the cell between them is empty.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell(3, 1));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(5, 1));
  EXPECT_EQ(copied_after_key(), text(3, 1) + "\n\n" + text(5, 1));

  // One cell: that cell.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell(4, 3));
  EXPECT_EQ(copied_after_key(), text(4, 3));
}

}  // namespace
}  // namespace varnok
